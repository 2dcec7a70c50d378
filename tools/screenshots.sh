#!/usr/bin/env bash
# Remakes the README's pictures from a fresh program folder: docs/window.png, the window after
# converting the sample scene (under Xvfb, taken with ImageMagick's import), docs/page.png,
# the page it wrote (headless Chromium), docs/window-windows.png, the Windows window after
# the same, under Wine in a prefix of its own, and docs/site-light.png and docs/site-dark.png,
# a site page of the sample scene at its line 12 in both colour schemes (headless Chromium),
# and docs/site-index.png and docs/site-links.png, the index page of a small linked site and
# its scene's page with links to its include and to where names are defined.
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

# A linked site: a scene, its picture, and an include reached through the library path.
linked="$work/linked"
mkdir -p "$linked/scenes" "$linked/lib"
cat >"$linked/scenes/ball.pov" <<'SCENE'
// A glass ball on a chequered floor; its materials come from lib/glass.inc.
#include "glass.inc"

#declare Ball_Radius = 1.25;

#macro Ball(Lift)
  sphere { <0, Lift, 0>, Ball_Radius texture { Glass } }
#end

camera { location <0, 2.5, -6> look_at <0, Ball_Radius, 0> }
light_source { <-4, 8, -5> color rgb 1 }
object { Floor }
object { Ball(Ball_Radius + 0.05) }
SCENE
cat >"$linked/lib/glass.inc" <<'SCENE'
// Materials for glass scenes.
#declare Glass = texture {
  pigment { color rgbf <0.8, 0.95, 1, 0.9> }
  finish { phong 0.9 reflection 0.1 }
}
#declare Floor = plane { y, 0 pigment { checker color rgb 0.9 color rgb <0.2, 0.3, 0.5> } }
SCENE
convert -size 160x120 gradient:'#334f80-#e6e6e6' -fill '#cfeeff' -stroke '#6c8fb0' \
  -draw 'circle 80,58 80,28' "$linked/scenes/ball.png"
(cd "$linked" && "$work/velmora-convert" --site=site --library-path=lib scenes lib)
index_flags=("${chromium_flags[@]/--window-size=820,760/--window-size=820,340}")
chromium "${index_flags[@]}" --screenshot="$PWD/docs/site-index.png" \
  "file://$linked/site/scenes/index.html" >/dev/null 2>&1
links_flags=("${chromium_flags[@]/--window-size=820,760/--window-size=820,300}")
chromium "${links_flags[@]}" --screenshot="$PWD/docs/site-links.png" \
  "file://$linked/site/scenes/ball.pov.html" >/dev/null 2>&1

echo "wrote docs/window.png, docs/page.png, docs/window-windows.png, docs/site-light.png," \
  "docs/site-dark.png, docs/site-index.png and docs/site-links.png"
