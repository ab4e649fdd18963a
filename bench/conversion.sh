#!/usr/bin/env bash
# Conversion time of mavora-cli convert (the encoders, the relays and the authoring program
# streaming through FIFOs) against what a user would otherwise run: the system encoder
# alone, the plain way, one video after the other,
#   ffmpeg -i IN -target pal-dvd -b:v 7900k -b:a 320k -vf scale=720:576 -aspect 16:9 OUT.mpg
# and the same plain encodes all started at once by hand (what the processors allow without
# cutting a video). Three cases, best of three, measured side by side in one run:
#   one 5-minute 720p video
#   four 1-minute 720p videos
#   twelve 10-second 720p videos
# Goals with 8 processors or more: the 5-minute video in at most 0.30x the plain encoder's
# time, the four videos in at most 1.10x the plain encodes all at once, the twelve in at most
# 0.25x the plain encodes one after the other. With fewer: no worse than the goals of one
# encode at a time (the video 1.05x, the four 0.85x of one after the other). The processors
# are those the run may use (nproc: run it under `taskset -c 0,1` for two).
# A first, untimed run of each case watches that the conversion writes no intermediate file
# and samples the memory of the run's processes: its peak (shared pages counted once) is held
# against the ahead buffer's bound (512 MB) plus a piece's worth (20 s at the 8 Mbit/s peak)
# per encoder at once. The machine's load average is printed with each case: the
# machine may be shared.
# Then, with JOB=1, the whole job, four videos to an ISO image (mavora-cli convert --burn
# --iso), is timed against the same job done the usual way: encode each video into an MPEG
# file, author the files into a DVD folder, build the image from the folder; each with the
# peak extra disk space it used.
#   bench/conversion.sh            uses build/ (a release build, made when missing)
#   taskset -c 0,1 bench/conversion.sh   the same on two processors
#   MAVORA_BUILD_DIR=DIR bench/conversion.sh
#   ROUNDS=N CASES="long four twelve" bench/conversion.sh
#   PIECE=SECONDS bench/conversion.sh   pieces of this length (for measuring the default)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
rounds=${ROUNDS:-3}
read -r -a cases <<<"${CASES:-long four twelve}"
cli=$build/bin/mavora-cli
system_encoder=/usr/bin/ffmpeg
if [ ! -x "$cli" ]; then
  "$top/scripts/build" release "$build" >&2
fi
[ -n "${PIECE:-}" ] && export MAVORA_PIECE_SECONDS=$PIECE
processors=$(nproc)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/tmp" "$work/media"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export TMPDIR=$work/tmp

now() { date +%s%N; }
s() { awk -v n="$1" 'BEGIN { printf "%.2f", n / 1e9 }'; }
mb() { awk -v n="$1" 'BEGIN { printf "%.0f", n / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
load() { cut -d' ' -f1 /proc/loadavg; }

# 720p videos with sound and moving pictures.
make_clip() { # NAME SECONDS
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$2" \
    -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/media/$1"
}
declare -A videos titles
for name in "${cases[@]}"; do
  case $name in
  long)
    make_clip long.mp4 300
    videos[long]="long.mp4" titles[long]="one 5-minute 720p video" ;;
  four)
    for i in 1 2 3 4; do make_clip "minute$i.mp4" 60; videos[four]+="minute$i.mp4 "; done
    titles[four]="four 1-minute 720p videos" ;;
  twelve)
    for i in $(seq 1 12); do make_clip "short$i.mkv" 10; videos[twelve]+="short$i.mkv "; done
    titles[twelve]="twelve 10-second 720p videos" ;;
  *) echo "unknown case $name" >&2; exit 2 ;;
  esac
done

paths() { for name in ${videos[$1]}; do echo "$work/media/$name"; done; }
convert() { # CASE [more options]
  local name=$1
  shift
  mapfile -t files < <(paths "$name")
  "$cli" convert --no-menu --force --output "$work/dvd-$name" "$@" -- "${files[@]}" >"$work/convert.log" 2>&1 ||
    { cat "$work/convert.log" >&2; echo "the conversion failed" >&2; exit 1; }
}
plain() { # INPUT OUTPUT
  "$system_encoder" -nostdin -y -i "$1" -target pal-dvd -b:v 7900k -b:a 320k -vf scale=720:576 \
    -aspect 16:9 "$2" >/dev/null 2>&1 </dev/null
}
one_after_the_other() { # CASE
  local i=0
  for input in $(paths "$1"); do
    i=$((i + 1))
    plain "$input" "$work/plain-$i.mpg" || { echo "the encoder alone failed" >&2; exit 1; }
  done
  rm -f "$work"/plain-*.mpg
}
all_at_once() { # CASE
  local i=0 pids=()
  for input in $(paths "$1"); do
    i=$((i + 1))
    plain "$input" "$work/plain-$i.mpg" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || { echo "the encoder alone failed" >&2; exit 1; }; done
  rm -f "$work"/plain-*.mpg
}

