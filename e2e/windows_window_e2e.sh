#!/usr/bin/env bash
# Starts the real velmora.exe under Wine and Xvfb from a fresh program folder beside the
# sample scene, and uses it from outside as a person would, with xdotool; a probe reads what
# the system reports of its windows.
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE convert   the client area
#       measures 399 x 163 below the menu bar (xwininfo for the window on the display, the
#       probe for the system's client rectangle); the source box holds the sample's path and
#       Alt+C at once writes its page; another path typed and Alt+C writes its page; a target
#       in a missing folder shows a box titled 76 whose text is the description and the path;
#       Esc then ends the program with status 0.
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE scene-at-start  started with a
#       scene named beyond ASCII, relative to the folder it starts in, the source box holds
#       its absolute path and Alt+C writes its page.
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE long-run  during a run of a
#       large scene keys typed and clicks are dropped; File, Exit (Alt+F, X) during a second
#       run ends the program at once with status 0, keeps the earlier page and leaves no
#       temporary file.
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE texts CONVERT_EXE   on a console
#       of code page 437, the converter's error lines and its help (/?) show every character,
#       its progress line during a long run leaves neither escapes nor its text behind, and
#       the console's output mode is the same after a run as before;
#       the window program, which has no standard streams there, shows its help (--help, /?)
#       and its refusal of two scenes in a box titled VELMORA, and ends with 0 and 2.
#   windows_window_e2e.sh VELMORA_EXE PROBE_EXE SAMPLE_SCENE scaled SCREENSHOT  at 150% (144
#       dpi set in the prefix) the client area and every control measure one and a half times
#       their size at 96 dpi, and the labels' text is drawn as tall as that scale needs, not
#       in the 96-dpi font; SCREENSHOT is the window as the display shows it.
# Wine runs in a prefix of the test's own, whose graphical services use the virtual display.
# Exit status 77 (skipped) when Wine, Xvfb, xdotool or xwininfo is missing (long-run and
# texts: or taskset).
set -euo pipefail

velmora=$1
probe=$2
sample=$3
mode=$4
convert_exe=${5:-}
screenshot=${5:-}
wine_sh="$(cd "$(dirname "$0")/.." && pwd)/cmake/wine.sh"

source "$(dirname "$0")/window_tests.sh"
require_tools wine wineserver Xvfb xdotool xwininfo

patience=60  # a fresh Wine prefix takes its time beside other tests
source "$(dirname "$0")/virtual_display.sh"
prefix="$work/wineprefix"
trap 'sh "$wine_sh" "$prefix" --stop; end_background' EXIT

in_wine() {
  sh "$wine_sh" "$prefix" "$@"
}

probe() {
  in_wine "$probe" "$@" 2>/dev/null | tr -d '\r'
}

# The path as the program sees it: the root folder is drive Z.
windows_path() {
  printf 'Z:%s' "${1//\//\\}"
}

# The arguments the program is started with.
velmora_args=()

# Starts the program from a fresh program folder holding the sample, with velmora_args; any
# arguments are a command that starts it (taskset -c 0, say). Sets menu_height once the
# window shows.
start_velmora() {
  start_display
  in_wine --start
  # The scale Windows' display settings give, where the test asks for one.
  [ -z "${dpi:-}" ] ||
    in_wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null
  mkdir -p "$work/program" "$work/scenes"
  cp "$velmora" "$sample" "$work/program/"
  run_in_background "$@" sh "$wine_sh" "$prefix" "$work/program/velmora.exe" "${velmora_args[@]}" \
    >"$work/velmora.log" 2>&1
  velmora_pid=$last_pid
  find_velmora_window || fail "no window captioned VELMORA"
  local left top y
  IFS='x+' read -r client_width client_height left top < <(probe client)
  y=$(xwininfo -id "$window_id" | awk '/Absolute upper-left Y/ {print $4}')
  menu_height=$((top - y))
}

