#!/usr/bin/env bash
# Starts the real velmora.exe under Wine and Xvfb from a fresh program folder beside the
# sample scene, and uses it from outside as a person would, with xdotool:
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE
# The client area measures 399 x 163 below the menu bar (xwininfo for the window, the probe
# for what the system reports); Alt+C at once writes the sample's page, so the source box held
# the sample's path; another path typed and Alt+C writes its page; a target in a missing
# folder shows a box titled 76 whose text is the description and the path; Esc then ends the
# program with status 0. Wine runs in a prefix of the test's own, whose graphical services
# use the virtual display. Exit status 77 (skipped) when Wine, Xvfb, xdotool or xwininfo is
# missing.
set -euo pipefail

velmora=$1
probe=$2
sample=$3
wine_sh="$(cd "$(dirname "$0")/.." && pwd)/cmake/wine.sh"

for tool in wine wineserver Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

patience=60  # a fresh Wine prefix takes its time beside other tests
source "$(dirname "$0")/virtual_display.sh"
prefix="$work/wineprefix"
trap 'sh "$wine_sh" "$prefix" --stop; end_background' EXIT

fail() {
  echo "FAILED: $*" >&2
  if [ -s "$work/velmora.log" ]; then
    echo "velmora.exe printed:" >&2
    tail -n 20 "$work/velmora.log" >&2
  fi
  exit 1
}

in_wine() {
  sh "$wine_sh" "$prefix" "$@"
}

# The path as the program sees it: the root folder is drive Z.
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

# Clicks into the box whose top left corner is at LEFT,TOP of the client area, and empties it.
empty_box() {
  xdotool mousemove --window "$window_id" $(($1 + 8)) $((menu_height + $2 + 9)) click 1
  xdotool key --clearmodifiers End shift+Home BackSpace
}

# Waits for the page FILE of a run, then for the window to take input again: that is a moment
# after the page is in place, when the window has shown the run done.
wait_for_page() {
  wait_for test -s "$1" || return 1
  sleep 0.5
}

box_text() {
  in_wine "$probe" text "$1" 2>/dev/null | tr -d '\r'
}

start_display
in_wine --start
mkdir -p "$work/program" "$work/scenes"
cp "$velmora" "$sample" "$work/program/"
cp "$sample" "$work/scenes/ball.pov"
run_in_background sh "$wine_sh" "$prefix" "$work/program/velmora.exe" >"$work/velmora.log" 2>&1
velmora_pid=$last_pid
find_velmora_window || fail "no window captioned VELMORA"

# The display's window is what a window manager would frame: the menu bar and the client area.
IFS='x+' read -r width height left top < <(in_wine "$probe" client | tr -d '\r')
client="${width}x${height}"
[ "$client" = "399x163" ] || fail "the system reports a client area of $client, not 399x163"
read -r x y w h < <(xwininfo -id "$window_id" |
  awk '/Absolute upper-left X/ {x = $4} /Absolute upper-left Y/ {y = $4}
       /Width:/ {w = $2} /Height:/ {h = $2} END {print x, y, w, h}')
menu_height=$((top - y))
[ "$x" = "$left" ] && [ "$w" = 399 ] && [ "$menu_height" -gt 0 ] && [ "$h" = $((menu_height + 163)) ] ||
  fail "the window is ${w}x${h}+${x}+${y}, the client area $client+$left+$top: not 399 x 163 below the menu bar"

xdotool key --clearmodifiers alt+c
wait_for_page "$work/program/velmora.pov.html" ||
  fail "Alt+C at start wrote no page beside the sample: the source box held something else"

empty_box 120 40  # the target box, so that the typed source proposes its own page
empty_box 120 16
xdotool type --delay 15 "$(windows_path "$work/scenes/ball.pov")"
xdotool key --clearmodifiers alt+c
page="$work/scenes/ball.pov.html"
wait_for_page "$page" || fail "no page at $page"
grep -q 'class="POVkeyword">sphere<' "$page" || fail "the page shows no keyword span"
grep -q 'href="velmora.css"' "$page" || fail "the page does not link velmora.css"

missing=$(windows_path "$work/no folder/page.html")
empty_box 120 40
xdotool type --delay 15 "$missing"
xdotool key --clearmodifiers alt+c
wait_for xdotool search --name '^76$' || fail "no box titled 76 after a run into a missing folder"
text=$(box_text 76)
[ "$text" = "$(printf 'Path not found\n%s' "$missing")" ] || fail "the box says '$text'"
xdotool key --window "$(xdotool search --name '^76$' | head -n 1)" Return
wait_for sh -c "! xdotool search --name '^76\$'" || fail "Enter left the box open"

xdotool windowfocus --sync "$window_id"
xdotool key Escape
status=0
wait "$velmora_pid" || status=$?
[ "$status" = 0 ] || fail "Esc ended the program with status $status"
echo "passed: client area $client below a menu bar of $menu_height, pages written, box 76, Esc: 0"
