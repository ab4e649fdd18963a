#!/usr/bin/env bash
# Picture quality and processor time of the encoder, per quality and per bit rate, beside
# the system encoder run the plain way a user would:
#   ffmpeg -i IN -target pal-dvd -b:v RATE -b:a 320k -sws_flags bicubic -vf SCALE -aspect A OUT
# Sources (made here with ffmpeg -f lavfi): clean graphics, fine detail, motion with grain,
# 576i fields, a phone clip turned by its rotation tag, a dark low-contrast scene with
# grain (PAL) and a film-like 23.976 source (NTSC). Bit rates: the ones the conversion fits
# to a run of a short disc (its cap), two hours and three hours on a DVD-5, taken from the
# program's own rate fitting (bench/helpers/encoder_command). Each quality runs the
# encoder command the conversion would run (the tools folder's ffmpeg), writing an MPEG
# file; its picture (cropped out of its borders) is compared with the source brought to
# the same display size and the disc's frame rate (PSNR of luma and chroma, SSIM), and its
# processor time (user + system, the encoder's children included) is taken rather than
# the wall clock, which other users of the machine disturb.
# Goals, on the sums over the sources at each rate:
#   - at the cap, the default quality (high) costs at most 1.05x the plain encoder's time;
#   - every quality's picture is at least the plain encoder's (PSNR -0.05 dB, SSIM -0.0005);
#   - high >= standard >= low in PSNR and SSIM, and the reverse in processor time (5 %
#     slack; qualities that run the same encoder commands count as equal in time);
#   - where a quality spends more time than low, it buys a measurable gain over low: at
#     least 0.05 dB with SSIM up (the effort High takes where it gains, docs/speed.md).
#   bench/quality.sh               uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/quality.sh
#   LENGTH=SECONDS bench/quality.sh   (default 3-second sources)
#   FULL=1 bench/quality.sh           30-second sources (a longer, steadier round)
#   SOURCES="motion dark" RATES="7200" bench/quality.sh   a part of the table (RATES are
#                                     run lengths in seconds, 0 for a short disc)
#   TRY="-mbd rd|-trellis 1" bench/quality.sh   also rows of low's command with these
#                                     encoder options added (a '|' between the sets)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
length=${LENGTH:-3}
[ -n "${FULL:-}" ] && length=30
helper=$build/bench/helpers/encoder_command
tools=$build/libexec/mavora
system_encoder=/usr/bin/ffmpeg
if [ ! -x "$helper" ] || [ ! -x "$tools/ffmpeg" ]; then
  "$top/scripts/build" release "$build" >&2
fi
all_sources=(graphics detail motion interlaced phone dark film)
read -r -a sources <<<"${SOURCES:-${all_sources[*]}}"
read -r -a run_lengths <<<"${RATES:-0 7200 10800}"
qualities=(high standard low)
IFS='|' read -r -a tries <<<"${TRY:-}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$work/media"

lavfi() { # NAME FILTERGRAPH [OUTPUT OPTIONS...]
  local name=$1 graph=$2
  shift 2
  ffmpeg -nostdin -v error -y -f lavfi -i "$graph" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t "$length" -pix_fmt yuv420p "$@" "$work/media/$name"
}
declare -A file standard
make_source() {
  case $1 in
  graphics) lavfi graphics.mkv "testsrc2=size=1280x720:rate=25" -c:v ffv1 -c:a flac ;;
  detail) lavfi detail.mkv "mandelbrot=size=1280x720:rate=25:end_scale=0.01" -c:v ffv1 -c:a flac ;;
  motion)
    lavfi motion.mkv "testsrc2=size=1280x720:rate=25,rotate=a=0.3+t*0.4:c=black,noise=alls=10:allf=t+u" \
      -c:v ffv1 -c:a flac ;;
  interlaced)
    lavfi interlaced.mkv \
      "testsrc2=size=720x576:rate=50,noise=alls=6:allf=t+u,tinterlace=interleave_top,setfield=tff" \
      -c:v ffv1 -c:a flac ;;
  phone)
    lavfi stored.mp4 "testsrc2=size=1280x720:rate=25,noise=alls=6:allf=t+u" -c:v libx264 -qp 0 \
      -preset ultrafast -pix_fmt yuv420p -c:a aac
    ffmpeg -nostdin -v error -y -i "$work/media/stored.mp4" -c copy -metadata:s:v:0 rotate=90 \
      "$work/media/phone.mp4" ;;
  dark) # a dim, low-contrast scene, slowly moving, with grain: where banding and blocks show
    lavfi dark.mkv "mandelbrot=size=1280x720:rate=25:end_scale=0.02,eq=contrast=0.3:brightness=-0.25,noise=alls=3:allf=t" \
      -c:v ffv1 -c:a flac ;;
  film) # 23.976 pictures with a moving camera and grain
    lavfi film.mkv "mandelbrot=size=1280x720:rate=24000/1001:end_scale=0.05:inner=mincol,noise=alls=8:allf=t+u" \
      -c:v ffv1 -c:a flac ;;
  *) echo "unknown source $1" >&2; exit 2 ;;
  esac
}
echo "making ${#sources[@]} ${length}-second sources..." >&2
for name in "${sources[@]}"; do
  make_source "$name"
  file[$name]=$(ls "$work/media/$name".*)
  standard[$name]=pal
  [ "$name" = film ] && standard[$name]=ntsc
