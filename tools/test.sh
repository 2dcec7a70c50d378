#!/usr/bin/env bash
# Installs what the tests need, builds and runs every test: the fuzz targets for a bounded
# time, the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer, then the
# whole suite in the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
jobs=$(nproc)

if [ -f e2e/browser/package.json ]; then
  (cd e2e/browser && npm ci --no-audit --no-fund --loglevel=error)
fi

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DVELMORA_BUILD_FUZZERS=ON -DVELMORA_BUILD_WINDOW=OFF \
  -DVELMORA_BUILD_TESTS=ON >/dev/null
cmake --build build-fuzz
ctest --test-dir build-fuzz --output-on-failure -j"$jobs" -L fuzz

cmake -S . -B build-sanitize -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELMORA_SANITIZE=ON >/dev/null
cmake --build build-sanitize
ctest --test-dir build-sanitize --output-on-failure -j"$jobs" -LE fuzz

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build
ctest --test-dir build --output-on-failure -j"$jobs"
