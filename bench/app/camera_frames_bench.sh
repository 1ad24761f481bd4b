#!/usr/bin/env bash
# Peak memory of the program whose camera plays a folder of large frames, and how long a SIGTERM takes to
# end it, for two folders made here:
#   large: 12 PNG frames of 8192 x 8192 black pixels, 64 KiB each, 64 MiB each decoded;
#   mixed: the same 12 beside one PGM frame of 640 x 480, which the camera can play.
#   bench/app/camera_frames_bench.sh [SECONDS]   (default 5: how long the scan screen runs before a SIGTERM)
# The build folder is build/ or $ZELMAR_BUILD_DIR; $CAMERA_BENCH_PROGRAM names another program to measure
# (an earlier build, say). Each run goes headless to the scan screen against a fresh local game server
# (scenario journey/scan.json) in fresh folders, and gets one SIGTERM SECONDS after the log shows the scan
# screen; the time is from the signal to the program's end (a program still running 30 s after it is killed).
# The peak is the largest resident set the kernel saw in the whole run (GNU time's %M). The frames are made
# by python3's zlib, row by row.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
# shellcheck source=journey_common.sh
. "$root/bench/app/journey_common.sh"
program="${CAMERA_BENCH_PROGRAM:-$program}"
[ -x /usr/bin/time ] || { echo "camera_frames_bench: GNU time (/usr/bin/time) is missing" >&2; exit 1; }
command -v python3 > /dev/null || { echo "camera_frames_bench: python3 is missing" >&2; exit 1; }

# Writes the frames of both folders.
python3 - "$work" << 'EOF'
import os, struct, sys, zlib

def black_png(path, width, height):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    packer = zlib.compressobj(9)
    row = bytes(width + 1)  # filter 0, then the samples
    idat = b"".join(packer.compress(row) for _ in range(height)) + packer.flush()
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0))
                  + chunk(b"IDAT", idat) + chunk(b"IEND", b""))

work = sys.argv[1]
for folder in ("large", "mixed"):
    os.mkdir(os.path.join(work, folder))
black_png(os.path.join(work, "large", "0001.png"), 8192, 8192)
image = open(os.path.join(work, "large", "0001.png"), "rb").read()
for index in range(1, 13):
    for folder in ("large", "mixed"):
        with open(os.path.join(work, folder, "%04d.png" % index), "wb") as out:
            out.write(image)
with open(os.path.join(work, "mixed", "0000.pgm"), "wb") as out:
    out.write(b"P5\n640 480\n255\n" + bytes([255]) * (640 * 480))
EOF

# The run: through the first start's tutorial to the scan screen, which it keeps until it is ended.
cat > "$work/scan.script" << EOF
wait "REQUEST_GETSTATE_COMPLETE"
wait "> MainState"
frames 60
tap 512 410
frames 90
tap 64 708
wait "> ScanState"
frames 1000000
EOF
scenario="$root/tools/gameserver/scenarios/journey/scan.json"
# How long the scan screen runs before the SIGTERM, and the longest wait for the end after it.
settle_s="${1:-5}"
patience_s=30

# Runs the program on the folder $1 in fresh folders against a fresh server until the log has shown the scan
# screen for $settle_s seconds (or the program ended), then sends it one SIGTERM. Sets peak_mib to its peak
# resident set in MiB, term_ms to the milliseconds from the signal to its end (">30000" when it was killed
# then, "-" when it ended before) and run_status to its exit status. (No subshell: it would clean the
# scratch folder up as it ends.)
measure() {
  start_server "$scenario"
  rm -rf "$work/data" "$work/cache" "$work/peak"
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" /usr/bin/time -f %M -o "$work/peak" \
    "$program" --headless --script "$work/scan.script" --camera-frames "$work/$1" > "$work/output" 2>&1 &
  local timer=$! pid="" ended=false sent now
  until grep -q "> ScanState" "$work/output" 2> /dev/null; do
    kill -0 "$timer" 2> /dev/null || { ended=true; break; }
    sleep 0.01
  done
  "$ended" || sleep "$settle_s"
  pid="$(pgrep -P "$timer" || true)"
  term_ms="-"
  if [ -n "$pid" ]; then
    sent=$(date +%s%N)
    kill -TERM "$pid"
    while kill -0 "$pid" 2> /dev/null; do
      now=$(date +%s%N)
      if [ $(((now - sent) / 1000000000)) -ge "$patience_s" ]; then
        kill -KILL "$pid"
        term_ms=">$((patience_s * 1000))"
        break
      fi
      sleep 0.005
    done
    [ "$term_ms" != "-" ] || term_ms=$((($(date +%s%N) - sent) / 1000000))
  fi
  run_status=0
  wait "$timer" || run_status=$?
  stop_server
  peak_mib=$(awk '/^[0-9]+$/ { v = $1 } END { printf "%.0f", v / 1024 }' "$work/peak")
}

printf '%-8s %10s %22s %8s\n' folder "peak MiB" "SIGTERM to end, ms" status
for folder in large mixed; do
  measure "$folder"
  printf '%-8s %10s %22s %8s\n' "$folder" "$peak_mib" "$term_ms" "$run_status"
  grep -m 3 "Skipping frame\|camera frames folder\|Quitting\|Still running" "$work/output" | cut -c1-220 || true
done
