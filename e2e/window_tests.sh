# Sourced by the window's end-to-end tests, on Linux and under Wine: skipping, failing with
# what the program printed, waiting for its end, and a large scene with its page's identity.
# The caller sources e2e/virtual_display.sh too, which gives $work, $patience and wait_for,
# and keeps the program's pid in $velmora_pid and what it prints in $work/velmora.log.

# Exit status 77 (skipped) when a tool is missing.
require_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

# Says what failed, with what the program printed, and ends the test.
fail() {
  echo "FAILED: $*" >&2
  if [ -s "$work/velmora.log" ]; then
    echo "velmora printed:" >&2
    tail -n 20 "$work/velmora.log" >&2
  fi
  exit 1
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

# The page's identity: a new page is a new file, so this changes with every run.
page_identity() {
  stat -c '%i %.9Y' "$1" 2>/dev/null
}

page_replaced() {
  [ "$(page_identity "$1")" != "$2" ]
}

# Whether a file other than the scene and its page is in the scenes folder.
page_being_written() {
  ls -A "$1" | grep -qv -e '^large\.pov$' -e '^large\.pov\.html$'
}

# A scene whose run outlasts what is done to the window meanwhile, with the program held to
# one processor: 400 MB (or BYTES) of short words that are looked up but are no keywords, so
# that the page is hardly larger than the scene.
#   large_scene FILE [BYTES]
large_scene() {
  head -c "${2:-400000000}" <(yes 'qa qb qc qd qe qf qg qh qi qj qk ql qm qn qo qp qq qr qs qt qu') >"$1"
}

# Presses Alt+C until CONDITION holds. The window takes Convert again only once it has shown
# the run before it done, a moment after that run's page is in place; a press before that is
# dropped, as every input during a run is.
convert_until() {
  local tries=$((patience * 2)) wait
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    xdotool key --clearmodifiers alt+c
    for wait in 1 2 3 4 5; do
      ! "$@" >/dev/null 2>&1 || return 0
      sleep 0.1
    done
  done
}
