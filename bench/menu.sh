#!/usr/bin/env bash
# What the disc menu costs: mavora-cli convert of twelve videos (named as people name their
# videos, so that the names take two lines) with --menu against the same with --no-menu,
# best of ROUNDS each, run alternately. The menu's pictures are taken
# while the videos are probed and its pages are drawn beside the encoders, so the extra wall
# time is the goal's measure:
#   menu for 12 videos            goal < 2 s extra wall time
# Also prints the disc space the menu takes (its pages and the larger IFO files).
#   bench/menu.sh                 uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR ROUNDS=N LENGTH=SECONDS bench/menu.sh   (default 3, 10 s)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-3}
length=${LENGTH:-10}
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

echo "making twelve ${length}-second 640x360 videos..." >&2
files=()
for i in $(seq -w 1 12); do
  name="$work/media/Anniversaire de Léa, vacances d'été $i (téléphone).mp4"
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=640x360:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$length" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$name"
  files+=("$name")
done

best_with=0
best_without=0
for round in $(seq 1 "$rounds"); do
  for flag in --menu --no-menu; do
    start=$(now)
    "$cli" convert "$flag" --force --output "$work/dvd$flag" -- "${files[@]}" \
      >"$work/convert.log" 2>&1 || { cat "$work/convert.log" >&2; exit 1; }
    took=$(($(now) - start))
    echo "round $round $flag: $(s "$took") s" >&2
    if [ "$flag" = --menu ]; then
      [ "$best_with" -eq 0 ] || [ "$took" -lt "$best_with" ] && best_with=$took
    else
      [ "$best_without" -eq 0 ] || [ "$took" -lt "$best_without" ] && best_without=$took
    fi
  done
done

extra=$((best_with - best_without))
space_with=$(du -sb "$work/dvd--menu" | cut -f1)
space_without=$(du -sb "$work/dvd--no-menu" | cut -f1)
pages=$(du -sb "$work/dvd--menu/VIDEO_TS/VTS_01_0.VOB" | cut -f1)
verdict=$(awk -v e="$extra" 'BEGIN { print (e < 2e9) ? "ok" : "MISSED" }')
echo "menu for 12 videos on $(nproc) processors: $(s "$extra") s extra wall time (with" \
  "$(s "$best_with") s, without $(s "$best_without") s, best of $rounds), goal < 2 s:" \
  "$verdict; disc space $(( (space_with - space_without) / 1024 )) KiB (pages" \
  "$((pages / 1024)) KiB)"
[ "$verdict" = ok ]
