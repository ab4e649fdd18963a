#!/usr/bin/env bash
# What the disc menu costs: mavora-cli convert of twelve videos (named as people name their
# videos, so that the names take two lines) with --menu against the same with --no-menu,
# best of ROUNDS each, run alternately. The menu's pictures are taken
# while the videos are probed and its pages are drawn beside the encoders, so the extra wall
# time is the goal's measure:
#   menu for 12 videos            goal < 2 s extra wall time
# Then what scenes and music add, reported without a goal:
#   music     the twelve videos' menu looping on MUSIC seconds of sound (--menu-music)
#             against the same menu as a silent still
#   scenes    one film of FILM seconds with a chapter every minute (--chapters 1): its menu
#             (Play, Scenes and the pages of scenes, their pictures taken at the chapters)
#             against the same film without a menu
# Each line names the disc space the menu takes (its pages and the larger IFO files).
#   bench/menu.sh                 uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR ROUNDS=N LENGTH=SECONDS MUSIC=SECONDS FILM=SECONDS bench/menu.sh
#   (default 3 rounds, 10 s videos, 60 s of music, a 545 s film: ten scenes)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-3}
length=${LENGTH:-10}
music_length=${MUSIC:-60}
film_length=${FILM:-545}
cli=$build/bin/mavora-cli
if [ ! -x "$cli" ]; then
  "$top/scripts/build" release "$build" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/media"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export TMPDIR=$work/tmp

now() { date +%s%N; }
s() { awk -v n="$1" 'BEGIN { printf "%.2f", n / 1e9 }'; }

echo "making twelve ${length}-second 640x360 videos, a ${film_length}-second film and" \
  "${music_length} s of music..." >&2
files=()
for i in $(seq -w 1 12); do
  name="$work/media/Anniversaire de Léa, vacances d'été $i (téléphone).mp4"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$length" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$name"
  files+=("$name")
done
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=320x180:rate=25" \
  -f lavfi -i "sine=frequency=330:sample_rate=48000" -t "$film_length" \
  -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/media/Film.mp4"
ffmpeg -nostdin -v error -y -f lavfi -i "sine=frequency=523:sample_rate=44100" \
  -t "$music_length" -c:a libmp3lame "$work/media/tune.mp3"

# measure NAME OPTIONS... -- FILES...: the best wall time (ns) of the rounds into best_NAME,
# the folder's size into space_NAME.
declare -A best space
measure() {
  local name=$1
  shift
  local start took
  start=$(now)
  "$cli" convert --force --output "$work/dvd-$name" "$@" >"$work/convert.log" 2>&1 ||
    { cat "$work/convert.log" >&2; exit 1; }
  took=$(($(now) - start))
  echo "round $round $name: $(s "$took") s" >&2
  if [ -z "${best[$name]:-}" ] || [ "$took" -lt "${best[$name]}" ]; then best[$name]=$took; fi
  space[$name]=$(du -sb "$work/dvd-$name" | cut -f1)
}

for round in $(seq 1 "$rounds"); do
  measure menu --menu -- "${files[@]}"
  measure plain --no-menu -- "${files[@]}"
  measure music --menu --menu-music "$work/media/tune.mp3" -- "${files[@]}"
  measure scenes --menu --chapters 1 -- "$work/media/Film.mp4"
  measure film --no-menu --chapters 1 -- "$work/media/Film.mp4"
done

kib() { echo $(( ($1 - $2) / 1024 )); }
extra=$((best[menu] - best[plain]))
pages=$(du -sb "$work/dvd-menu/VIDEO_TS/VIDEO_TS.VOB" | cut -f1)
verdict=$(awk -v e="$extra" 'BEGIN { print (e < 2e9) ? "ok" : "MISSED" }')
echo "machine: $(nproc) processors; best of $rounds rounds"
echo "menu for 12 videos: $(s "$extra") s extra wall time (with $(s "${best[menu]}") s, without" \
  "$(s "${best[plain]}") s), goal < 2 s: $verdict;" \
  "disc space $(kib "${space[menu]}" "${space[plain]}") KiB (pages $((pages / 1024)) KiB)"
echo "music (${music_length} s loop) on that menu: $(s $((best[music] - best[menu]))) s extra" \
  "wall time, disc space $(kib "${space[music]}" "${space[menu]}") KiB more than the still"
echo "scenes of a ${film_length} s film (a chapter a minute): $(s $((best[scenes] - best[film])))" \
  "s extra wall time, disc space $(kib "${space[scenes]}" "${space[film]}") KiB for its menu"
[ "$verdict" = ok ]
