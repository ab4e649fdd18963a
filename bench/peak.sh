#!/usr/bin/env bash
# The disc's peak rates against the DVD-Video limits, and what a lower ceiling costs.
# A standalone player reads the disc at 10.08 Mbit/s and decodes at most 9.8 Mbit/s of
# video in any second; burned discs and cheap players stutter near those limits.
# Sources (ffmpeg -f lavfi): a calm picture that cuts to full-frame noise (the encoder has
# saved its buffer full on the calm part and spends it all on the noise), PAL and NTSC, and
# two ordinary pictures (motion with grain, fine detail; PAL) for the cost in picture.
# Each row runs the conversion's own encoder command (bench/helpers/encoder_command, for a
# short disc, where the rate is at its cap) through the tools folder's ffmpeg, with the
# row's system encoder options added last, authors it with dvdauthor and reads the VOB:
#   video peak  the most video bits whose decoding times fall within any 1 s
#   mux peak    the packs' rate over any 1 s of their system clock (SCR)
#   PSNR        each ordinary source's disc picture against the source
#   mpeg MB     bytes of the encoder's stream of the calm-to-noise PAL source
# Goals: the conversion's own row keeps its video peak at most 9.5 Mbit/s (0.3 under the
# limit) and its mux peak at most 10.08 Mbit/s.
#   bench/peak.sh                   uses build/ (a release build, made when missing)
#   MAVORA_BUILD_DIR=DIR bench/peak.sh
#   ROWS=program bench/peak.sh      only the conversion's own command
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${MAVORA_BUILD_DIR:-$top/build}
helper=$build/bench/helpers/encoder_command
tools=$build/libexec/mavora
if [ ! -x "$helper" ] || [ ! -x "$tools/ffmpeg" ]; then
  "$top/scripts/build" release "$build" >&2
fi

# Rows: the peak rate and the cap (kbit/s), and the system encoder options added to the
# conversion's command to get them (9000/8500 is the command before the ceiling). The
# -target presets are maxrate 9000k, bufsize 1835008 (the disc's 224 KiB buffer) and
# muxrate 10080000; "-b:v" replaces the conversion's rate.
declare -A options=(
  [program]=""
  [9000/8500]="-b:v 8500k -maxrate:v 9000k -muxrate 10080000"
  [8500/8500]="-b:v 8500k -maxrate:v 8500k -muxrate 10030800"
  [8000/8000]="-b:v 8000k -maxrate:v 8000k -muxrate 10030800"
  [8000/7900]="-b:v 7900k -maxrate:v 8000k -muxrate 10080000"
  [7800/7500]="-b:v 7500k -maxrate:v 7800k -muxrate 10030800"
)
all_rows=(9000/8500 8500/8500 8000/8000 8000/7900 7800/7500 program)
read -r -a rows <<<"${ROWS:-${all_rows[*]}}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

lavfi() { # FILE FILTERGRAPH
  ffmpeg -nostdin -v error -y -f lavfi -i "$2" -f lavfi -i "sine=frequency=440:sample_rate=48000" \
    -t 6 -pix_fmt yuv420p -c:v ffv1 -c:a flac "$work/$1"
}
echo "making the sources..." >&2
noise="noise=alls=100:allf=t+u:enable='gte(t,3)'"
lavfi cut-pal.mkv "color=c=0x707070:size=1024x576:rate=25,$noise"
lavfi cut-ntsc.mkv "color=c=0x707070:size=864x480:rate=30000/1001,$noise"
lavfi motion.mkv "testsrc2=size=1280x720:rate=25,rotate=a=0.3+t*0.4:c=black,noise=alls=10:allf=t+u"
lavfi detail.mkv "mandelbrot=size=1280x720:rate=25:end_scale=0.01"

# The system encoder with the row's options put before the output file.
cat >"$work/encoder" <<'ENCODER'
#!/usr/bin/env bash
read -r -a extra <<<"${PEAK_OPTIONS:-}"
exec /usr/bin/ffmpeg "${@:1:$#-1}" "${extra[@]}" "${@: -1}"
ENCODER
chmod +x "$work/encoder"

# encode ROW SOURCE STANDARD -> $work/out.mpg, authored into $work/dvd
encode() {
  local command
  mapfile -t command < <("$helper" "$tools" 0 high "$3" "$work/$2" "$work/out.mpg")
  rm -rf "$work/out.mpg" "$work/dvd"
  PEAK_OPTIONS=${options[$1]} MAVORA_SYSTEM_FFMPEG=$work/encoder "${command[@]}" \
    >"$work/encode.log" 2>&1 || { cat "$work/encode.log" >&2; exit 1; }
  local format=PAL
  [ "$3" = ntsc ] && format=NTSC
  if ! { VIDEO_FORMAT=$format dvdauthor -o "$work/dvd" -t "$work/out.mpg" &&
    VIDEO_FORMAT=$format dvdauthor -o "$work/dvd" -T; } >"$work/author.log" 2>&1; then
    cat "$work/author.log" >&2
    exit 1
  fi
}

