#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test through the presets: the fuzz
# targets for a bounded time, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the suite but the window's under ThreadSanitizer, the whole
# suite in the normal build, then the Windows build's suite under Wine (its pages against a
# Linux build's) and its ZIP.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh --tests
(cd e2e/browser && npm ci --no-audit --no-fund --loglevel=error)

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# The Windows tests keep one wineserver, in the prefix inside build-windows/, from their
# first test to their last, which stops it; a run interrupted in between stops it here.
trap 'sh cmake/wine.sh "$PWD/build-windows/wineprefix" --stop' EXIT
# The Windows build compares its pages with the release build's converter, built by then,
# rather than build one of its own.
cmake --preset windows -DVELMORA_REFERENCE_CONVERTER="$PWD/build/bin/velmora-convert" >/dev/null
times=()
for preset in fuzz sanitize tsan release windows; do
  start=$SECONDS
  cmake --workflow --preset "$preset"
  times+=("$preset $((SECONDS - start)) s")
done
echo "Workflows: $(IFS=,; echo "${times[*]}" | sed 's/,/, /g')"
