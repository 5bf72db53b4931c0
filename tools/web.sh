#!/usr/bin/env bash
# The game in a browser: sets up what is missing (tools/setup.sh web), builds the desktop content
# generators' assets and the `web` preset, then
#   bash tools/web.sh [serve] [--port N]   serves the page on 127.0.0.1 and prints its address
#   bash tools/web.sh build                builds only (the page is in build/web/site/)
#   bash tools/web.sh test                 runs the touch test in headless Chromium
# JOBS=N sets the parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-serve}
[ $# -gt 0 ] && shift
port=8026
while [ $# -gt 0 ]; do
  case "$1" in
    --port) port=${2:?--port needs a number}; shift 2 ;;
    *) echo "web: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
case "$mode" in serve | build | test) ;; *) echo "usage: bash tools/web.sh [serve|build|test] [--port N]" >&2; exit 2 ;; esac
jobs=${JOBS:-$(nproc)}
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}

bash tools/setup.sh web
# The page packs what the desktop build's generators make (models, sounds, font atlases).
[ -f build/release/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build --preset release -j "$jobs" --target font_atlas trickshot_sounds trickshot_models_assets
[ -f build/web/CMakeCache.txt ] || cmake --preset web >/dev/null
cmake --build --preset web -j "$jobs"
echo "web: the page is in build/web/site ($(du -sh build/web/site | cut -f1))"

case "$mode" in
  build) ;;
  serve) exec python3 tools/web_serve.py --port "$port" --root build/web/site ;;
  test)
    exec node --test tests/web/touch_test.mjs
    ;;
esac
