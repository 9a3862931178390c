#!/usr/bin/env bash
# Builds everything and runs every test. MIMICAT_PRESET picks the CMake preset
# (default: ci; also release or asan).
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/deps.sh

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $E2E_PACKAGES

preset="${MIMICAT_PRESET:-ci}"
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset" --output-on-failure -j "$(nproc)"
