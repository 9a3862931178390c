#!/usr/bin/env bash
# Builds the game for the browser into build/web/app/ (index.html, mimicat.js, .wasm, .data):
# the libraries once (scripts/web/build-libs.sh), then the web preset.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")/../.."
source scripts/deps.sh
# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $WEB_PACKAGES
export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"

scripts/web/build-libs.sh
cmake --preset web >/dev/null
cmake --build --preset web -j "${MIMICAT_WEB_JOBS:-4}" --target mimicat_pwa
