#!/usr/bin/env bash
# Builds the game and runs it: in a window where there is a display, otherwise
# a headless tour of the house that writes screenshots. Extra arguments are
# passed on to the game. `./run.sh --web [--port N]` builds the browser version instead and
# serves it on 127.0.0.1.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/deps.sh

if [ "${1:-}" = "--web" ]; then
  shift
  scripts/web/build.sh
  echo "Open the address below in a browser; Ctrl+C stops the server."
  exec python3 scripts/web/serve.py build/web/app "$@"
fi

# The default configure also builds the tests and benchmarks, so their
# packages are needed for it to succeed.
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES

cmake --preset release
cmake --build --preset release --target mimicat

game=build/release/app/mimicat

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$game" "$@"
fi

echo "No display found: running the headless tour."
mkdir -p screenshots
# A fresh data directory each time, so the tour always starts from the same house.
data_dir="$(mktemp -d "${TMPDIR:-/tmp}/mimicat-tour.XXXXXX")"
trap 'rm -rf "$data_dir"' EXIT
"$game" --headless --frames 3210 --input assets/demo/tour.txt --data-dir "$data_dir" "$@"

echo "Screenshots written to $PWD/screenshots:"
find screenshots -maxdepth 1 -type f -printf "  %f\n" | sort
