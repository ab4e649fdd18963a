#!/usr/bin/env bash
# Probe time of the tools folder's "ffmpeg -i FILE" against ffprobe on the same files:
# best of several rounds per file, side by side, then one line with the figure, the goal
# and the ratio (the per-file table goes to standard error). Goal: at most 1.2 times
# ffprobe's time.
#   bench/probe.sh            uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/probe.sh
#   ROUNDS=N bench/probe.sh   (default 9)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-9}
goal=1.2
tool=$build/libexec/mavora/ffmpeg
if [ ! -x "$tool" ]; then
  "$top/scripts/build" release "$build" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Files of the kinds people add: 10 s each, with sound.
make_clip() {
  local name=$1 size=$2 rate=$3
  shift 3
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$size:rate=$rate" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 10 "$@" "$work/$name"
}
make_clip clip.mp4 640x360 25
make_clip clip.mkv 640x360 30000/1001
make_clip clip.avi 640x480 25
make_clip clip.ts 720x576 25 -c:v mpeg2video -aspect 16:9
make_clip clip.mpg 720x480 30000/1001 -c:v mpeg2video -aspect 4:3
make_clip clip.mov 320x240 24
files=(clip.mp4 clip.mkv clip.avi clip.ts clip.mpg clip.mov)

# Nanoseconds of the fastest of $rounds runs of the command.
best_of() {
  local best=0 start elapsed
  for ((i = 0; i < rounds; i++)); do
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    elapsed=$(($(date +%s%N) - start))
    if ((best == 0 || elapsed < best)); then best=$elapsed; fi
  done
  echo "$best"
}

ms() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e6 }'; }

printf '%-10s %18s %12s %7s\n' file 'ffmpeg -i (ms)' 'ffprobe (ms)' ratio >&2
ours_total=0 theirs_total=0
for file in "${files[@]}"; do
  path=$work/$file
  # Warm the page cache and the loader for both programs first.
  "$tool" -i "$path" >/dev/null 2>&1 || true
  ffprobe "$path" >/dev/null 2>&1 || true
  ours=$(best_of "$tool" -i "$path")
  theirs=$(best_of ffprobe "$path")
  ours_total=$((ours_total + ours))
  theirs_total=$((theirs_total + theirs))
  printf '%-10s %18s %12s %7s\n' "$file" "$(ms "$ours")" "$(ms "$theirs")" \
    "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')" >&2
done

ratio=$(awk -v a="$ours_total" -v b="$theirs_total" 'BEGIN { printf "%.2f", a / b }')
verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "missed" }')
echo "probe time: $(ms "$ours_total") ms for ${#files[@]} files with the tools folder's ffmpeg -i" \
  "vs $(ms "$theirs_total") ms with ffprobe (best of $rounds); goal <= ${goal}x; ratio ${ratio}x ($verdict)"
