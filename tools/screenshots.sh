#!/usr/bin/env bash
# Remakes the README's pictures from a fresh program folder: docs/window.png, the window after
# converting the sample scene (under Xvfb, taken with ImageMagick's import), and
# docs/page.png, the page it wrote (headless Chromium).
#   bash tools/screenshots.sh [BUILD_FOLDER]    (default: build; built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target velmora >/dev/null

source e2e/virtual_display.sh
give_up() {
  echo "screenshots: $*" >&2
  exit 1
}

cp "$build/bin/velmora" "$build/bin/velmora.pov" "$work/"

start_display
run_in_background "$work/velmora" >/dev/null 2>&1
find_velmora_window || give_up "the window did not show"
xdotool key --clearmodifiers alt+c
wait_for test -s "$work/velmora.pov.html" || give_up "no page was written"
sleep 0.5  # the button's press and "Done" painted
import -window "$window_id" docs/window.png
xdotool key Escape

chromium_flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/chromium"
  --hide-scrollbars --window-size=820,760)
[ "$(id -u)" -ne 0 ] || chromium_flags+=(--no-sandbox)
chromium "${chromium_flags[@]}" --screenshot="$PWD/docs/page.png" \
  "file://$work/velmora.pov.html" >/dev/null 2>&1

echo "wrote docs/window.png and docs/page.png"
