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

mkdir -p "$prefix/include" "$prefix/lib" "$deps/work"
started=$SECONDS
built=0

# SDL2: video (the canvas, WebGL through EGL), events (mouse, touch, keys), timers. Sound goes
# through OpenAL and there are no joysticks, so those subsystems stay out.
info=$(source_of libsdl2-dev)
read -r package version <<<"$info"
stamp="$package $version recipe $recipe"
if ! is_built sdl2 "$stamp"; then
  dir=$(fetch_source "$package" "$version")
  say "building SDL2 $version"
  cmake_lib sdl2 "$dir" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL2_DISABLE_SDL2MAIN=ON \
    -DSDL_PTHREADS=OFF -DSDL_AUDIO=OFF -DSDL_RENDER=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF \
    -DSDL_SENSOR=OFF -DSDL_POWER=OFF
  cmake --build "$deps/work/sdl2" -j "$jobs" >"$deps/work/sdl2.build.log" 2>&1 || die "building SDL2 failed; see $deps/work/sdl2.build.log"
  cmake --install "$deps/work/sdl2" >/dev/null
  mark_built sdl2 "$stamp"
  built=$((built + 1))
fi

# Bullet: single precision like Debian's desktop build, and only the three libraries the engine
# links (no demos, extras, Bullet 3 or soft bodies).
info=$(source_of libbullet-dev)
read -r package version <<<"$info"
stamp="$package $version recipe $recipe"
if ! is_built bullet "$stamp"; then
  dir=$(fetch_source "$package" "$version")
  say "building Bullet $version"
  cmake_lib bullet "$dir" -DUSE_DOUBLE_PRECISION=OFF -DBUILD_SHARED_LIBS=OFF -DBUILD_BULLET3=OFF -DBUILD_EXTRAS=OFF \
    -DBUILD_BULLET2_DEMOS=OFF -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF -DBUILD_UNIT_TESTS=OFF \
    -DBUILD_PYBULLET=OFF -DUSE_GRAPHICAL_BENCHMARK=OFF -DBUILD_ENET=OFF -DBUILD_CLSOCKET=OFF
  cmake --build "$deps/work/bullet" -j "$jobs" --target BulletDynamics BulletCollision LinearMath \
    >"$deps/work/bullet.build.log" 2>&1 || die "building Bullet failed; see $deps/work/bullet.build.log"
  for lib in BulletDynamics BulletCollision LinearMath; do
    cp "$deps/work/bullet/src/$lib/lib$lib.a" "$prefix/lib/"
  done
  # The headers as Debian installs them: the source tree's headers under include/bullet.
  rm -rf "$prefix/include/bullet"
  (cd "$dir/src" && find . -name '*.h' -exec install -D -m 644 {} "$prefix/include/bullet/{}" \;)
  mark_built bullet "$stamp"
  built=$((built + 1))
fi

# Box2D 2.4: the library alone.
info=$(source_of libbox2d-dev)
read -r package version <<<"$info"
stamp="$package $version recipe $recipe"
if ! is_built box2d "$stamp"; then
  dir=$(fetch_source "$package" "$version")
  say "building Box2D $version"
  cmake_lib box2d "$dir" -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF
  cmake --build "$deps/work/box2d" -j "$jobs" >"$deps/work/box2d.build.log" 2>&1 || die "building Box2D failed; see $deps/work/box2d.build.log"
  cmake --install "$deps/work/box2d" >/dev/null
  mark_built box2d "$stamp"
  built=$((built + 1))
fi

# SQLite: the source package holds the source tree; its own build (a host tool and tclsh) makes
# the single-file amalgamation, which Emscripten then compiles. Single-threaded, and without the
# write-ahead log, whose shared-memory index the browser's file system cannot hold: the store
# then uses the rollback journal, as it does on any file system without shared memory.
info=$(source_of libsqlite3-dev)
read -r package version <<<"$info"
stamp="$package $version recipe $recipe"
if ! is_built sqlite "$stamp"; then
  dir=$(fetch_source "$package" "$version")
  say "building SQLite $version"
  rm -rf "$deps/work/sqlite"
  mkdir -p "$deps/work/sqlite"
  (cd "$deps/work/sqlite" && "$dir/configure" --disable-tcl >configure.log 2>&1 && make -j "$jobs" sqlite3.c sqlite3.h >make.log 2>&1) ||
    die "making the SQLite amalgamation failed; see $deps/work/sqlite/"
  emcc -O2 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_WAL -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DQS=0 \
    -DSQLITE_DEFAULT_MEMSTATUS=0 -c "$deps/work/sqlite/sqlite3.c" -o "$deps/work/sqlite/sqlite3.o"
  rm -f "$prefix/lib/libsqlite3.a"
  emar rcs "$prefix/lib/libsqlite3.a" "$deps/work/sqlite/sqlite3.o"
  cp "$deps/work/sqlite/sqlite3.h" "$prefix/include/"
  mark_built sqlite "$stamp"
  built=$((built + 1))
fi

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
