#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and starts the game.
# Extra arguments go to the game (for example --level 3 or --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
# Only the game and the content it loads; the tests and benchmarks are built by tools/test.sh.
cmake --build --preset release --target trickshot
exec ./build/release/app/trickshot "$@"
