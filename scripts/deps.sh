# shellcheck shell=bash
# Debian packages the game needs, and a helper that installs the missing ones.
# Sourced by run.sh and test.sh; defines functions and variables only.

# One package per line so a new dependency is a one-line change. Every build runs the layer
# check (Python 3).
BUILD_PACKAGES="
  cmake
  ninja-build
  g++
  pkg-config
  libsdl2-dev
  libsdl2-image-dev
  libsdl2-ttf-dev
  fonts-dejavu-core
  gettext
  fonts-noto-cjk
  python3-fonttools
  libsqlite3-dev
  nlohmann-json3-dev
  libglm-dev
  libopenal-dev
  libbox2d-dev
  libavformat-dev
  libavcodec-dev
  libavutil-dev
  libswscale-dev
  libswresample-dev
  python3
"
# The tests also read the videos the game keeps back with FFmpeg's tools; the desktop window's
# test needs a virtual display, a window manager, and a player's hands.
TEST_PACKAGES="
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  ffmpeg
  xvfb
  openbox
  xdotool
  x11-utils
"
# The end-to-end sound test runs a private sound server with a pipe as its microphone.
E2E_PACKAGES="
  pulseaudio
  pulseaudio-utils
  sox
  espeak-ng
"
# test.sh also builds the libFuzzer targets, which need clang and its sanitizer runtimes.
FUZZ_PACKAGES="
  clang
  libclang-rt-14-dev
"
# The browser build (./run.sh --web, MIMICAT_WEB=1 ./test.sh): Emscripten, what building the
# libraries from their source packages takes (dpkg-source; SQLite's amalgamation is made by a
# Tcl script), headless Chromium with its DevTools client for the browser tests, and
# rsvg-convert for the app icons drawn from our SVG.
WEB_PACKAGES="
  emscripten
  dpkg-dev
  tcl
  chromium
  python3-websocket
  librsvg2-bin
"
# Squeeze the lists to single spaces so they read well in messages.
# shellcheck disable=SC2086,SC2116
BUILD_PACKAGES="$(echo $BUILD_PACKAGES)"
# shellcheck disable=SC2086,SC2116
TEST_PACKAGES="$(echo $TEST_PACKAGES)"
# shellcheck disable=SC2086,SC2116
E2E_PACKAGES="$(echo $E2E_PACKAGES)"
# shellcheck disable=SC2086,SC2116
FUZZ_PACKAGES="$(echo $FUZZ_PACKAGES)"
# shellcheck disable=SC2086,SC2116
WEB_PACKAGES="$(echo $WEB_PACKAGES)"

# Set once `apt-get update` has run in this shell, so it runs at most once.
_MIMICAT_APT_UPDATED=0

# True when the Debian package $1 is installed.
package_installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'
}

# ensure_packages PKG...: installs whichever of PKG... are missing when run as
# root; otherwise prints the command to run and exits 1.
ensure_packages() {
  local missing=() pkg
  for pkg in "$@"; do
    package_installed "$pkg" || missing+=("$pkg")
  done
  [ "${#missing[@]}" -eq 0 ] && return 0

  if [ "$(id -u)" -ne 0 ]; then
    echo "Please run: sudo apt-get install -y ${missing[*]}"
    exit 1
  fi

  echo "Installing missing packages: ${missing[*]}" >&2
  if [ "$_MIMICAT_APT_UPDATED" -eq 0 ]; then
    if ! apt-get update; then
      echo "error: 'apt-get update' failed; cannot install: ${missing[*]}" >&2
      exit 1
    fi
    _MIMICAT_APT_UPDATED=1
  fi
  if ! DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; then
    echo "error: could not install: ${missing[*]}" >&2
    exit 1
  fi
}
