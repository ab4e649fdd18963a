#!/usr/bin/env bash
# tests/memory/low_memory.sh BUILD: mavora-cli of a build without sanitizers (they cannot run
# under an address-space limit) converts under `prlimit --as`: running short of memory is a
# failure that names it, never a crash, and leaves no FIFO, run folder or DVD folder behind;
# a probe short of memory does not call a good video invalid. Exit 77 (skipped) without
# such a build.
set -uo pipefail
build=$1
cli="$build/bin/mavora-cli"
if [ ! -x "$cli" ] || grep -q "AddressSanitizer\|ThreadSanitizer" "$cli"; then
  echo "skipped: $cli is missing or built with a sanitizer"; exit 77
fi
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" TMPDIR="$work/tmp"
mkdir -p "$HOME" "$TMPDIR" "$XDG_CONFIG_HOME/pellund/Mavora"
printf '[Encoding]\r\naheadBufferMegabytes=100000\r\n' >"$XDG_CONFIG_HOME/pellund/Mavora/settings.ini"
ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=320x240:rate=25 -t 4 "$work/a.mp4" || fail "no test video"
cp "$work/a.mp4" "$work/b.mp4"

# The encoders make a thread, with its stack and its memory arena, for every processor they
# may use: on two processors the programs run short at the same limits on every machine.
two_processors() {
  local list parts part first last cpu picked=()
  list=$(awk '/^Cpus_allowed_list/ {print $2}' /proc/self/status)
  IFS=, read -ra parts <<<"$list"
  for part in "${parts[@]}"; do
    first=${part%-*} last=${part#*-}
    for ((cpu = first; cpu <= last && ${#picked[@]} < 2; cpu++)); do picked+=("$cpu"); done
  done
  (IFS=,; echo "${picked[*]}")
}
processors=$(two_processors)

# 300M three times: there the programs run short at different moments from run to run.
for limit in 600M 300M 300M 300M 150M 60M; do
  rm -rf "$work/dvd"
  taskset -c "$processors" prlimit --as=$((${limit%M} * 1024 * 1024)) "$cli" convert \
    --output "$work/dvd" "$work/a.mp4" "$work/b.mp4" >"$work/out.txt" 2>&1
  status=$?
  echo "limit $limit: exit $status: $(tail -1 "$work/out.txt")"
  [ $status -lt 128 ] || { cat "$work/out.txt"; fail "crashed under $limit (exit $status)"; }
  if [ $status -ne 0 ]; then
    grep -qi "memory" "$work/out.txt" || { cat "$work/out.txt"; fail "a failure under $limit that does not name memory"; }
    grep -q "Invalid video file format" "$work/out.txt" && fail "a good video called invalid under $limit"
    [ ! -e "$work/dvd" ] || fail "the DVD folder was left under $limit"
  fi
  [ -z "$(find "$work" -type p)" ] || fail "FIFOs left under $limit"
  [ -z "$(find "$TMPDIR" -maxdepth 1 -name 'mavora-run-*')" ] || fail "a run folder left under $limit"
done
echo "PASS"