# Peak memory of a process tree, sampled every 0.1 s until the root has gone: its root's own
# high-water mark; the largest sum over all its processes of their proportional memory (a
# page shared by several processes, as the encoder's libraries are, counted once in all:
# what the run takes from the machine) and of their resident memory (each process counting
# its shared pages in full); and the most system encoders that ran at once.
sample_memory() { # ROOT_PID OUTPUT
  local root=$1 own=0 proportional=0 resident=0 encoders=0 sums high
  while [ -e "/proc/$root" ]; do
    # A process that has ended but is not yet reaped has no memory figures left.
    high=$(awk '/^VmHWM:/ { print $2 * 1024 }' "/proc/$root/status" 2>/dev/null || true)
    [ -n "$high" ] && own=$high
    sums=$(ps -eo pid=,ppid=,pss=,rss=,args= | awk -v root="$root" -v encoder="$system_encoder" '
      { parent[$1] = $2; pss[$1] = $3; rss[$1] = $4; isEncoder[$1] = ($5 == encoder) }
      END {
        for (p in parent) {
          q = p
          for (depth = 0; depth < 10 && q != root && q > 1; depth++) q = parent[q]
          if (q == root) { proportional += pss[p] * 1024; resident += rss[p] * 1024; encoders += isEncoder[p] }
        }
        print proportional + 0, resident + 0, encoders + 0
      }')
    read -r -a now_sums <<<"$sums"
    ((now_sums[0] > proportional)) && proportional=${now_sums[0]}
    ((now_sums[1] > resident)) && resident=${now_sums[1]}
    ((now_sums[2] > encoders)) && encoders=${now_sums[2]}
    sleep 0.1
  done
  echo "${own:-0} $proportional $resident $encoders" >"$2"
}

intermediate=
declare -A memory pieces
for name in "${cases[@]}"; do
  touch "$work/watching"
  (
    while [ -e "$work/watching" ]; do
      # The DVD folder comes later; a run folder's owner record (pid and start time) and the
      # titles' subpicture palette for the authoring program (16 colours, which it reads
      # once per title, so no pipe serves) are no video data.
      find "$work/tmp" "$work/home" "$work/dvd-$name" -path "$work/dvd-$name/VIDEO_TS" -prune -o \
        -type f ! -name '*.log' ! -path '*/mavora-run-*/owner' \
        ! -path '*/mavora-run-*/subpictures.rgb' -print 2>/dev/null || true
      sleep 0.2
    done | sort -u >"$work/intermediate-$name"
  ) &
  watcher=$!
  mapfile -t files < <(paths "$name")
  # --verbose: the encoders say how they cut the videos.
  "$cli" convert --verbose --no-menu --force --output "$work/dvd-$name" -- "${files[@]}" >"$work/convert.log" 2>&1 &
  converter=$!
  sample_memory "$converter" "$work/memory-$name" &
  sampler=$!
  wait "$converter" || { cat "$work/convert.log" >&2; echo "the conversion failed" >&2; exit 1; }
  wait "$sampler"
  memory[$name]=$(cat "$work/memory-$name")
  rm "$work/watching"
  wait "$watcher"
  # How the encoders cut the videos, as they said it.
  pieces[$name]=$(grep -o 'encoded in [0-9]* pieces, [0-9]* at once' "$work/convert.log" | sort | uniq -c |
    awk '{ $1 = $1 " video(s)"; print }' | paste -sd';' - || true)
  [ -n "${pieces[$name]}" ] || pieces[$name]="no video cut"
  intermediate+=$(
    echo
    {
      cat "$work/intermediate-$name"
      find "$work/dvd-$name" -path "$work/dvd-$name/VIDEO_TS" -prune -o -type f -print
    } | sort -u
  )
  intermediate=$(echo "$intermediate" | sed '/^$/d')
done

declare -A ours_best after_best once_best loads
for ((round = 0; round < rounds; round++)); do
  for name in "${cases[@]}"; do
    loads[$name]+="$(load) "
    start=$(now)
    convert "$name"
    ours=$(($(now) - start))
    start=$(now)
    one_after_the_other "$name"
    after=$(($(now) - start))
    start=$(now)
    all_at_once "$name"
    once=$(($(now) - start))
    ((${ours_best[$name]:-0} == 0 || ours < ours_best[$name])) && ours_best[$name]=$ours
    ((${after_best[$name]:-0} == 0 || after < after_best[$name])) && after_best[$name]=$after
    ((${once_best[$name]:-0} == 0 || once < once_best[$name])) && once_best[$name]=$once
    echo "round $((round + 1)), ${titles[$name]}: mavora-cli convert $(s "$ours") s," \
      "plain encoder one after the other $(s "$after") s, all at once $(s "$once") s" >&2
  done
done

leftovers="no intermediate file"
status=0
if [ -n "$intermediate" ]; then
  leftovers="INTERMEDIATE FILES: $(echo "$intermediate" | tr '\n' ' ')"
  status=1
fi
for name in "${cases[@]}"; do
  against=after
  if ((processors >= 8)); then
    case $name in long) goal=0.30 ;; four) goal=1.10 against=once ;; twelve) goal=0.25 ;; esac
  else
    case $name in long) goal=1.05 ;; four) goal=0.85 ;; twelve) goal=0.85 ;; esac
  fi
  reference=${after_best[$name]}
  [ "$against" = once ] && reference=${once_best[$name]}
  r=$(ratio "${ours_best[$name]}" "$reference")
  verdict=$(awk -v r="$r" -v g="$goal" 'BEGIN { print (r <= g) ? "met" : "missed" }')
  [ -z "$intermediate" ] || verdict=missed
  read -r own proportional resident encoders <<<"${memory[$name]}"
  # What may wait in memory: the ahead buffer's bound and a piece (20 s at 8 Mbit/s) per
  # system encoder at once.
  bound=$(((512 + 20 * encoders) * 1048576))
  held=$( ((proportional <= bound)) && echo held || echo "not held")
  echo "$processors processors, ${titles[$name]}: $(s "${ours_best[$name]}") s with mavora-cli convert" \
    "(${pieces[$name]}) vs $(s "${after_best[$name]}") s with the plain encoder one after the other" \
    "($(ratio "${ours_best[$name]}" "${after_best[$name]}")x) and $(s "${once_best[$name]}") s with the" \
    "plain encodes all at once ($(ratio "${ours_best[$name]}" "${once_best[$name]}")x), best of $rounds;" \
    "goal <= ${goal}x of the plain encodes $([ "$against" = once ] && echo "all at once" || echo "one after the other"):" \
    "${r}x ($verdict); peak memory $(mb "$own") MB in mavora-cli, $(mb "$proportional") MB in all the" \
    "run's processes together (shared pages counted once; $(mb "$resident") MB counting them in each)," \
    "bound 512 MB + 20 MB for each of $encoders encoders at once = $(mb "$bound") MB: $held;" \
    "$leftovers; load average at the rounds' starts: ${loads[$name]% }"
done

[ "${JOB:-}" = 1 ] || exit "$status"

# The whole job, four videos to an image, against the usual way. Disk use is sampled every
# 0.2 s in the job's own folder (what the job writes, inputs not counted).
[ -n "${videos[four]:-}" ] || { echo "JOB=1 needs the case four" >&2; exit 2; }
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
  for input in $(paths four); do
    i=$((i + 1))
    plain "$input" "$folder/video$i.mpg" || return 1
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
echo "$processors processors, whole job, four 1-minute 720p videos to an ISO image:" \
  "$(s "$streaming_best") s and $(mb "$streaming_disk") MB of extra disk space at most with" \
  "mavora-cli convert --burn --iso (streaming) vs $(s "$usual_best") s and $(mb "$usual_disk") MB" \
  "encoding each video into an MPEG file, authoring the files with dvdauthor, then building the" \
  "image with genisoimage (best of 2); ratio $(ratio "$streaming_best" "$usual_best")x"
exit "$status"
