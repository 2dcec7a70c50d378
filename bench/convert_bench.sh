#!/usr/bin/env bash
# Converts a generated 300,000-line scene with velmora-convert on one core and reports the
# scene megabytes per second and the peak memory against the page size; then the same on
# every core the machine has, as a large page is built on several at once.
#
#   bench/convert_bench.sh BIN_FOLDER [RUNS]
#
# BIN_FOLDER is the bin/ folder of a Release build (cmake -DCMAKE_BUILD_TYPE=Release); this
# script builds nothing. The best of RUNS runs (default 5) counts. When the build has the
# benchmarks (-DVELMORA_BUILD_BENCHMARKS=ON), convert_stages then shows where the time goes.
# Needs GNU time (apt-get install -y time) and python3.
set -euo pipefail

if [ $# -lt 1 ] || [ ! -x "$1/velmora-convert" ]; then
  echo "usage: $0 BIN_FOLDER [RUNS]   (BIN_FOLDER holds velmora-convert)" >&2
  exit 2
fi
bin="$(cd "$1" && pwd)"
convert="$bin/velmora-convert"
runs="${2:-5}"
if [ ! -x /usr/bin/time ]; then
  echo "$0: needs GNU time: apt-get install -y time" >&2
  exit 2
fi

# VELMORA_BENCH_DIR puts scene and page elsewhere (say /dev/shm, to leave the disk out).
work="$(mktemp -d "${VELMORA_BENCH_DIR:-${TMPDIR:-/tmp}}/velmora-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
scene="$work/scene.pov"
page="$work/scene.pov.html"
python3 "$(dirname "$0")/generate_scene.py" "$scene"

# Converts the scene RUNS times, each under the command prefix "$@" (none, or taskset), and
# sets best_ns, best_kb and best_cpu to the best wall time, peak memory and processor time.
best_of_runs() {
  best_ns=""
  best_kb=""
  best_cpu=""
  for _ in $(seq "$runs"); do
    start=$(date +%s%N)
    /usr/bin/time -f '%M %U %S' -o "$work/peak" "$@" "$convert" "$scene"
    end=$(date +%s%N)
    ns=$((end - start))
    read -r kb user sys < <(tail -n 1 "$work/peak")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%d", (u + s) * 1000 }')
    if [ -z "$best_ns" ] || [ "$ns" -lt "$best_ns" ]; then best_ns=$ns; fi
    if [ -z "$best_kb" ] || [ "$kb" -lt "$best_kb" ]; then best_kb=$kb; fi
    if [ -z "$best_cpu" ] || [ "$cpu" -lt "$best_cpu" ]; then best_cpu=$cpu; fi
  done
}

best_of_runs
all_ns=$best_ns
all_kb=$best_kb
best_of_runs taskset -c 0

scene_bytes=$(stat -c %s "$scene")
scene_lines=$(wc -l < "$scene")
page_bytes=$(stat -c %s "$page")
awk -v s="$scene_bytes" -v lines="$scene_lines" -v p="$page_bytes" -v ns="$best_ns" \
    -v kb="$best_kb" -v cpu="$best_cpu" -v runs="$runs" -v all_ns="$all_ns" -v all_kb="$all_kb" \
    -v cores="$(nproc)" 'BEGIN {
  mb = 1000000
  rate = s / mb / (ns / 1e9)
  peak = kb * 1024
  printf "scene        %.1f MB, %d lines\n", s / mb, lines
  printf "page         %.1f MB\n", p / mb
  printf "time         %.3f s wall (best of %d, one core): %.1f MB/s of scene\n", ns / 1e9, runs, rate
  printf "cpu time     %.2f s user+system: %.1f MB/s of scene on the core   (goal >= 100)\n", cpu / 1000, s / mb / (cpu / 1000)
  printf "peak memory  %.1f MB = %.2f x page   (goal <= 1.5 x page + a few MB = %.1f MB)\n",
         peak / mb, peak / p, (1.5 * p + 4 * 1048576) / mb
  printf "all %d cores %.3f s: %.1f MB/s of scene, peak memory %.1f MB = %.2f x page\n",
         cores, all_ns / 1e9, s / mb / (all_ns / 1e9), all_kb * 1024 / mb, all_kb * 1024 / p
}'

if [ -x "$bin/convert_stages" ]; then
  echo "stages (best of $runs, one core):"
  taskset -c 0 "$bin/convert_stages" "$scene" "$page" "$runs"
fi
