#!/usr/bin/env bash
# Installs what the build needs, builds the programs (not the tests: those are tools/test.sh's)
# and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release -DVELMORA_BUILD_TESTS=OFF >/dev/null
cmake --build --preset release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here; convert from the command line instead: build/bin/velmora-convert SCENE.pov"
  exit 0
fi
exec build/bin/velmora
