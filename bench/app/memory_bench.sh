#!/usr/bin/env bash
# Peak memory of the program in a headless journey, against the decoded size of every image of the bundle
# (each PNG as the GL holds it: 4 bytes a pixel with alpha or a palette, 3 without, 2 grey with alpha, 1
# grey), for each journey scenario and the demo, with the goal ratio.
#   bench/app/memory_bench.sh [FRAMES]        (default 600; the build folder is build/ or $ZELMAR_BUILD_DIR)
# Each run plays a scenario on a fresh local game server (dashmoor-gameserver, real clock) for FRAMES frames
# in fresh folders; its peak is the largest resident set the kernel saw (GNU time's %M), which counts what
# the GL driver holds in the process as well. Each figure is the least of three runs.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
frames="${1:-600}"
goal=2
# shellcheck source=journey_common.sh
. "$root/bench/app/journey_common.sh"
[ -x /usr/bin/time ] || { echo "memory_bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }

bundle="$build/bundle"
[ -d "$bundle" ] || { echo "memory_bench: $bundle is missing; build first" >&2; exit 1; }

# The bytes of a PNG's pixels decoded: width x height x bytes a pixel, read from its header (IHDR).
decoded_bytes() {
  local header width height type
  header=($(od -An -tu1 -j16 -N10 "$1"))
  width=$(((header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3]))
  height=$(((header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7]))
  type=${header[9]}
  case "$type" in
    0) echo $((width * height)) ;;
    2) echo $((width * height * 3)) ;;
    4) echo $((width * height * 2)) ;;
    *) echo $((width * height * 4)) ;;
  esac
}

images=0
while IFS= read -r -d '' file; do
  images=$((images + $(decoded_bytes "$file")))
done < <(find "$bundle" -name '*.png' -print0)

# Runs the program for $2 frames against a fresh server playing $1, in fresh folders; prints its peak
# resident set in KiB.
peak_kib() {
  start_server "$1"
  rm -rf "$work/data" "$work/cache"
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" /usr/bin/time -f %M -o "$work/peak" \
    "$program" --headless --frames "$2" > "$work/output" 2>&1 || { cat "$work/output" >&2; exit 1; }
  stop_server
  tail -n 1 "$work/peak"
}

printf 'decoded images of the bundle: %.1f MiB\n' "$(awk -v b="$images" 'BEGIN { print b / 1048576 }')"
printf '%-12s %10s %8s\n' scenario "peak MiB" "ratio"
worst=0
for scenario in $(scenarios); do
  least=""
  for _ in 1 2 3; do
    kib=$(peak_kib "$scenario" "$frames")
    if [ -z "$least" ] || [ "$kib" -lt "$least" ]; then least="$kib"; fi
  done
  ratio=$(awk -v k="$least" -v b="$images" 'BEGIN { printf "%.2f", k * 1024 / b }')
  worst=$(awk -v a="$worst" -v b="$ratio" 'BEGIN { print (b > a) ? b : a }')
  megabytes=$(awk -v k="$least" 'BEGIN { print k / 1024 }')
  printf '%-12s %10.1f %8s\n' "$(basename "$scenario" .json)" "$megabytes" "$ratio"
done
printf '\nGoal ratio: peak memory / decoded images, the largest: %s (goal at most %s: %s)\n' \
  "$worst" "$goal" \
  "$(awk -v r="$worst" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "missed" }')"
