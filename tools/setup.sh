#!/usr/bin/env bash
# Installs every Debian package the project needs that is missing on this machine.
# Idempotent: a machine that has everything installs nothing. Runs as root or through sudo.
#   bash tools/setup.sh        the desktop build and its tests
#   bash tools/setup.sh web    also the browser build: Emscripten, Chromium and the tools that
#                              build SDL2, Bullet, Box2D and SQLite from Debian's source packages
#                              (tools/web_libs.sh, run at the end), and the browser test's client
#   bash tools/setup.sh fuzz   also clang and its libFuzzer runtime, for the fuzz preset
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-desktop}
case "$mode" in desktop | web | fuzz) ;; *) echo "usage: bash tools/setup.sh [web|fuzz]" >&2; exit 2 ;; esac

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config git
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  # engine libraries
  libbullet-dev libbox2d-dev libsdl2-dev libepoxy-dev libglm-dev libtinygltf-dev
  libopenal-dev libstb-dev nlohmann-json3-dev libsqlite3-dev libspdlog-dev libfmt-dev
  libimgui-dev
  # Ogg Vorbis: the sound generator encodes the shipped clips, the engine decodes them at load
  libvorbis-dev
  # zlib: the font atlas baker deflates its PNGs with it
  zlib1g-dev
  # symbolised stack traces in crash reports
  libbackward-cpp-dev libdw-dev
  # fonts baked into the UI atlas
  fonts-noto-cjk
  # windowed smoke tests without a display
  xvfb xauth libgl1-mesa-dri libegl-mesa0
)
if [ "$mode" = fuzz ]; then
  # clang with its sanitizer and libFuzzer runtimes (recommended by clang, so named here).
  packages+=(clang libclang-rt-14-dev)
fi
if [ "$mode" = web ]; then
  packages+=(
    # the WebAssembly toolchain; unpacking source packages; SQLite's amalgamation needs tclsh
    emscripten dpkg-dev tcl
    # the touch test: a headless browser, and the page server
    chromium python3
  )
  # The browser test's client comes from npm; a machine without Node.js gets Debian's.
  command -v npm >/dev/null || packages+=(nodejs npm)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
need_root() {
  if [ ${#sudo_cmd[@]} -gt 0 ] && ! command -v sudo >/dev/null; then
    echo "setup: need root or sudo to $1" >&2
    exit 1
  fi
}

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
else
  echo "setup: installing ${missing[*]}"
  need_root "install packages"
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 "${missing[@]}"
  echo "setup: done"
fi
[ "$mode" = web ] || exit 0

# Source packages need deb-src entries. A machine without them gets a list of the setup's own:
# its Debian entries (deb822 .sources files or one-line lists) with the type changed.
if ! apt-get source --print-uris -q libsdl2 >/dev/null 2>&1; then
  list=/etc/apt/sources.list.d/trickshot-deb-src.sources
  entries=$(
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && [ "$f" != "$list" ] || continue
      awk 'BEGIN { RS = ""; FS = "\n" }
           { keep = 0; out = ""
             for (i = 1; i <= NF; i++) {
               line = $i
               if (line ~ /^Types:/) {
                 n = split(substr(line, 7), types, /[ \t]+/)
                 for (j = 1; j <= n; j++) if (types[j] == "deb") keep = 1
                 line = "Types: deb-src"
               }
               out = out line "\n"
             }
             if (keep) printf "%s\n", out }' "$f"
    done
    for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      [ -f "$f" ] || continue
      # One-line entries: "deb [options] URI suite components" becomes "deb-src ...".
      sed -n 's/^[[:space:]]*deb[[:space:]]\+\(.*\)$/\1/p' "$f" | while read -r rest; do
        echo "Types: deb-src"
        if [[ "$rest" == \[* ]]; then rest=${rest#*] }; fi
        read -r uri suite components <<<"$rest"
        printf 'URIs: %s\nSuites: %s\nComponents: %s\n\n' "$uri" "$suite" "$components"
      done
    done
  )
  if [ -z "$entries" ]; then
    echo "setup: the machine has no Debian package sources to derive deb-src entries from" >&2
    exit 1
  fi
  echo "setup: adding the source package entries ($list)"
  need_root "add $list"
  echo "$entries" | "${sudo_cmd[@]}" tee "$list" >/dev/null
  "${sudo_cmd[@]}" apt-get update -q
fi

JOBS=${JOBS:-$(nproc)} bash tools/web_libs.sh

# The browser test's npm client (versions pinned by tests/web/package-lock.json), installed again
# only when the lock file changes.
if ! cmp -s tests/web/package-lock.json tests/web/node_modules/.trickshot-installed-lock 2>/dev/null; then
  echo "setup: installing the browser test's client (npm ci in tests/web)"
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.trickshot-installed-lock)
fi
