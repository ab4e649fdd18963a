#!/usr/bin/env bash
# Conversion time of mavora-cli convert (the encoders, the relays and the authoring program
# streaming through FIFOs) against what a user would otherwise run: the system encoder
# alone, the plain way, at the same rate and picture size, one video after the other:
#   ffmpeg -i IN -target pal-dvd -b:v RATE -b:a 320k -sws_flags bicubic -vf scale=720:576
#          -aspect 16:9 OUT.mpg
# Three cases, best of three, measured side by side in one run:
#   two 60-second 720p videos      goal <= 1.05x
#   one 5-minute 720p video        goal <= 1.00x
#   four 60-second 720p videos     goal <= 0.80x  (with the peak memory of the run, and
#                                  the same plain encodes two at a time beside it: what
#                                  two cores allow at best)
# A first, untimed run of each case records the encodes' inputs, rates and picture sizes,
# watches that the
# conversion writes no intermediate file and samples the memory of the run's processes.
# Then the whole job, four videos to an ISO image (mavora-cli convert --burn --iso), is
# timed against the same job done the usual way: encode each video into an MPEG file,
# author the files into a DVD folder, build the image from the folder; each with the peak
# extra disk space it used.
#   bench/conversion.sh            uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/conversion.sh
#   ROUNDS=N LENGTH=SECONDS LONG=SECONDS bench/conversion.sh
#       (default 3 rounds, 60-second videos, a 300-second long one)
#   SUBTITLES=1 bench/conversion.sh   times the two-video case with subtitle files beside
#                                     the videos (the untimed run always has one, so that
#                                     the watch for intermediate files covers that stage)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-3}
length=${LENGTH:-60}
long=${LONG:-300}
cli=$build/bin/mavora-cli
system_encoder=/usr/bin/ffmpeg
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
mb() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1048576 }'; }

# 720p videos with sound.
make_clip() { # NAME RATE SECONDS
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=$2" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$3" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/media/$1"
}
echo "making four ${length}-second and one ${long}-second 720p videos..." >&2
make_clip first.mp4 25 "$length"
make_clip second.mkv 25 "$length"
make_clip third.mp4 25 "$length"
make_clip fourth.mkv 25 "$length"
make_clip long.mp4 25 "$long"
declare -A videos=(
  [two]="first.mp4 second.mkv"
  [long]="long.mp4"
  [four]="first.mp4 second.mkv third.mp4 fourth.mkv"
)
declare -A titles=(
  [two]="two ${length}-second 720p videos"
  [long]="one $((long / 60))-minute 720p video"
  [four]="four ${length}-second 720p videos"
)
declare -A goals=([two]=1.05 [long]=1.00 [four]=0.80)
cases=(two long four)

# Subtitles: a line of two seconds every three seconds.
subtitles() {
  for ((i = 0; i < length / 3; i++)); do
    printf '%d\n00:%02d:%02d,000 --> 00:%02d:%02d,000\nSubtitle number %d\nof this benchmark\n\n' \
      $((i + 1)) $((i * 3 / 60)) $((i * 3 % 60)) $(((i * 3 + 2) / 60)) $(((i * 3 + 2) % 60)) $((i + 1))
  done >"$1"
}

paths() { for name in ${videos[$1]}; do echo "$work/media/$name"; done; }
convert() { # CASE [more options]
  local name=$1
  shift
  mapfile -t files < <(paths "$name")
  "$cli" convert --no-menu --force --output "$work/dvd-$name" "$@" -- "${files[@]}" >"$work/convert.log" 2>&1 ||
    { cat "$work/convert.log" >&2; echo "the conversion failed" >&2; exit 1; }
}

