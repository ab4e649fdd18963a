#!/usr/bin/env bash
# Picture quality of the disc: mavora-cli convert makes a PAL disc of each of five sources
# (clean graphics, fine detail, motion with grain, 576i fields, a phone clip turned by its
# rotation tag) at
# each quality, and the disc's picture is compared with the source scaled to the disc's
# display size (SSIM and PSNR, luma and chroma). Beside it, the system encoder alone with
# plain -target pal-dvd at the same bit rate and the same picture size. Goals: the disc
# at every quality at least as good as the plain encoder, its first frame no more than
# 1 dB below its average, and the processor time order high > standard > low.
#   bench/quality.sh               uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/quality.sh
#   LENGTH=SECONDS bench/quality.sh   (default 4-second sources)
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
length=${LENGTH:-4}
cli=$build/bin/mavora-cli
system_encoder=/usr/bin/ffmpeg
if [ ! -x "$cli" ]; then
  "$top/scripts/build" release "$build" >&2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
mkdir -p "$work/home" "$work/tmp" "$work/media"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/config XDG_STATE_HOME=$work/home/state
export TMPDIR=$work/tmp

lavfi() { # NAME FILTERGRAPH [OUTPUT OPTIONS...]
  local name=$1 graph=$2
  shift 2
  ffmpeg -nostdin -v error -y -f lavfi -i "$graph" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t "$length" "$@" "$work/media/$name"
}
echo "making five ${length}-second sources..." >&2
lavfi graphics.mkv "testsrc2=size=1280x720:rate=25" -c:v ffv1 -c:a flac
lavfi detail.mkv "mandelbrot=size=1280x720:rate=25:end_scale=0.01" -c:v ffv1 -c:a flac
lavfi motion.mkv "testsrc2=size=1280x720:rate=25,rotate=a=0.3+t*0.4:c=black,noise=alls=10:allf=t+u" \
  -c:v ffv1 -c:a flac
lavfi interlaced.mkv "testsrc2=size=720x576:rate=50,noise=alls=6:allf=t+u,tinterlace=interleave_top,setfield=tff" \
  -c:v ffv1 -c:a flac
lavfi stored.mp4 "testsrc2=size=1280x720:rate=25,noise=alls=6:allf=t+u" -c:v libx264 -qp 0 -preset ultrafast \
  -pix_fmt yuv420p -c:a aac
ffmpeg -nostdin -v error -y -i "$work/media/stored.mp4" -c copy -metadata:s:v:0 rotate=90 "$work/media/phone.mp4"
sources=(graphics.mkv detail.mkv motion.mkv interlaced.mkv phone.mp4)

# The system encoder behind our tools' ffmpeg, recording its arguments.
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

# measure DISC_STREAM SOURCE SCALE PAD ASPECT FIELDS -> "psnr ssim first-frame-psnr"
# The disc's active picture (cropped out of its borders) and the source as players show it
# are both brought to the display size of that picture; interlaced pictures are scaled field
# by field and only across, so their fields stay apart.
measure() {
  local disc=$1 source=$2 scale=$3 pad=$4 aspect=$5 fields=$6
  local w h x y frame_height display_width interl=""
  IFS=: read -r w h <<<"${scale#scale=}"
  h=${h%%:*}
  IFS=: read -r _ frame_height x y _ <<<"${pad#pad=}"
  [ -n "$pad" ] || { frame_height=576 x=0 y=0; }
  local numerator=${aspect%:*} denominator=${aspect#*:}
  display_width=$((w * numerator * frame_height / (720 * denominator) / 2 * 2))
  [ "$fields" = interlaced ] && interl=":interl=1"
  local graph="[0:v]crop=$w:$h:$x:$y,scale=$display_width:$h$interl:flags=bicubic,setsar=1,setpts=PTS-STARTPTS[disc];"
  graph+="[1:v]scale=$display_width:$h$interl:flags=lanczos,setsar=1,setpts=PTS-STARTPTS[reference];"
  graph+="[disc]split[d1][d2];[reference]split[r1][r2];"
  graph+="[d1][r1]psnr=stats_file=$work/psnr.log;[d2][r2]ssim=stats_file=$work/ssim.log"
  ffmpeg -nostdin -v error -i "$disc" -i "$source" -filter_complex "$graph" -f null - >&2
  local psnr first ssim
  read -r psnr first < <(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) {
      split($i, a, ":"); v = (a[2] == "inf") ? 99 : a[2]; s += v; n++; if (n == 1) f = v } }
      END { printf "%.2f %.2f\n", s / n, f }' "$work/psnr.log")
  ssim=$(awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^All:/) { split($i, a, ":"); s += a[2]; n++ } }
      END { printf "%.4f\n", s / n }' "$work/ssim.log")
  echo "$psnr $ssim $first"
}

