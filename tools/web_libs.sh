#!/usr/bin/env bash
# Builds the browser build's libraries for WebAssembly with Debian's Emscripten, into
# build/web-deps/prefix (include/ and lib/), which the `web` CMake preset reads:
#   - SDL2, Bullet, Box2D and SQLite from Debian's source packages (`apt-get source`), at the
#     versions of the -dev packages the desktop build uses, so both builds run the same code;
#   - the header-only libraries (GLM, nlohmann-json, stb, tinygltf, spdlog and fmt) copied from
#     their installed Debian packages, so no header of the host's /usr/include leaks into the
#     WebAssembly compile.
# Each library is built once: a stamp names its source version and recipe, and a later run with
# the same stamp builds nothing. tools/setup.sh web installs what this needs and then runs it.
# Usage: tools/web_libs.sh            (JOBS=N to set the parallel jobs; default: every core)
set -euo pipefail
shopt -s inherit_errexit
cd "$(dirname "$0")/.."
root=$PWD
deps=$root/build/web-deps
prefix=$deps/prefix
jobs=${JOBS:-$(nproc)}
# Emscripten's JavaScript optimiser needs Debian's node modules (node-acorn), which a Node.js
# from outside Debian does not look for.
export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
# Bump when a recipe below changes, so the next run rebuilds that library.
recipe=1

say() { echo "web-libs: $*"; }
die() { echo "web-libs: $*" >&2; exit 1; }

for tool in emcc emcmake emar cmake ninja tclsh dpkg-source; do
  command -v "$tool" >/dev/null || die "$tool is missing; run 'bash tools/setup.sh web' first"
done

# The source package and version of the Debian -dev package the desktop build links.
source_of() {
  dpkg-query -W -f='${source:Package} ${source:Version}' "$1" 2>/dev/null || die "the package $1 is not installed"
}

