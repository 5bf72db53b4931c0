#!/usr/bin/env bash
# Sets up what is missing, builds the release preset and starts the game.
# Extra arguments go to the game (for example --level 3 or --headless).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/app/trickshot "$@"