# Peak memory of a process tree: its root's own high-water mark and the largest sum of the
# resident memory of all its processes, sampled every 0.1 s until the root has gone.
sample_memory() { # ROOT_PID OUTPUT
  local root=$1 own=0 total=0 sum
  while [ -e "/proc/$root" ]; do
    own=$(awk '/^VmHWM:/ { print $2 * 1024 }' "/proc/$root/status" 2>/dev/null || echo "$own")
    sum=$(ps -eo pid=,ppid=,rss= | awk -v root="$root" '
      { parent[$1] = $2; rss[$1] = $3 }
      END {
        for (p in parent) {
          q = p
          for (depth = 0; depth < 10 && q != root && q > 1; depth++) q = parent[q]
          if (q == root) total += rss[p] * 1024
        }
        print total + 0
      }')
    ((sum > total)) && total=$sum
    sleep 0.1
  done
  echo "${own:-0} $total" >"$2"
}

# The untimed runs: a recorder stands in for the system encoder and keeps its arguments,
# while a watcher lists every regular file that appears outside the DVD folder.
cat >"$work/record-encoder" <<RECORDER
#!/bin/sh
for last; do :; done
case "\$last" in *mavora-run-*) for argument in "\$@"; do printf '%s\\0' "\$argument"; done >"\$RECORD_TO/encoder-\$\$.args" ;; esac
exec $system_encoder "\$@"
RECORDER
chmod +x "$work/record-encoder"
# The plain encoder command for a recorded encode (its input, standard, rate, picture size
# and borders, shape), into the array `arguments`.
plain_command() { # ARGS_FILE OUTPUT
  local -a recorded
  mapfile -d '' -t recorded <"$1"
  local i input="" target="" rate="" aspect="" filter="" size=""
  for ((i = 0; i + 1 < ${#recorded[@]}; i++)); do
    case ${recorded[i]} in
    -i) input=${recorded[i + 1]} ;;
    -target) target=${recorded[i + 1]} ;;
    -b:v) rate=${recorded[i + 1]} ;;
    -aspect) aspect=${recorded[i + 1]} ;;
    -vf) filter=${recorded[i + 1]} ;;
    esac
  done
  size=$(tr ',' '\n' <<<"$filter" | grep -E '^(scale|pad)=' | sed 's/:interl=1//' | paste -sd, -)
  arguments=("$system_encoder" -nostdin -y -i "$input" -target "$target" -b:v "$rate" -b:a 320k
    -sws_flags bicubic -vf "$size" -aspect "$aspect" "$2")
}
subtitles "$work/media/first.en.srt"
intermediate=
declare -A memory
for name in "${cases[@]}"; do
  mkdir -p "$work/record-$name" "$work/reference-$name"
  touch "$work/watching"
  (
    while [ -e "$work/watching" ]; do
      # The DVD folder comes later; a run folder's owner record (pid and start time) is no
      # video data.
      find "$work/tmp" "$work/home" "$work/dvd-$name" -path "$work/dvd-$name/VIDEO_TS" -prune -o \
        -type f ! -name '*.log' ! -path '*/mavora-run-*/owner' -print 2>/dev/null || true
      sleep 0.2
    done | sort -u >"$work/intermediate-$name"
  ) &
  watcher=$!
  mapfile -t files < <(paths "$name")
  RECORD_TO=$work/record-$name MAVORA_SYSTEM_FFMPEG=$work/record-encoder \
    "$cli" convert --no-menu --force --output "$work/dvd-$name" -- "${files[@]}" >"$work/convert.log" 2>&1 &
  converter=$!
  sample_memory "$converter" "$work/memory-$name" &
  sampler=$!
  wait "$converter" || { cat "$work/convert.log" >&2; echo "the conversion failed" >&2; exit 1; }
  wait "$sampler"
  memory[$name]=$(cat "$work/memory-$name")
  rm "$work/watching"
  wait "$watcher"
  if [ "$name" = two ]; then
    grep -q "Subtitles : " "$work/convert.log" && { cat "$work/convert.log" >&2; exit 1; }
    if [ -n "${SUBTITLES:-}" ]; then subtitles "$work/media/second.srt"; else rm "$work/media/first.en.srt"; fi
  fi
  intermediate+=$(
    echo
    {
    cat "$work/intermediate-$name"
      find "$work/dvd-$name" -path "$work/dvd-$name/VIDEO_TS" -prune -o -type f -print
    } | sort -u
  )
  intermediate=$(echo "$intermediate" | sed '/^$/d')

  # The reference: the plain encoder on each video, one after the other, in the order the
  # conversion started them.
  count=0
  for args in $(ls -tr "$work/record-$name"/encoder-*.args); do
    plain_command "$args" "$work/reference-$name/$(basename "$args" .args).mpg"
    printf '%q ' "${arguments[@]}" >>"$work/reference-$name.sh"
    echo ' >/dev/null 2>&1 </dev/null || exit 1' >>"$work/reference-$name.sh"
    count=$((count + 1))
  done
  expected=$(paths "$name" | wc -l)
  [ "$count" -eq "$expected" ] || { echo "expected $expected encoder runs, saw $count" >&2; exit 1; }
done
# What two cores allow at best: the same plain encodes of the four videos, two at a time
# (printed beside the four-video figure, not its reference).
awk '{ sub(/ \|\| exit 1$/, "") } NR % 2 { printf "%s &\n", $0; next } { print; print "wait" }
  END { if (NR % 2) print "wait" }' "$work/reference-four.sh" >"$work/reference-four-paired.sh"

declare -A ours_best theirs_best
for ((round = 0; round < rounds; round++)); do
  for name in "${cases[@]}"; do
    start=$(now)
    convert "$name"
    ours=$(($(now) - start))
    start=$(now)
    sh "$work/reference-$name.sh" || { echo "the encoder alone failed" >&2; exit 1; }
    theirs=$(($(now) - start))
    if ((${ours_best[$name]:-0} == 0 || ours < ours_best[$name])); then ours_best[$name]=$ours; fi
    if ((${theirs_best[$name]:-0} == 0 || theirs < theirs_best[$name])); then theirs_best[$name]=$theirs; fi
    echo "round $((round + 1)), ${titles[$name]}: mavora-cli convert $(s "$ours") s," \
      "encoder alone $(s "$theirs") s" >&2
  done
  start=$(now)
  sh "$work/reference-four-paired.sh"
  paired=$(($(now) - start))
  if ((${paired_best:-0} == 0 || paired < paired_best)); then paired_best=$paired; fi
done

