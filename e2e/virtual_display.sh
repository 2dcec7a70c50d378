# Sourced by the scripts that run the real window: a scratch folder, a virtual display of its
# own at 96 dpi, and waiting with a time limit. Everything started is ended on exit.
#   source e2e/virtual_display.sh; start_display; run_in_background CMD...; wait_for CMD...

patience=${patience:-20}  # seconds for anything to show up
work=$(mktemp -d)
background_pids=()

end_background() {
  local pid
  for pid in "${background_pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap end_background EXIT

# Waits until the command succeeds, for at most $patience seconds; fails otherwise.
wait_for() {
  local tries=$((patience * 10))
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

# Starts CMD in the background, to be ended on exit; its pid is in $last_pid.
run_in_background() {
  "$@" &
  last_pid=$!
  background_pids+=("$last_pid")
}

# Starts Xvfb on a free display and points DISPLAY and Qt at it. The screen is black, so that
# a window that does not paint itself shows as black.
start_display() {
  run_in_background Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -br -nolisten tcp \
    3>"$work/display" 2>"$work/xvfb.log"
  if ! wait_for test -s "$work/display"; then
    echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
    exit 1
  fi
  export DISPLAY=":$(cat "$work/display")" QT_QPA_PLATFORM=xcb
}

# Sets window_id to the shown top-level window captioned exactly "VELMORA" and gives it the
# keys. Wine names a window on the display before it is shown, so only a shown one counts.
find_velmora_window() {
  wait_for xdotool search --onlyvisible --name '^VELMORA$' || return 1
  window_id=$(xdotool search --onlyvisible --name '^VELMORA$' | head -n 1)
  wait_for xdotool windowfocus --sync "$window_id"
}