# Unpacks a source package into build/web-deps/src/<package>-<version>; prints that folder.
fetch_source() {
  local package=$1 version=$2 dir=$deps/src/$1-$2
  if [ ! -f "$dir/.unpacked" ]; then
    say "fetching the source of $package $version" >&2
    rm -rf "$dir" "$deps/src/download-$package"
    mkdir -p "$deps/src/download-$package"
    (cd "$deps/src/download-$package" && apt-get source -q --download-only "$package=$version" >../download.log 2>&1) ||
      die "apt-get source $package=$version failed (does the machine have a deb-src entry? tools/setup.sh web adds one): $(tail -3 "$deps/src/download.log")"
    local dsc
    dsc=$(ls "$deps/src/download-$package"/*.dsc)
    dpkg-source --no-check -x "$dsc" "$dir" >/dev/null
    rm -rf "$deps/src/download-$package"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# True when the library's stamp says it is built from this source with this recipe.
is_built() { [ -f "$prefix/stamps/$1" ] && [ "$(cat "$prefix/stamps/$1")" = "$2" ]; }
# Records the build and frees the unpacked source and the build folder (a rebuild fetches again).
mark_built() {
  mkdir -p "$prefix/stamps" && echo "$2" > "$prefix/stamps/$1"
  rm -rf "$deps/work/$1" "$deps/src"
}

# Release flags for every library: optimised, no threads (the page has no shared memory).
export CFLAGS="-O2" CXXFLAGS="-O2"
cmake_lib() {  # cmake_lib NAME SOURCE_DIR CMAKE_ARGS...
  local name=$1 dir=$2
  shift 2
  rm -rf "$deps/work/$name"
  emcmake cmake -S "$dir" -B "$deps/work/$name" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$deps/work/$name.configure.log" 2>&1 ||
    die "configuring $name failed; see $deps/work/$name.configure.log"
}

cmake_build() {  # cmake_build NAME [TARGETS...]
  local name=$1 targets=()
  shift
  for t in "$@"; do targets+=(--target "$t"); done
  cmake --build "$deps/work/$name" -j "$jobs" "${targets[@]}" >"$deps/work/$name.build.log" 2>&1 ||
    die "building $name failed; see $deps/work/$name.build.log"
}

mkdir -p "$prefix/include" "$prefix/lib" "$deps/work"
started=$SECONDS
built=0

# library NAME DEV_PACKAGE BUILD_FUNCTION: builds NAME from the source of the Debian -dev package
# unless its stamp says it is built; BUILD_FUNCTION gets the unpacked source folder.
library() {
  local name=$1 info package version stamp dir
  info=$(source_of "$2")
  read -r package version <<<"$info"
  stamp="$package $version recipe $recipe"
  if is_built "$name" "$stamp"; then return 0; fi
  dir=$(fetch_source "$package" "$version")
  say "building $name $version"
  "$3" "$dir"
  mark_built "$name" "$stamp"
  built=$((built + 1))
}

# SDL2: video (the canvas, WebGL through EGL), events (mouse, touch, keys), timers. Sound goes
# through OpenAL and there are no joysticks, so those subsystems stay out.
build_sdl2() {
  cmake_lib sdl2 "$1" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_PTHREADS=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF
  cmake_build sdl2
  cmake --install "$deps/work/sdl2" >/dev/null
}

# Bullet: single precision like Debian's desktop build, and only the three libraries the engine
# links (no demos, extras, Bullet 3 or soft bodies).
build_bullet() {
  cmake_lib bullet "$1" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  cmake_build bullet BulletDynamics BulletCollision LinearMath
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$deps/work/bullet/src/$lib/lib$lib.a" "$prefix/lib/"
  done
  # The headers as Debian installs them: the source tree's headers under include/bullet.
  rm -rf "$prefix/include/bullet"
  (cd "$1/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
}

# Box2D 2.4: the library alone.
build_box2d() {
  cmake_lib box2d "$1" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  cmake_build box2d
  cmake --install "$deps/work/box2d" >/dev/null
}

# SQLite: the source package holds the source tree; its own build (a host tool and tclsh) makes
# the single-file amalgamation, which Emscripten then compiles. Single-threaded, and without the
# write-ahead log, whose shared-memory index the browser's file system cannot hold: the store
# then uses the rollback journal, as it does on any file system without shared memory.
build_sqlite() {
  local work=$deps/work/sqlite
  rm -rf "$work"
  mkdir -p "$work"
  (cd "$work" && "$1/configure" --disable-tcl >configure.log 2>&1 && make -j "$jobs" sqlite3.c sqlite3.h >make.log 2>&1) ||
    die "making the SQLite amalgamation failed; see $work/"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$work/sqlite3.c" -o "$work/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
  cp "$work/sqlite3.h" "$prefix/include/"
}

library sdl2 libsdl2-dev build_sdl2
library bullet libbullet-dev build_bullet
library box2d libbox2d-dev build_box2d
library sqlite libsqlite3-dev build_sqlite

# Header-only libraries: every header the Debian package installs under /usr/include.
headers=""
for p in libglm-dev nlohmann-json3-dev libstb-dev libtinygltf-dev libspdlog-dev libfmt-dev; do
  v=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null) || die "the package $p is not installed"
  headers="$headers $p $v"
done
if ! is_built headers "$headers recipe $recipe"; then
  say "copying the header-only libraries"
  for p in libglm-dev nlohmann-json3-dev libstb-dev libtinygltf-dev libspdlog-dev libfmt-dev; do
    dpkg -L "$p" | while read -r f; do
      if [[ "$f" == /usr/include/* && -f "$f" ]]; then install -D -m 644 "$f" "$prefix/include/${f#/usr/include/}"; fi
    done
  done
  mark_built headers "$headers recipe $recipe"
  built=$((built + 1))
fi

if [ "$built" -eq 0 ]; then
  say "every library is built ($prefix)"
else
  say "built $built in $((SECONDS - started)) s ($prefix)"
fi