done

# The system encoder behind the tools folder's ffmpeg, recording its arguments.
cat >"$work/record-encoder" <<RECORDER
#!/bin/sh
for argument in "\$@"; do printf '%s\\0' "\$argument"; done >"$work/last-encode.args"
exec $system_encoder "\$@"
RECORDER
chmod +x "$work/record-encoder"

# The value after OPTION in the last recorded encode.
recorded() {
  local option=$1 take=0 argument
  while IFS= read -r -d '' argument; do
    if ((take)); then printf '%s' "$argument"; return; fi
    [ "$argument" = "$option" ] && take=1
  done <"$work/last-encode.args"
}

# Runs a command, adding its processor time (user + system, children included) in
# milliseconds to the variable named cpu.
timed() {
  local TIMEFORMAT='%3U %3S'
  { time "$@" >"$work/encode.log" 2>&1 || { cat "$work/encode.log" >&2; echo "failed: $*" >&2; exit 1; }; } 2>"$work/time"
  cpu=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time")
}

# measure STREAM SOURCE SCALE PAD ASPECT FIELDS FRAME_HEIGHT RATE -> "psnr ssim"
# The disc's active picture (cropped out of its borders) and the source as players show it,
# at the disc's frame rate, are both brought to the display size of that picture;
# interlaced pictures are scaled field by field and only across, so their fields stay apart.
measure() {
  local disc=$1 source=$2 scale=$3 pad=$4 aspect=$5 fields=$6 frame_height=$7 rate=$8
  local w h x=0 y=0 display_width interl=""
  IFS=: read -r w h <<<"${scale#scale=}"
  h=${h%%:*}
  [ -z "$pad" ] || IFS=: read -r _ _ x y _ <<<"${pad#pad=}"
  local numerator=${aspect%:*} denominator=${aspect#*:}
  display_width=$((w * numerator * frame_height / (720 * denominator) / 2 * 2))
  [ "$fields" = interlaced ] && interl=":interl=1"
  local graph="[0:v]crop=$w:$h:$x:$y,scale=$display_width:$h$interl:flags=bicubic,setsar=1,setpts=PTS-STARTPTS[disc];"
  graph+="[1:v]fps=$rate,scale=$display_width:$h$interl:flags=lanczos,setsar=1,setpts=PTS-STARTPTS[reference];"
  graph+="[disc]split[d1][d2];[reference]split[r1][r2];"
  graph+="[d1][r1]psnr=stats_file=$work/psnr.log;[d2][r2]ssim=stats_file=$work/ssim.log"
  ffmpeg -nostdin -v error -i "$disc" -i "$source" -filter_complex "$graph" -f null - >&2
  local psnr ssim
  psnr=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {
      split($i, a, ":"); v = (a[2] == "inf") ? 99 : a[2]; s += v; n++ } }
      END { printf "%.2f\n", s / n }' "$work/psnr.log")
  ssim=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { split($i, a, ":"); s += a[2]; n++ } }
      END { printf "%.4f\n", s / n }' "$work/ssim.log")
  echo "$psnr $ssim"
}

