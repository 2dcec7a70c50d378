#!/usr/bin/env bash
# Starts the real velmora under Xvfb from a fresh program folder and uses it from outside, as
# a person would, with xdotool.
#   window_e2e.sh VELMORA SAMPLE_SCENE convert          find the window by its caption, check
#       its client area, type a scene's path, Alt+C, wait for the page, Esc: status 0.
#   window_e2e.sh VELMORA SAMPLE_SCENE startup-failure  a list file that cannot be read: one
#       box and no window; Enter on the box ends the program with a status other than 0.
#   window_e2e.sh VELMORA SAMPLE_SCENE long-run  during a run of a large scene the window,
#       unmapped and mapped again, paints itself and keys typed are dropped (a second Alt+C
#       converts the same scene again); Esc during a third run ends the program at once and
#       leaves no temporary file.
#   window_e2e.sh VELMORA SAMPLE_SCENE open-scene  started as `velmora SCENE`: Alt+C at once
#       writes SCENE's page.
# Exit status 77 (skipped) when Xvfb, xdotool or xwininfo is missing (long-run: or ImageMagick
# or taskset).
set -euo pipefail

velmora=$1
sample=$2
mode=$3

source "$(dirname "$0")/window_tests.sh"
require_tools Xvfb xdotool xwininfo

source "$(dirname "$0")/virtual_display.sh"
velmora_pid=""
velmora_status=""
program_args=()

# A program folder of its own: the program only, so start-up writes its files afresh. Any
# arguments are a command that starts the program (taskset -c 0, say); program_args are
# given to the program.
start_velmora() {
  mkdir -p "$work/program"
  cp "$velmora" "$work/program/velmora"
  run_in_background "$@" "$work/program/velmora" "${program_args[@]}" >"$work/velmora.log" 2>&1
  velmora_pid=$last_pid
}

find_window() {
  find_velmora_window || fail "no window captioned VELMORA"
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

run_long_run() {
  require_tools import identify taskset
  patience=60  # a run on one processor, beside other tests, takes a while
  mkdir -p "$work/scenes"
  local scene="$work/scenes/large.pov" page="$work/scenes/large.pov.html" first colours
  large_scene "$scene"
  start_display
  # On one processor, as on the smallest machine: the run takes its time, and the window's
  # thread shares the processor with it. Pages are written under a temporary name, which
  # Esc during a run must not leave behind.
  start_velmora env VELMORA_NAMED_TEMPORARY_FILES=1 taskset -c 0
  find_window
  xdotool key --clearmodifiers ctrl+a BackSpace
  xdotool type --delay 5 "$scene"

  xdotool key --clearmodifiers alt+c
  sleep 0.2
  xdotool windowunmap --sync "$window_id"
  xdotool windowmap --sync "$window_id"
  xdotool windowfocus --sync "$window_id"
  xdotool type --delay 5 "typed"
  sleep 0.2
  import -window "$window_id" "$work/during-run.png"
  [ ! -e "$page" ] || fail "the run ended before the window was checked: too small a scene"
  colours=$(identify -format '%k' "$work/during-run.png")
  [ "$colours" -gt 1 ] || fail "the window was left unpainted during the run"
  wait_for test -s "$page" || fail "no page at $page"
  first=$(page_identity "$page")

  convert_until page_replaced "$page" "$first" ||
    fail "a second Alt+C converted nothing: the keys typed during the first run were replayed"
  first=$(page_identity "$page")

  convert_until page_being_written "$work/scenes" || fail "the third run wrote no temporary page"
  xdotool key Escape
  wait_for_exit
  [ "$velmora_status" = 0 ] || fail "Esc during a run ended the program with status $velmora_status"
  [ "$(page_identity "$page")" = "$first" ] || fail "the page was replaced after Esc"
  [ "$(ls -A "$work/scenes")" = "$(printf 'large.pov\nlarge.pov.html')" ] ||
    fail "Esc during a run left behind: $(ls -A "$work/scenes")"
  echo "passed: painted during the run ($colours colours), typed keys dropped, Esc ended it"
}

run_open_scene() {
  mkdir -p "$work/scenes"
  cp "$sample" "$work/scenes/given.pov"
  start_display
  # A relative path, as a terminal user gives it: the window makes it absolute.
  cd "$work/scenes"
  program_args=(given.pov)
  start_velmora
  cd - >/dev/null
  find_window
  xdotool key --clearmodifiers alt+c
  wait_for test -s "$work/scenes/given.pov.html" || fail "no page beside the scene given"
  [ ! -e "$work/program/velmora.pov.html" ] || fail "the sample was converted instead"
  xdotool key Escape
  wait_for_exit
  echo "passed: the scene given on the command line converted at once"
}

case "$mode" in
  convert) run_convert ;;
  open-scene) run_open_scene ;;
  startup-failure) run_startup_failure ;;
  long-run) run_long_run ;;
  *) fail "unknown mode '$mode'" ;;
esac
