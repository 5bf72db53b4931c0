#!/usr/bin/env bash
# Sets up what is missing, builds one preset (release by default) and runs every test through ctest.
# Usage: tools/test.sh [release|debug|asan] [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
shift || true
bash tools/setup.sh
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)" "$@"