# The encoder command of the conversion for SOURCE at QUALITY for a run of SECONDS,
# into the array `command`.
program_command() { # SOURCE QUALITY SECONDS
  mapfile -t command < <("$helper" "$tools" "$3" "$2" "${standard[$1]}" "${file[$1]}" "$work/out.mpg")
  ((${#command[@]} > 2)) || { echo "no encoder command for $1" >&2; exit 1; }
}

# Results: psnr, ssim and cpu by "rate row" and "source rate row".
declare -A psnr_of ssim_of cpu_of
declare -A rate_text
# The encoder commands of each rate and row over all sources: rows that ran the same
# commands are the same encode, and their times differ by noise only.
declare -A commands
rows=(plain "${qualities[@]}")
for t in "${tries[@]}"; do rows+=("low $t"); done
for seconds in "${run_lengths[@]}"; do
  rate=$("$helper" --rate "$seconds")
  rate_text[$seconds]=$rate
  for name in "${sources[@]}"; do
    for row in "${qualities[@]}" "${tries[@]/#/low }"; do
      [ -n "$row" ] || continue
      program_command "$name" "${row%% *}" "$seconds"
      if [ "$row" != "${row%% *}" ]; then # a tried set: low's command and the options
        read -r -a extra <<<"${row#* }"
        command=("${command[@]:0:${#command[@]}-1}" "${extra[@]}" "${command[-1]}")
      fi
      rm -f "$work/out.mpg"
      commands["$seconds $row"]+="${command[*]:1:${#command[@]}-2}|"
      MAVORA_SYSTEM_FFMPEG=$work/record-encoder timed "${command[@]}"
      filter=$(recorded -vf)
      scale=$(tr ',' '\n' <<<"$filter" | grep '^scale=' || true)
      pad=$(tr ',' '\n' <<<"$filter" | grep '^pad=' || true)
      aspect=$(recorded -aspect)
      fields=progressive
      grep -q 'setfield=' <<<"$filter" && fields=interlaced
      height=576 disc_rate=25
      [ "${standard[$name]}" = ntsc ] && height=480 disc_rate=30000/1001
      read -r psnr ssim < <(measure "$work/out.mpg" "${file[$name]}" "$scale" "$pad" "$aspect" \
        "$fields" "$height" "$disc_rate")
      psnr_of["$name $seconds $row"]=$psnr ssim_of["$name $seconds $row"]=$ssim cpu_of["$name $seconds $row"]=$cpu
      echo "$name at $rate, $row: PSNR $psnr dB, SSIM $ssim, $cpu ms" >&2
    done
    # The plain encoder: the same picture size and borders, nothing else of ours.
    plain_filter="${scale%%:interl=1}${pad:+,$pad}"
    rm -f "$work/out.mpg"
    timed "$system_encoder" -nostdin -y -i "${file[$name]}" -target "${standard[$name]}-dvd" \
      -b:v "$rate" -b:a 320k -sws_flags bicubic -vf "$plain_filter" -aspect "$aspect" "$work/out.mpg"
    read -r psnr ssim < <(measure "$work/out.mpg" "${file[$name]}" "$scale" "$pad" "$aspect" \
      "$fields" "$height" "$disc_rate")
    psnr_of["$name $seconds plain"]=$psnr ssim_of["$name $seconds plain"]=$ssim cpu_of["$name $seconds plain"]=$cpu
    echo "$name at $rate, plain encoder: PSNR $psnr dB, SSIM $ssim, $cpu ms" >&2
  done
done

# The table: one line per source, rate and row, then the sums per rate.
sum() { # KEY-SUFFIX ARRAY -> mean over the sources (psnr, ssim) or total (cpu)
  local suffix=$1 kind=$2 total=0 name
  for name in "${sources[@]}"; do
    case $kind in
    psnr) total=$(awk -v a="$total" -v b="${psnr_of["$name $suffix"]}" 'BEGIN { print a + b }') ;;
    ssim) total=$(awk -v a="$total" -v b="${ssim_of["$name $suffix"]}" 'BEGIN { print a + b }') ;;
    cpu) total=$((total + ${cpu_of["$name $suffix"]})) ;;
    esac
  done
  case $kind in
  cpu) echo "$total" ;;
  *) awk -v t="$total" -v n="${#sources[@]}" 'BEGIN { printf "%.4f\n", t / n }' ;;
  esac
}
echo "picture quality table (${length}-second sources; PSNR in dB, processor time in s):"
printf '%-11s %-7s %-34s %7s %7s %7s %7s\n' source rate row PSNR SSIM time "x plain"
for seconds in "${run_lengths[@]}"; do
  for name in "${sources[@]}"; do
    for row in "${rows[@]}"; do
      key="$name $seconds $row"
      printf '%-11s %-7s %-34s %7s %7s %7.2f %7.2f\n' "$name" "${rate_text[$seconds]}" "$row" \
        "${psnr_of[$key]}" "${ssim_of[$key]}" \
        "$(awk -v c="${cpu_of[$key]}" 'BEGIN { print c / 1000 }')" \
        "$(awk -v c="${cpu_of[$key]}" -v p="${cpu_of["$name $seconds plain"]}" 'BEGIN { print c / p }')"
    done
  done
