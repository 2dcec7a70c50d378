#!/usr/bin/env bash
# Remakes the README's pictures from a fresh program folder: docs/window.png, the window after
# converting the sample scene (under Xvfb, taken with ImageMagick's import), docs/page.png,
# the page it wrote (headless Chromium), docs/window-windows.png, the Windows window after
# the same, under Wine in a prefix of its own, and docs/site-light.png and docs/site-dark.png,
# a site page of the sample scene at its line 12 in both colour schemes (headless Chromium).
#   bash tools/screenshots.sh [BUILD_FOLDER [WINDOWS_BUILD_FOLDER]]
#   (defaults: build and build-windows; both built first)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
windows_build=${2:-build-windows}

cmake -S . -B "$build" -G Ninja >/dev/null
cmake --build "$build" --target velmora velmora-convert >/dev/null
cmake -S . -B "$windows_build" -G Ninja --toolchain cmake/mingw-w64-x86_64.cmake >/dev/null
cmake --build "$windows_build" --target velmora >/dev/null

source e2e/virtual_display.sh
wine_prefix="$work/wineprefix"
trap 'sh cmake/wine.sh "$wine_prefix" --stop; end_background' EXIT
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

mkdir -p "$work/windows"
cp "$windows_build/bin/velmora.exe" "$windows_build/bin/velmora.pov" "$work/windows/"
sh cmake/wine.sh "$wine_prefix" --start
run_in_background sh cmake/wine.sh "$wine_prefix" "$work/windows/velmora.exe" >/dev/null 2>&1
patience=60 find_velmora_window || give_up "the Windows window did not show"
xdotool key --clearmodifiers alt+c
patience=60 wait_for test -s "$work/windows/velmora.pov.html" || give_up "no page was written on Windows"
sleep 0.5
import -window "$window_id" docs/window-windows.png
xdotool key Escape

chromium_flags=(--headless --disable-gpu --no-first-run --disable-background-networking
  --disable-component-update --disable-sync --user-data-dir="$work/chromium"
  --hide-scrollbars --window-size=820,760)
[ "$(id -u)" -ne 0 ] || chromium_flags+=(--no-sandbox)
chromium "${chromium_flags[@]}" --screenshot="$PWD/docs/page.png" \
  "file://$work/velmora.pov.html" >/dev/null 2>&1

# A site of the sample scene, its page opened at line 12, in light and in dark.
mkdir -p "$work/scenes"
cp "$build/bin/velmora-convert" "$work/"
cp "$build/bin/velmora.pov" "$work/scenes/"
(cd "$work" && ./velmora-convert --site=site scenes)
site_page="file://$work/site/scenes/velmora.pov.html#L12"
site_flags=("${chromium_flags[@]/--window-size=820,760/--window-size=820,780}")
chromium "${site_flags[@]}" --screenshot="$PWD/docs/site-light.png" "$site_page" >/dev/null 2>&1
chromium "${site_flags[@]}" --force-dark-mode --blink-settings=preferredColorScheme=0 \
  --screenshot="$PWD/docs/site-dark.png" "$site_page" >/dev/null 2>&1

echo "wrote docs/window.png, docs/page.png, docs/window-windows.png, docs/site-light.png" \
  "and docs/site-dark.png"