failed=0
declare -A seconds
for source in "${sources[@]}"; do
  name=${source%.*}
  for quality in high standard low; do
    rm -rf "$work/dvd"
    # Processor time of the conversion and every program it ran: on a shared machine it
    # ranks the qualities where the wall clock would not.
    TIMEFORMAT='%3U %3S'
    { time MAVORA_SYSTEM_FFMPEG=$work/record-encoder "$cli" convert --standard pal \
      --quality "$quality" --output "$work/dvd" -- "$work/media/$source" >"$work/convert.log" 2>&1 ||
      { cat "$work/convert.log" >&2; echo "the conversion of $source failed" >&2; exit 1; } ; } 2>"$work/time"
    elapsed=$(awk '{ printf "%d", ($1 + $2) * 1000 }' "$work/time") # milliseconds
    seconds[$quality]=$(( ${seconds[$quality]:-0} + elapsed ))
    filter=$(recorded -vf)
    scale=$(tr ',' '\n' <<<"$filter" | grep '^scale=' || true)
    pad=$(tr ',' '\n' <<<"$filter" | grep '^pad=' || true)
    aspect=$(recorded -aspect)
    rate=$(recorded -b:v)
    fields=progressive
    grep -q 'setfield=' <<<"$filter" && fields=interlaced
    read -r psnr ssim first < <(measure "$work/dvd/VIDEO_TS/VTS_01_1.VOB" "$work/media/$source" \
      "$scale" "$pad" "$aspect" "$fields")
    echo "$name $quality: PSNR $psnr dB, SSIM $ssim, first frame $first dB ($(awk -v n="$elapsed" 'BEGIN { printf "%.1f", n / 1e3 }') s of processor time)" >&2
    eval "result_${name}_${quality}='$psnr $ssim $first'"
  done
  # The plain encoder: the same picture size and borders, no field or quality handling.
  plain_filter="${scale%%:interl=1}${pad:+,$pad}"
  ffmpeg -nostdin -v error -y -i "$work/media/$source" -target pal-dvd -b:v "$rate" -b:a 320k \
    -vf "$plain_filter" -aspect "$aspect" "$work/plain.mpg"
  read -r plain_psnr plain_ssim plain_first < <(measure "$work/plain.mpg" "$work/media/$source" \
    "$scale" "$pad" "$aspect" "$fields")
  echo "$name plain -target pal-dvd -b:v $rate: PSNR $plain_psnr dB, SSIM $plain_ssim, first frame $plain_first dB" >&2
  for quality in high standard low; do
    eval "read -r psnr ssim first <<<\"\$result_${name}_${quality}\""
    verdict=met
    awk -v a="$psnr" -v b="$plain_psnr" -v s="$ssim" -v t="$plain_ssim" -v f="$first" \
      'BEGIN { exit !(a >= b - 0.05 && s >= t - 0.0005 && f >= a - 1.0) }' || { verdict=missed; failed=1; }
    echo "picture quality, $name, $quality: PSNR $psnr dB (plain encoder $plain_psnr dB), SSIM $ssim" \
      "(plain $plain_ssim), first frame $first dB (plain $plain_first dB) at $rate;" \
      "goal >= plain and first frame >= average - 1 dB ($verdict)"
  done
done

s() { awk -v n="$1" 'BEGIN { printf "%.1f", n / 1e3 }'; }
order=met
((seconds[high] > seconds[standard] && seconds[standard] > seconds[low])) || { order=missed; failed=1; }
echo "processor time of the conversions of the five sources: high $(s "${seconds[high]}") s, standard $(s "${seconds[standard]}") s," \
  "low $(s "${seconds[low]}") s; goal high > standard > low ($order)"
exit "$failed"
