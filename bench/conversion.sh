#!/usr/bin/env bash
# Conversion time of mavora-cli convert (the encoder, the relays and the authoring program
# streaming through FIFOs) against the system encoder alone making the same two streams
# into files with the same options: two 60-second 720p videos, best of three, side by
# side. A first, untimed run records the encoder's options and watches that the conversion
# writes no intermediate file. Goal: at most 1.05 times the encoder alone.
#   bench/conversion.sh            uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/conversion.sh
#   ROUNDS=N LENGTH=SECONDS bench/conversion.sh   (default 3 rounds of 60-second videos)
#   SUBTITLES=1 bench/conversion.sh   times videos with subtitle files beside them (the
#                                     untimed run always has one, so that the watch for
#                                     intermediate files covers the subtitle stage too)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-3}
length=${LENGTH:-60}
goal=1.05
cli=$build/bin/mavora-cli
system_encoder=/usr/bin/ffmpeg
if [ ! -x "$cli" ]; then
  "$top/scripts/build" release "$build" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/media" "$work/reference"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export TMPDIR=$work/tmp

# Two 720p videos with sound, of two frame rates.
make_clip() {
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$length" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/media/$1"
}
echo "making two ${length}-second 720p videos..." >&2
make_clip first.mp4 25
make_clip second.mkv 25
videos=("$work/media/first.mp4" "$work/media/second.mkv")
# Subtitles: a line of two seconds every three seconds.
subtitles() {
  for ((i = 0; i < length / 3; i++)); do
    printf '%d\n00:%02d:%02d,000 --> 00:%02d:%02d,000\nSubtitle number %d\nof this benchmark\n\n' \
      $((i + 1)) $((i * 3 / 60)) $((i * 3 % 60)) $(((i * 3 + 2) / 60)) $(((i * 3 + 2) % 60)) $((i + 1))
  done >"$1"
}
subtitles "$work/media/first.en.srt"

convert() {
  "$cli" convert --force --output "$work/dvd" -- "${videos[@]}" >"$work/convert.log" 2>&1 ||
    { cat "$work/convert.log" >&2; echo "the conversion failed" >&2; exit 1; }
}

# The untimed run: a recorder stands in for the system encoder and keeps its arguments,
# while a watcher lists every regular file that appears outside the DVD folder.
cat >"$work/record-encoder" <<RECORDER
#!/bin/sh
for argument in "\$@"; do printf '%s\\0' "\$argument"; done >"$work/encoder-\$\$.args"
exec $system_encoder "\$@"
RECORDER
chmod +x "$work/record-encoder"
touch "$work/watching"
(
  while [ -e "$work/watching" ]; do
    find "$work/tmp" "$work/home" "$work/dvd" -path "$work/dvd/VIDEO_TS" -prune -o \
      -type f ! -name '*.log' -print 2>/dev/null || true # the DVD folder comes later
    sleep 0.2
  done | sort -u >"$work/intermediate"
) &
watcher=$!
MAVORA_SYSTEM_FFMPEG=$work/record-encoder convert
rm "$work/watching"
wait "$watcher"
grep -q "Subtitles : " "$work/convert.log" && { cat "$work/convert.log" >&2; exit 1; }
if [ -n "${SUBTITLES:-}" ]; then
  subtitles "$work/media/second.srt"
else
  rm "$work/media/first.en.srt"
fi
intermediate=$({
  cat "$work/intermediate"
  find "$work/dvd" -path "$work/dvd/VIDEO_TS" -prune -o -type f -print
} | sort -u)

# The reference: the recorded encoder runs, each writing into a file instead of its FIFO.
references=()
for args in "$work"/encoder-*.args; do
  mapfile -d '' -t arguments <"$args"
  arguments[0]=$system_encoder
  arguments[${#arguments[@]}-1]=$work/reference/$(basename "$args" .args).mpg
  printf '%q ' "${arguments[@]}" >>"$work/reference.sh"
  echo ' >/dev/null 2>&1 </dev/null || exit 1' >>"$work/reference.sh"
done
[ "$(ls "$work"/encoder-*.args | wc -l)" -eq 2 ] || { echo "expected two encoder runs" >&2; exit 1; }

now() { date +%s%N; }
ours_best=0 theirs_best=0
for ((round = 0; round < rounds; round++)); do
  start=$(now)
  convert
  ours=$(($(now) - start))
  start=$(now)
  sh "$work/reference.sh" || { echo "the encoder alone failed" >&2; exit 1; }
  theirs=$(($(now) - start))
  if ((ours_best == 0 || ours < ours_best)); then ours_best=$ours; fi
  if ((theirs_best == 0 || theirs < theirs_best)); then theirs_best=$theirs; fi
  echo "round $((round + 1)): mavora-cli convert $(awk -v n="$ours" 'BEGIN { printf "%.2f", n / 1e9 }') s," \
    "encoder alone $(awk -v n="$theirs" 'BEGIN { printf "%.2f", n / 1e9 }') s" >&2
done

s() { awk -v n="$1" 'BEGIN { printf "%.2f", n / 1e9 }'; }
ratio=$(awk -v a="$ours_best" -v b="$theirs_best" 'BEGIN { printf "%.3f", a / b }')
verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "missed" }')
files="no intermediate file"
if [ -n "$intermediate" ]; then
  files="INTERMEDIATE FILES: $(echo "$intermediate" | tr '\n' ' ')"
  verdict=missed
fi
echo "conversion time: $(s "$ours_best") s for two ${length}-second 720p videos${SUBTITLES:+ with subtitles} with mavora-cli convert" \
  "vs $(s "$theirs_best") s with $system_encoder alone writing the same streams to files (best of $rounds);" \
  "$files; goal <= ${goal}x; ratio ${ratio}x ($verdict)"
# An intermediate file breaks a promise of the program, not only a goal.
[ -z "$intermediate" ]
