#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test through the presets: the fuzz
# targets for a bounded time, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, the whole suite in the normal build, then the Windows build's
# suite under Wine (its pages against the normal build's, and its ZIP).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
(cd e2e/browser && npm ci --no-audit --no-fund --loglevel=error)

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
# The Windows build's Wine prefix lives in its build folder; one wineserver serves all of its
# tests and is stopped at the end, whatever happened.
wine_session() { sh cmake/wine.sh "$PWD/build-windows/wineprefix" "$1"; }
trap 'wine_session --stop' EXIT
wine_session --start
for preset in fuzz sanitize release windows; do
  cmake --workflow --preset "$preset"
done
