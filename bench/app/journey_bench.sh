#!/usr/bin/env bash
# Frames per second of the program, headless on this machine's GL (llvmpipe here), for each journey scenario
# and the demo, and the time from its start to its first frame.
#   bench/app/journey_bench.sh [FRAMES]       (default 600; the build folder is build/ or $ZELMAR_BUILD_DIR)
# Each run plays a scenario on a fresh local game server (dashmoor-gameserver, real clock) and captures frames
# 0 and FRAMES: the first frame's time is the moment its capture was written, from the program's start; the
# frames per second are FRAMES over the time between the two captures (each capture costs one PNG encoding,
# so the two cancel). Each figure is the best of three runs: the machine may be shared, and other work only
# ever adds time.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
frames="${1:-600}"
# shellcheck source=journey_common.sh
. "$root/bench/app/journey_common.sh"

now_ns() { date +%s%N; }

# Runs the program for $2 + 1 frames against a fresh server playing $1, in fresh folders, capturing frames 0
# and $2; prints the nanoseconds from its start to the first capture and between the two captures.
run_program() {
  start_server "$1"
  rm -rf "$work/data" "$work/cache" "$work/first.png" "$work/last.png"
  local start
  start=$(now_ns)
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$program" --headless --frames $(($2 + 1)) \
    --capture-at "0:$work/first.png" --capture-at "$2:$work/last.png" > "$work/output" 2>&1 ||
    { cat "$work/output" >&2; exit 1; }
  stop_server
  local first last
  first=$(stat -c %.9Y "$work/first.png" | tr -d .)
  last=$(stat -c %.9Y "$work/last.png" | tr -d .)
  echo "$((first - start)) $((last - first))"
}

printf '%-12s %16s %12s\n' scenario "first frame ms" "frames/s"
for scenario in $(scenarios); do
  first_ns=""
  frames_ns=""
  for _ in 1 2 3; do
    read -r first span < <(run_program "$scenario" "$frames")
    if [ -z "$first_ns" ] || [ "$first" -lt "$first_ns" ]; then first_ns="$first"; fi
    if [ -z "$frames_ns" ] || [ "$span" -lt "$frames_ns" ]; then frames_ns="$span"; fi
  done
  fps=$(awk -v f="$frames" -v ns="$frames_ns" 'BEGIN { printf "%.0f", f / (ns / 1e9) }')
  printf '%-12s %16d %12s\n' "$(basename "$scenario" .json)" "$((first_ns / 1000000))" "$fps"
done
