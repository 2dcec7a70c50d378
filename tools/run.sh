#!/usr/bin/env bash
# Installs what the build needs, builds the programs and starts the window.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "No display here; convert from the command line instead: build/bin/velmora-convert SCENE.pov"
  exit 0
fi
exec build/bin/velmora