# The most video bits (Mbit) decoded within any 1 s of the VOB.
video_peak() {
  ffprobe -v error -select_streams v:0 -show_entries packet=dts_time,size -of csv=p=0 "$1" |
    awk -F, '$1 != "N/A" { t[n] = $1; s[n] = $2 * 8; n++ }
      END { j = 0; sum = 0; best = 0
        for (i = 0; i < n; i++) {
          while (j < n && t[j] < t[i] + 0.9999) { sum += s[j]; j++ }
          if (sum > best) best = sum
          sum -= s[i] }
        printf "%.2f\n", best / 1e6 }'
}

# The packs' rate (Mbit/s) over any 1 s of their system clock: from each pack to the first
# one at least a second later, the bits in between over the time in between.
mux_peak() {
  perl -e '
    open(my $f, "<:raw", $ARGV[0]) or die; my @scr; my $pack;
    while (read($f, $pack, 2048) == 2048) {
      my @b = unpack("C10", $pack);
      next unless $b[0] == 0 && $b[1] == 0 && $b[2] == 1 && $b[3] == 0xBA;
      my $base = (($b[4] >> 3) & 7) * 2**30 + ($b[4] & 3) * 2**28 + $b[5] * 2**20
               + (($b[6] >> 3) & 31) * 2**15 + ($b[6] & 3) * 2**13 + $b[7] * 2**5 + (($b[8] >> 3) & 31);
      my $ext = ($b[8] & 3) * 128 + ($b[9] >> 1);
      push @scr, ($base * 300 + $ext) / 27e6;
    }
    my ($best, $j) = (0, 0);
    for my $i (0 .. $#scr) {
      $j = $i if $j < $i;
      $j++ while $j <= $#scr && $scr[$j] < $scr[$i] + 1;
      last if $j > $#scr;
      my $rate = ($j - $i) * 2048 * 8 / ($scr[$j] - $scr[$i]);
      $best = $rate if $rate > $best;
    }
    printf "%.2f\n", $best / 1e6;' "$1"
}

# PSNR (dB) of the VOB's picture against the source, both at 720x576.
psnr() {
  ffmpeg -nostdin -v error -i "$1" -i "$2" -filter_complex \
    "[0:v]setpts=PTS-STARTPTS,setsar=1[d];[1:v]scale=720:576:flags=lanczos,setsar=1,setpts=PTS-STARTPTS[r];[d][r]psnr=stats_file=$work/psnr.log" \
    -f null - >&2
  awk '{ for (i = 1; i <= NF; i++) if ($i ~ /^psnr_avg:/) { split($i, a, ":"); s += a[2]; n++ } }
    END { printf "%.2f\n", s / n }' "$work/psnr.log"
}

line() { printf '%-10s %-46s %6s %6s %6s %6s %7s %7s %6s\n' "$@"; }
line row "added options" video mux video mux PSNR PSNR mpeg
line "" "" PAL PAL NTSC NTSC motion detail MB
missed=0
for row in "${rows[@]}"; do
  [ -n "${options[$row]+set}" ] || { echo "unknown row $row" >&2; exit 2; }
  encode "$row" cut-pal.mkv pal
  mpeg=$(stat -c %s "$work/out.mpg")
  vob=("$work"/dvd/VIDEO_TS/VTS_01_*.VOB)
  video_pal=$(video_peak "${vob[0]}") mux_pal=$(mux_peak "${vob[0]}")
  encode "$row" cut-ntsc.mkv ntsc
  vob=("$work"/dvd/VIDEO_TS/VTS_01_*.VOB)
  video_ntsc=$(video_peak "${vob[0]}") mux_ntsc=$(mux_peak "${vob[0]}")
  pictures=()
  for source in motion detail; do
    encode "$row" "$source.mkv" pal
    vob=("$work"/dvd/VIDEO_TS/VTS_01_*.VOB)
    pictures+=("$(psnr "${vob[0]}" "$work/$source.mkv")")
  done
  line "$row" "${options[$row]:-(the conversion)}" "$video_pal" "$mux_pal" \
    "$video_ntsc" "$mux_ntsc" "${pictures[@]}" "$(awk -v b="$mpeg" 'BEGIN { printf "%.2f", b / 1e6 }')"
  if [ "$row" = program ]; then
    awk -v a="$video_pal" -v b="$video_ntsc" -v c="$mux_pal" -v d="$mux_ntsc" \
      'BEGIN { exit !(a <= 9.5 && b <= 9.5 && c <= 10.08 && d <= 10.08) }' || missed=1
  fi
done
if [[ " ${rows[*]} " == *" program "* ]]; then
  ((missed)) && verdict=missed || verdict=met
  echo "the conversion's peaks: video <= 9.5 Mbit/s, mux <= 10.08 Mbit/s: $verdict"
fi
exit "$missed"
