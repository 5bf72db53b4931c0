#!/bin/sh
# Rebuilds the generated content and refreshes docs/content-sheet.png from it.
#   tools/content_sheet.sh [BUILD_DIR]   (default build/models)
set -e
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/models}
cmake --build "$build" --target trickshot_content_sheet
TRICKSHOT_SOURCE_DIR=$root TRICKSHOT_BUILD_DIR=$build \
  xvfb-run -a -s "-screen 0 1700x1100x24" "$build/tools/models/trickshot_content_sheet" \
  --screenshot "$root/docs/content-sheet.png" --frames 20
