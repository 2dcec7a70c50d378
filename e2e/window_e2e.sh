#!/usr/bin/env bash
# Starts the real velmora under Xvfb from a fresh program folder and uses it from outside, as
# a person would, with xdotool.
#   window_e2e.sh VELMORA SAMPLE_SCENE convert          find the window by its caption, check
#       its client area, type a scene's path, Alt+C, wait for the page, Esc: status 0.
#   window_e2e.sh VELMORA SAMPLE_SCENE startup-failure  a list file that cannot be read: one
#       box and no window; Enter on the box ends the program with a status other than 0.
# Exit status 77 (skipped) when Xvfb, xdotool or xwininfo is missing.
set -euo pipefail

velmora=$1
sample=$2
mode=$3

for tool in Xvfb xdotool xwininfo; do
  if ! command -v "$tool" >/dev/null; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

source "$(dirname "$0")/virtual_display.sh"
velmora_pid=""
velmora_status=""

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A program folder of its own: the program only, so start-up writes its files afresh.
start_velmora() {
  mkdir -p "$work/program"
  cp "$velmora" "$work/program/velmora"
  run_in_background "$work/program/velmora" >"$work/velmora.log" 2>&1
  velmora_pid=$last_pid
}

find_window() {
  find_velmora_window || fail "no window captioned VELMORA"
}

# Waits for the program to end and sets velmora_status to its exit status.
wait_for_exit() {
  (sleep "$patience" && touch "$work/timed-out" && kill "$velmora_pid") >/dev/null 2>&1 &
  local watchdog=$!
  velmora_status=0
  wait "$velmora_pid" || velmora_status=$?
  velmora_pid=""
  kill "$watchdog" 2>/dev/null || true
  [ ! -e "$work/timed-out" ] || fail "the program was still running after $patience seconds"
}

# The area below the menu bar is a window of its own, 399 x 163 at 96 dpi.
client_area_size() {
  xwininfo -tree -id "$1" | grep -o ' [0-9]*x[0-9]*+0+[1-9][0-9]* ' | head -n 1 |
    sed 's/^ \([0-9]*x[0-9]*\)+.*/\1/'
}

run_convert() {
  mkdir -p "$work/scenes"
  cp "$sample" "$work/scenes/ball.pov"
  start_display
  start_velmora
  local size page
  find_window
  size=$(client_area_size "$window_id")
  [ "$size" = "399x163" ] || fail "client area is '$size', not 399x163"
  for file in keywords.txt operators.txt velmora.css; do
    [ -f "$work/program/$file" ] || fail "start-up did not write $file"
  done

  # The source box has the focus and holds the sample's path; replace it by typing.
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 15 "$work/scenes/ball.pov"
  xdotool key --clearmodifiers alt+c
  page="$work/scenes/ball.pov.html"
  wait_for test -s "$page" || fail "no page at $page"
  grep -q 'class="POVkeyword">sphere<' "$page" || fail "the page shows no keyword span"
  grep -q 'href="velmora.css"' "$page" || fail "the page does not link velmora.css"

  xdotool key Escape
  wait_for_exit
  [ "$velmora_status" = 0 ] || fail "Esc ended the program with status $velmora_status"
  echo "passed: window $size, page written, Esc ended with status 0"
}

run_startup_failure() {
  mkdir -p "$work/program/keywords.txt"  # a folder where the list file should be
  start_display
  start_velmora
  find_window
  [ -z "$(client_area_size "$window_id")" ] || fail "the main window showed after a failed start-up"
  xdotool key Return
  wait_for_exit
  [ "$velmora_status" != 0 ] || fail "a failed start-up ended with status 0"
  echo "passed: one box, no window, status $velmora_status"
}

case "$mode" in
  convert) run_convert ;;
  startup-failure) run_startup_failure ;;
  *) fail "unknown mode '$mode'" ;;
esac
