#!/usr/bin/env bash
# Builds everything and runs every test. MIMICAT_PRESET picks the CMake preset
# (default: ci; also release or asan). MIMICAT_SOAK=1 adds the long soak (ctest label
# "soak"), under the asan preset unless MIMICAT_PRESET says otherwise. MIMICAT_WEB=1 also
# builds the browser version and runs its tests in headless Chromium.
set -euo pipefail

cd "$(dirname "${BASH_SOURCE[0]}")"
source scripts/deps.sh

# shellcheck disable=SC2086
ensure_packages $BUILD_PACKAGES $TEST_PACKAGES $E2E_PACKAGES $FUZZ_PACKAGES

soak="${MIMICAT_SOAK:-0}"
if [ "$soak" = 1 ]; then
  preset="${MIMICAT_PRESET:-asan}"
else
  preset="${MIMICAT_PRESET:-ci}"
fi
cmake --preset "$preset"
cmake --build --preset "$preset"

# The whole fuzz preset (clang, libFuzzer), so it keeps building, tests included; each fuzzer
# then runs once over its seed corpus (the normal build's replay tests already feed them it).
cmake --preset fuzz
cmake --build --preset fuzz
for corpus in fuzz/corpus/*/; do
  target="$(basename "$corpus")"
  if ! out="$("build/fuzz/fuzz/${target}_fuzz" -runs=0 "fuzz/corpus/$target" 2>&1)"; then
    echo "$out" >&2
    echo "error: build/fuzz/fuzz/${target}_fuzz fails on its seed corpus" >&2
    exit 1
  fi
done

labels=()
[ "$soak" = 1 ] || labels=(-LE soak)
ctest --preset "$preset" --output-on-failure -j "$(nproc)" "${labels[@]}"

# ctest runs each test in a process of its own, which hides one test leaving something behind
# for the next (a component registered under a name the game uses); so each gtest binary also
# runs once whole. The soak binary already runs whole under ctest.
for binary in tests/mimicat_tests; do
  if ! "build/$preset/$binary" --gtest_brief=1; then
    echo "error: build/$preset/$binary fails when its tests run together in one process" >&2
    exit 1
  fi
done

if [ "${MIMICAT_WEB:-0}" = 1 ]; then
  scripts/web/build.sh
  # The DevTools client is Debian's python3-websocket, so Debian's Python runs the tests.
  python=python3
  [ -x /usr/bin/python3 ] && python=/usr/bin/python3
  "$python" tests/web/browser_test.py --web build/web/app --native "build/$preset/app/mimicat"
fi
