#!/usr/bin/env bash
# Builds the C libraries the browser build links (SDL2, freetype, SDL2_ttf, SDL2_image, Box2D,
# SQLite) from Debian's source packages with Emscripten, into a prefix under build/. Emscripten's
# own ports would download their sources, which this machine cannot, so each comes from the
# package mirror instead. Run once; a finished prefix is reused while it exists.
#
# Usage: scripts/web/build-libs.sh [PREFIX]   (default build/web-deps/prefix; MIMICAT_WEB_DEPS
# names another work folder for the sources and builds, default build/web-deps)
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
work="${MIMICAT_WEB_DEPS:-$root/build/web-deps}"
prefix="${1:-$work/prefix}"
jobs="${MIMICAT_WEB_JOBS:-4}"
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

# The header-only libraries, and OpenAL Soft's headers (the browser's OpenAL comes with older
# ones, without the extension headers), come from the machine's own packages: the same code
# on both builds.
# (Copied with their times kept, so a rerun makes nothing depending on them rebuild.)
copy_headers() {
  mkdir -p "$prefix/share/cmake" "$prefix/include/AL"
  cp -a /usr/include/nlohmann /usr/include/glm "$prefix/include/"
  cp -a /usr/share/cmake/nlohmann_json /usr/share/cmake/glm "$prefix/share/cmake/"
  cp -a /usr/include/AL/al.h /usr/include/AL/alc.h /usr/include/AL/alext.h /usr/include/AL/efx.h "$prefix/include/AL/"
}

if [ -f "$prefix/.complete" ]; then
  copy_headers
  exit 0
fi

start=$(date +%s)
mkdir -p "$work/src" "$prefix"
src="$work/src"

# The first Debian mirror of the machine's apt sources (either format), or nothing.
machine_mirror() {
  {
    grep -hsE '^URIs:' /etc/apt/sources.list.d/*.sources | awk '{print $2}'
    grep -hsE '^deb +(\[[^]]*\] +)?https?://' /etc/apt/sources.list /etc/apt/sources.list.d/*.list |
      sed -E 's/^deb +(\[[^]]*\] +)?//' | awk '{print $1}'
  } | grep -E '/debian/?$' | head -n1
}

# The source packages come through a private apt state of our own, so the machine's apt
# configuration is left as it is.
fetch_sources() {
  local apt="$work/apt"
  mkdir -p "$apt/lists/partial" "$apt/archives/partial"
  # The mirror this machine installs its packages from, where it names one.
  local mirror="${MIMICAT_DEB_MIRROR:-}"
  [ -n "$mirror" ] || mirror="$(machine_mirror || true)"
  mirror="${mirror:-http://deb.debian.org/debian}"
  local suite
  suite="$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")"
  echo "deb-src $mirror $suite main" >"$apt/sources.list"
  local opts=(-o "Dir::Etc::SourceList=$apt/sources.list" -o "Dir::Etc::SourceParts=-"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache::Archives=$apt/archives"
              -o "Debug::NoLocking=1" -o "APT::Sandbox::User=$(id -un)")
  apt-get "${opts[@]}" update >/dev/null
  (cd "$src" && apt-get "${opts[@]}" source --download-only "$@" >/dev/null)
}

# unpack SOURCE: the package's unpacked tree in $src/SOURCE (no patches applied: the Debian
# patches are for Debian's own build).
unpack() {
  local name="$1" dsc
  dsc="$(find "$src" -maxdepth 1 -name "${name}_*.dsc" | head -n1)"
  if [ ! -d "$src/$name" ]; then
    rm -rf "$src/$name.tmp"
    dpkg-source --no-check --skip-patches -x "$dsc" "$src/$name.tmp" >/dev/null
    mv "$src/$name.tmp" "$src/$name"
  fi
}

need=()
for p in libsdl2 freetype libsdl2-ttf libsdl2-image box2d sqlite3; do
  ls "$src"/"${p}"_*.dsc >/dev/null 2>&1 || need+=("$p")
done
[ "${#need[@]}" -eq 0 ] || fetch_sources "${need[@]}"
for p in libsdl2 freetype libsdl2-ttf libsdl2-image box2d sqlite3; do unpack "$p"; done

cmake_common=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix"
              -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix"
              -DBUILD_SHARED_LIBS=OFF -DCMAKE_C_FLAGS=-Oz -DCMAKE_CXX_FLAGS=-Oz)

# cmake_lib NAME ARGS...: configures, builds and installs one CMake project.
cmake_lib() {
  local name="$1"
  shift
  echo "web libraries: building $name" >&2
  emcmake cmake -S "$src/$name" -B "$work/build-$name" "${cmake_common[@]}" "$@" >"$work/$name.log" 2>&1 ||
    { tail -n 30 "$work/$name.log" >&2; exit 1; }
  cmake --build "$work/build-$name" -j "$jobs" >>"$work/$name.log" 2>&1 || { tail -n 30 "$work/$name.log" >&2; exit 1; }
  cmake --install "$work/build-$name" >>"$work/$name.log" 2>&1
}

cmake_lib libsdl2 -DSDL_STATIC=ON -DSDL_SHARED=OFF -DSDL_PTHREADS=OFF -DSDL_TEST=OFF
cmake_lib freetype -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON
cmake_lib libsdl2-ttf -DSDL2TTF_VENDORED=OFF -DSDL2TTF_HARFBUZZ=OFF -DSDL2TTF_SAMPLES=OFF
cmake_lib libsdl2-image -DSDL2IMAGE_BACKEND_STB=ON -DSDL2IMAGE_SVG=ON -DSDL2IMAGE_SAMPLES=OFF \
  -DSDL2IMAGE_VENDORED=OFF -DSDL2IMAGE_DEPS_SHARED=OFF -DSDL2IMAGE_AVIF=OFF -DSDL2IMAGE_JXL=OFF \
  -DSDL2IMAGE_TIF=OFF -DSDL2IMAGE_WEBP=OFF
cmake_lib box2d -DBOX2D_BUILD_UNIT_TESTS=OFF -DBOX2D_BUILD_TESTBED=OFF -DBOX2D_BUILD_DOCS=OFF

# SQLite's source package has no amalgamation: its native configure makes one.
echo "web libraries: building sqlite3" >&2
if [ ! -f "$work/build-sqlite3/sqlite3.c" ]; then
  mkdir -p "$work/build-sqlite3"
  (cd "$work/build-sqlite3" && "$src/sqlite3/configure" >"$work/sqlite3.log" 2>&1 &&
     make sqlite3.c >>"$work/sqlite3.log" 2>&1) || { tail -n 30 "$work/sqlite3.log" >&2; exit 1; }
fi
(cd "$work/build-sqlite3" &&
   emcc -Oz -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_WAL -c sqlite3.c -o sqlite3.o &&
   emar rcs libsqlite3.a sqlite3.o)
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/build-sqlite3/libsqlite3.a" "$prefix/lib/"
cp "$work/build-sqlite3/sqlite3.h" "$work/build-sqlite3/sqlite3ext.h" "$prefix/include/" 2>/dev/null ||
  cp "$work/build-sqlite3/sqlite3.h" "$prefix/include/"

copy_headers
touch "$prefix/.complete"
echo "web libraries: built into $prefix in $(( $(date +%s) - start )) s" >&2