done

# verdict runs in a command substitution: a missed goal leaves a mark in a file.
verdict() { # CONDITION-PROGRAM (awk, exit 0 when met)
  if awk "BEGIN { exit !($1) }"; then echo met; else touch "$work/missed"; echo missed; fi
}
for seconds in "${run_lengths[@]}"; do
  rate=${rate_text[$seconds]}
  declare -A mean_psnr=() mean_ssim=() time_of=()
  for row in "${rows[@]}"; do
    mean_psnr[$row]=$(sum "$seconds $row" psnr)
    mean_ssim[$row]=$(sum "$seconds $row" ssim)
    time_of[$row]=$(sum "$seconds $row" cpu)
    run="$seconds s of video on a DVD-5"
    [ "$seconds" = 0 ] && run="a short disc"
    echo "at $rate ($run), $row: mean PSNR ${mean_psnr[$row]} dB" \
      "($(awk -v a="${mean_psnr[$row]}" -v b="${mean_psnr[plain]}" 'BEGIN { printf "%+.2f", a - b }') against plain)," \
      "mean SSIM ${mean_ssim[$row]}, processor time $(awk -v c="${time_of[$row]}" 'BEGIN { printf "%.1f", c / 1000 }') s" \
      "($(awk -v a="${time_of[$row]}" -v b="${time_of[plain]}" 'BEGIN { printf "%.2f", a / b }')x plain)"
  done
  if [ "$seconds" = 0 ] || [ "$rate" = "$("$helper" --rate 0)" ]; then
    echo "at the cap $rate, high's processor time against the plain encoder:" \
      "$(awk -v a="${time_of[high]}" -v b="${time_of[plain]}" 'BEGIN { printf "%.2f", a / b }')x; goal <= 1.05x" \
      "($(verdict "${time_of[high]} <= 1.05 * ${time_of[plain]}"))"
  fi
  for quality in "${qualities[@]}"; do
    echo "at $rate, $quality against the plain encoder: PSNR ${mean_psnr[$quality]} vs ${mean_psnr[plain]}," \
      "SSIM ${mean_ssim[$quality]} vs ${mean_ssim[plain]}; goal >= plain" \
      "($(verdict "${mean_psnr[$quality]} >= ${mean_psnr[plain]} - 0.05 && ${mean_ssim[$quality]} >= ${mean_ssim[plain]} - 0.0005"))"
  done
  # Time order, where two qualities run different commands.
  time_order="1"
  [ "${commands["$seconds high"]}" = "${commands["$seconds standard"]}" ] ||
    time_order+=" && ${time_of[high]} >= 0.95 * ${time_of[standard]}"
  [ "${commands["$seconds standard"]}" = "${commands["$seconds low"]}" ] ||
    time_order+=" && ${time_of[standard]} >= 0.95 * ${time_of[low]}"
  echo "at $rate, order of the qualities: PSNR high ${mean_psnr[high]} >= standard ${mean_psnr[standard]}" \
    ">= low ${mean_psnr[low]}, time high ${time_of[high]} ms >= standard ${time_of[standard]} ms >= low ${time_of[low]} ms" \
    "($(verdict "${mean_psnr[high]} >= ${mean_psnr[standard]} - 0.02 && ${mean_psnr[standard]} >= ${mean_psnr[low]} - 0.02 && ${mean_ssim[high]} >= ${mean_ssim[standard]} - 0.0003 && ${mean_ssim[standard]} >= ${mean_ssim[low]} - 0.0003 && $time_order"))"
  for quality in high standard; do
    # Effort must show: a quality that costs clearly more than low buys a measurable gain.
    if [ "${commands["$seconds $quality"]}" = "${commands["$seconds low"]}" ]; then
      echo "at $rate, $quality runs the same encoder commands as low"
    elif awk "BEGIN { exit !(${time_of[$quality]} > 1.08 * ${time_of[low]}) }"; then
      echo "at $rate, $quality spends $(awk -v a="${time_of[$quality]}" -v b="${time_of[low]}" 'BEGIN { printf "%.2f", a / b }')x low's time" \
        "for $(awk -v a="${mean_psnr[$quality]}" -v b="${mean_psnr[low]}" 'BEGIN { printf "%+.2f", a - b }') dB;" \
        "goal >= +0.05 dB and SSIM up ($(verdict "${mean_psnr[$quality]} >= ${mean_psnr[low]} + 0.05 && ${mean_ssim[$quality]} > ${mean_ssim[low]}"))"
    fi
  done
done
[ ! -e "$work/missed" ]