files="no intermediate file"
status=0
if [ -n "$intermediate" ]; then
  files="INTERMEDIATE FILES: $(echo "$intermediate" | tr '\n' ' ')"
  status=1
fi
for name in "${cases[@]}"; do
  goal=${goals[$name]}
  ratio=$(awk -v a="${ours_best[$name]}" -v b="${theirs_best[$name]}" 'BEGIN { printf "%.3f", a / b }')
  verdict=$(awk -v r="$ratio" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "missed" }')
  [ -z "$intermediate" ] || verdict=missed
  read -r own total <<<"${memory[$name]}"
  extra=
  [ "$name" = four ] && extra="; peak memory $(mb "$own") MB in mavora-cli (the ahead buffer lives there), $(mb "$total") MB in all the run's processes together; the plain encodes run two at a time by hand took $(s "$paired_best") s ($(awk -v a="$paired_best" -v b="${theirs_best[$name]}" 'BEGIN { printf "%.3f", a / b }')x of one after the other)"
  subtitled=
  [ "$name" = two ] && subtitled=${SUBTITLES:+ with subtitles}
  echo "conversion time: $(s "${ours_best[$name]}") s for ${titles[$name]}$subtitled with mavora-cli convert" \
    "vs $(s "${theirs_best[$name]}") s with $system_encoder -target alone (the plain way, same rates and" \
    "picture sizes) writing files one after the other (best of $rounds); $files$extra; goal <= ${goal}x; ratio ${ratio}x ($verdict)"
done

# The whole job, four videos to an image, against the usual way. Disk use is sampled every
# 0.2 s in the job's own folder (what the job writes, inputs not counted).
disk_peak() { # FOLDER OUTPUT: until the folder is gone
  local peak=0 used
  while [ -d "$1" ]; do
    used=$(du -sb "$1" 2>/dev/null | cut -f1 || echo 0)
    ((${used:-0} > peak)) && peak=$used
    sleep 0.2
  done
  echo "$peak" >"$2"
}
usual_way() { # FOLDER
  local folder=$1 i=0 vobs=
  for args in $(ls -tr "$work/record-four"/encoder-*.args); do
    i=$((i + 1))
    # The plain encoder, into an MPEG file.
    plain_command "$args" "$folder/video$i.mpg"
    "${arguments[@]}" >/dev/null 2>&1 </dev/null || return 1
    vobs+="<vob file=\"$folder/video$i.mpg\" />"
  done
  echo "<dvdauthor><vmgm /><titleset><titles><pgc>$vobs</pgc></titles></titleset></dvdauthor>" \
    >"$folder/project.xml"
  VIDEO_FORMAT=PAL dvdauthor -o "$folder/dvd" -x "$folder/project.xml" >/dev/null 2>&1 || return 1
  genisoimage -quiet -dvd-video -V DVD -o "$folder/image.iso" "$folder/dvd" >/dev/null 2>&1
}
streaming_best=0 usual_best=0 streaming_disk=0 usual_disk=0
for ((round = 0; round < 2; round++)); do
  mkdir -p "$work/job"
  disk_peak "$work/job" "$work/disk-ours" &
  sampler=$!
  start=$(now)
  convert four --burn --iso "$work/job/image.iso"
  ours=$(($(now) - start))
  [ -s "$work/job/image.iso" ] || { echo "no image was made" >&2; exit 1; }
  # The DVD folder of the streaming run lies beside the job folder: count it too.
  sleep 0.3
  folder_bytes=$(du -sb "$work/dvd-four" 2>/dev/null | cut -f1 || echo 0)
  rm -rf "$work/job" "$work/dvd-four"
  wait "$sampler"
  disk=$(($(cat "$work/disk-ours") + folder_bytes))

  mkdir -p "$work/usual"
  disk_peak "$work/usual" "$work/disk-usual" &
  sampler=$!
  start=$(now)
  usual_way "$work/usual" || { echo "the usual way failed" >&2; exit 1; }
  theirs=$(($(now) - start))
  sleep 0.3
  rm -rf "$work/usual"
  wait "$sampler"
  if ((streaming_best == 0 || ours < streaming_best)); then streaming_best=$ours; fi
  if ((usual_best == 0 || theirs < usual_best)); then usual_best=$theirs; fi
  ((disk > streaming_disk)) && streaming_disk=$disk
  usual=$(cat "$work/disk-usual")
  ((usual > usual_disk)) && usual_disk=$usual
  echo "round $((round + 1)), four videos to an image: mavora-cli $(s "$ours") s, usual way $(s "$theirs") s" >&2
done
ratio=$(awk -v a="$streaming_best" -v b="$usual_best" 'BEGIN { printf "%.3f", a / b }')
echo "whole job, four ${length}-second 720p videos to an ISO image: $(s "$streaming_best") s and" \
  "$(mb "$streaming_disk") MB of extra disk space at most with mavora-cli convert --burn --iso (streaming)" \
  "vs $(s "$usual_best") s and $(mb "$usual_disk") MB encoding each video into an MPEG file," \
  "authoring the files with dvdauthor, then building the image with genisoimage (best of 2);" \
  "ratio ${ratio}x"
exit "$status"
