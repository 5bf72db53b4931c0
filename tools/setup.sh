#!/usr/bin/env bash
# Installs every Debian package the project needs that is missing on this machine.
# Idempotent: a machine that has everything installs nothing. Runs as root or through sudo.
# Usage: tools/setup.sh [fuzz]   (fuzz: also clang and its libFuzzer runtime, for the fuzz preset)
set -euo pipefail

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
  # symbolised stack traces in crash reports
  libbackward-cpp-dev libdw-dev
  # fonts baked into the UI atlas
  fonts-noto-cjk
  # windowed smoke tests without a display
  xvfb xauth libgl1-mesa-dri libegl-mesa0
)
if [ "${1:-}" = "fuzz" ]; then
  # clang with its sanitizer and libFuzzer runtimes (recommended by clang, so named here).
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: every package is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
echo "setup: done"