ends_with_status_0() {
  wait_for_exit
  [ "$velmora_status" = 0 ] || fail "$1 ended the program with status $velmora_status"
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

run_convert() {
  start_velmora
  cp "$sample" "$work/scenes/ball.pov"
  local size
  [ "${client_width}x$client_height" = "399x163" ] ||
    fail "the system reports a client area of ${client_width}x$client_height, not 399x163"
  # The display's window is what a window manager would frame: the menu bar and the client area.
  size=$(xwininfo -id "$window_id" | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w "x" h}')
  [ "$menu_height" -gt 0 ] && [ "$size" = "399x$((menu_height + 163))" ] ||
    fail "the window measures $size: not 399 x 163 below a menu bar of $menu_height"

  [ "$(probe source)" = "$(windows_path "$work/program/velmora.pov")" ] ||
    fail "the source box holds '$(probe source)', not the sample's path"
  xdotool key --clearmodifiers alt+c
  wait_for_page "$work/program/velmora.pov.html" || fail "Alt+C at start wrote no page beside the sample"

  empty_box 120 40  # the target box, so that the typed source proposes its own page
  empty_box 120 16
  xdotool type --delay 15 "$(windows_path "$work/scenes/ball.pov")"
  xdotool key --clearmodifiers alt+c
  local page="$work/scenes/ball.pov.html"
  wait_for_page "$page" || fail "no page at $page"
  grep -q 'class="POVkeyword">sphere<' "$page" || fail "the page shows no keyword span"
  grep -q 'href="velmora.css"' "$page" || fail "the page does not link velmora.css"

  local missing text
  missing=$(windows_path "$work/no folder/page.html")
  empty_box 120 40
  xdotool type --delay 15 "$missing"
  xdotool key --clearmodifiers alt+c
  wait_for xdotool search --name '^76$' || fail "no box titled 76 after a run into a missing folder"
  text=$(probe text 76)
  [ "$text" = "$(printf 'Path not found\n%s' "$missing")" ] || fail "the box says '$text'"
  xdotool key --window "$(xdotool search --name '^76$' | head -n 1)" Return
  wait_for sh -c "! xdotool search --name '^76\$'" || fail "Enter left the box open"

  xdotool windowfocus --sync "$window_id"
  xdotool key Escape
  ends_with_status_0 Esc
  echo "passed: client area 399x163 below a menu bar of $menu_height, pages written, box 76, Esc: 0"
}

# A scene given at start by a name beyond ASCII and relative, as a file dropped on the
# program's icon is.
run_scene_at_start() {
  local named="naïve 日本.pov"
  mkdir -p "$work/scenes"
  cp "$sample" "$work/scenes/$named"
  velmora_args=("$named")
  start_velmora env -C "$work/scenes"
  [ "$(probe source)" = "$(windows_path "$work/scenes/$named")" ] ||
    fail "the scene given at start shows as '$(probe source)'"
  xdotool key --clearmodifiers alt+c
  wait_for_page "$work/scenes/$named.html" || fail "Alt+C wrote no page for the scene given at start"
  xdotool key Escape
  ends_with_status_0 Esc
  echo "passed: the scene given at start is in the source box, absolute, and converts"
}

run_long_run() {
  require_tools taskset
  local scene="$work/scenes/large.pov" page="$work/scenes/large.pov.html" source first
  mkdir -p "$work/scenes"
  large_scene "$scene"
  start_velmora taskset -c 0
  source=$(windows_path "$scene")
  empty_box 120 40
  empty_box 120 16
  xdotool type --delay 5 "$source"
  xdotool key --clearmodifiers alt+c
  sleep 0.2
  empty_box 120 16  # a click and keys: all dropped
  xdotool type --delay 5 "typed"
  [ ! -e "$page" ] || fail "the run ended before the window was checked: too small a scene"
  wait_for test -s "$page" || fail "no page at $page"
  first=$(page_identity "$page")

  convert_until page_being_written "$work/scenes" || fail "the second run wrote no temporary page"
  [ "$(probe source)" = "$source" ] || fail "input during the first run reached the box: '$(probe source)'"
  # The menu takes the keys while it is open, so X chooses Exit.
  xdotool key --clearmodifiers alt+f
  sleep 0.5
  xdotool key x
  ends_with_status_0 "File, Exit during a run"
  [ "$(page_identity "$page")" = "$first" ] || fail "the page was replaced after File, Exit"
  [ "$(ls -A "$work/scenes")" = "$(printf 'large.pov\nlarge.pov.html')" ] ||
    fail "File, Exit during a run left behind: $(ls -A "$work/scenes")"
  echo "passed: input dropped during the run, File, Exit during the next ended it with status 0"
}

# Runs velmora.exe with ARGUMENT..., expects a box titled VELMORA whose text starts with
# TEXT, presses Enter on it and expects the exit status STATUS.
expect_box() {
  local status=$1 text=$2 shown
  shift 2
  run_in_background sh "$wine_sh" "$prefix" "$work/program/velmora.exe" "$@" >"$work/velmora.log" 2>&1
  velmora_pid=$last_pid
  wait_for xdotool search --onlyvisible --name '^VELMORA$' || fail "velmora.exe $* showed no box"
  shown=$(probe text VELMORA)
  [[ "$shown" == "$text"* ]] || fail "velmora.exe $*: the box says '$shown'"
  xdotool key --window "$(xdotool search --onlyvisible --name '^VELMORA$' | head -n 1)" Return
  wait_for_exit
  [ "$velmora_status" = "$status" ] || fail "velmora.exe $* ended with $velmora_status, not $status"
}

# Runs the converter with ARGUMENT... on a console of code page 437 and expects the exit
# status STATUS and the line LINE among those the console shows.
expect_console_line() {
  local status=$1 line=$2 shown actual
  shift 2
  shown=$(cd "$work/scenes" && probe console "$(windows_path "$convert_exe")" "$@") &&
    actual=0 || actual=$?
  grep -qxF "$line" <<<"$shown" ||
    fail "velmora-convert $* on a console shows '$shown', not the line '$line'"
  [ "$actual" = "$status" ] || fail "velmora-convert $* ended with $actual, not $status"
}

# Runs the converter, held to one processor, on a console of code page 437 over a large scene
# and a small one, long enough to show its progress line: no line the console shows holds the
# escape that erases it, and once the run ends only the summary is left of the run.
expect_progress_erased() {
  local shown summary seconds
  large_scene "$work/scenes/large.pov" 250000000
  printf 'sphere { 0, 1 }\n' >"$work/scenes/small.pov"
  shown=$(cd "$work/scenes" &&
    taskset -c 0 sh "$wine_sh" "$prefix" "$probe" console "$(windows_path "$convert_exe")" \
      large.pov small.pov 2>/dev/null | tr -d '\r') ||
    fail "velmora-convert large.pov small.pov on a console failed: '$shown'"
  rm -f "$work/scenes/large.pov" "$work/scenes/large.pov.html"
  ! grep -qF '[K' <<<"$shown" || fail "the run on a console shows the escape: '$shown'"
  summary=$(grep -x 'velmora-convert: 2 pages written, 0 failed, [0-9.]* s' <<<"$shown") ||
    fail "the run on a console shows '$shown', not its summary alone"
  seconds=${summary##*, }
  [ "${seconds%%.*}" -ge 1 ] ||
    fail "the run took $seconds, too short to show its progress line"
  [ "$shown" = "$summary" ] ||
    fail "after a run of $seconds the console shows '$shown', not its summary alone"
}

# Runs the converter on a console, which it lets erase with escapes for the run: the console's
# output mode after the run is the one before.
expect_console_mode_kept() {
  local before after
  printf 'sphere { 0, 1 }\n' >"$work/scenes/small.pov"
  read -r before after < <(cd "$work/scenes" &&
    probe console-mode "$(windows_path "$convert_exe")" small.pov) ||
    fail "velmora-convert small.pov on a console failed"
  [ -n "$before" ] && [ "$after" = "$before" ] ||
    fail "velmora-convert left the console in output mode '$after', not '$before'"
}

run_texts() {
  require_tools taskset
  start_display
  in_wine --start
  mkdir -p "$work/program" "$work/scenes"
  cp "$velmora" "$convert_exe" "$work/program/"
  convert_exe="$work/program/$(basename "$convert_exe")"
  expect_console_line 1 "velmora-convert: café → 日本.pov: File not found (error 53)" "café → 日本.pov"
  expect_console_line 0 "Usage: velmora-convert [OPTION]... SCENE..." "/?"
  expect_console_line 0 '                     the scenes; a SCENE given with ".." or a full path lands' "/?"
  expect_progress_erased
  expect_console_mode_kept

  local usage="Usage: velmora [SCENE]"
  expect_box 2 "$(printf 'velmora: unknown arguments\n%s' "$usage")" a.pov b.pov
  expect_box 0 "$usage" --help
  expect_box 0 "$usage" "/?"
  echo "passed: every character on a console, /? shows the help, progress erased, the window program's texts in a box"
}

# Height in pixels of the dark text drawn in a region of the screenshot: WIDTHxHEIGHT+X+Y.
text_height() {
  convert "$screenshot" -crop "$1" +repage -threshold 50% -negate -trim \
    -format '%h' info: 2>/dev/null
}

run_scaled() {
  require_tools import convert
  dpi=144
  start_velmora
  [ "${client_width}x$client_height" = "599x245" ] ||
    fail "at 144 dpi the client area measures ${client_width}x$client_height, not 599x245"
  # The places of platform/WindowDesign.h, each number times 144 / 96, rounded as MulDiv does.
  local expected actual label
  expected=$(sort <<'PLACES'
Static 0x24 170x26
Edit 180x24 350x29
Button 540x24 26x26
Static 0x60 170x26
Edit 180x60 350x29
Static 0x96 170x26
Edit 180x96 350x29
Button 180x132 122x50
msctls_statusbar32 0x207 599x38
PLACES
  )
  actual=$(probe controls | sort)
  [ "$actual" = "$expected" ] || fail "at 144 dpi the controls are placed at: $actual"
  sleep 1  # painted
  import -window "$window_id" "$screenshot"
  # "POV Source:" is 8 pixels tall in the 96-dpi font.
  label=$(text_height "170x26+0+$((menu_height + 24))")
  [ "${label:-0}" -ge 11 ] || fail "the label's text is ${label:-no} pixels tall at 144 dpi"
  xdotool windowfocus --sync "$window_id"
  xdotool key Escape
  ends_with_status_0 Esc
  echo "passed: at 144 dpi a client area of 599x245, every control scaled, text $label pixels tall"
}

case "$mode" in
  convert) run_convert ;;
  scene-at-start) run_scene_at_start ;;
  long-run) run_long_run ;;
  texts) run_texts ;;
  scaled) run_scaled ;;
  *) fail "unknown mode '$mode'" ;;
esac
