#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test through the presets: the fuzz
# targets for a bounded time, the whole suite under AddressSanitizer and
# UndefinedBehaviorSanitizer, then the whole suite in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
(cd e2e/browser && npm ci --no-audit --no-fund --loglevel=error)

export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
for preset in fuzz sanitize release; do
  cmake --workflow --preset "$preset"
done
