#!/usr/bin/env bash
# Installs the build into a temporary prefix, checks the layout and converts a video with
# the installed mavora-cli.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[ -x "$prefix/bin/mavora-cli" ] || fail "bin/mavora-cli missing"
# The wizard is installed whenever it was built.
if [ -x "$build/bin/mavora" ]; then
  [ -x "$prefix/bin/mavora" ] || fail "bin/mavora missing"
fi
for tool in ffmpeg dvdauthor spumux mkisofs cdrecord; do
  [ -x "$prefix/lib/mavora/$tool" ] || [ -x "$prefix/libexec/mavora/$tool" ] || fail "tool $tool missing"
done
[ -f "$prefix/share/applications/mavora.desktop" ] || fail "desktop entry missing"
grep -qx "Exec=mavora" "$prefix/share/applications/mavora.desktop" || fail "desktop entry does not start mavora"
[ -f "$prefix/share/icons/hicolor/scalable/apps/mavora.svg" ] || fail "icon missing"

# What a Linux desktop expects of a program: its description for software centres (valid),
# manual pages that read without warnings, and completion of mavora-cli's words in bash.
metainfo="$prefix/share/metainfo/com.pellund.mavora.metainfo.xml"
[ -f "$metainfo" ] || fail "metainfo missing"
grep -q "<launchable type=\"desktop-id\">mavora.desktop</launchable>" "$metainfo" ||
  fail "metainfo does not name the desktop entry"
appstreamcli validate --no-net --pedantic "$metainfo" >"$work/validate.txt" 2>&1 ||
  { cat "$work/validate.txt"; fail "metainfo does not validate"; }
for page in mavora mavora-cli; do
  file="$prefix/share/man/man1/$page.1"
  [ -f "$file" ] || fail "manual page $page.1 missing"
  warnings=$(MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) || fail "man cannot read $page.1"
  [ -z "$warnings" ] || fail "$page.1: $warnings"
done
completion="$prefix/share/bash-completion/completions/mavora-cli"
[ -f "$completion" ] || fail "bash completion missing"
completed=$(bash -c 'source "$1"
  COMP_WORDS=(mavora-cli con); COMP_CWORD=1; _mavora_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(mavora-cli convert --quality ""); COMP_CWORD=3; _mavora_cli; echo "${COMPREPLY[*]}"
  COMP_WORDS=(mavora-cli burn --e); COMP_CWORD=2; _mavora_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$completed" = $'convert\nhigh standard low\n--eject' ] || fail "completion gave: $completed"

ffmpeg -nostdin -v error -f lavfi -i testsrc2=size=160x120:rate=25 -t 1 "$work/clip.mp4"
export HOME="$work/home" XDG_STATE_HOME="$work/state" XDG_CONFIG_HOME="$work/config" TMPDIR="$work"
mkdir -p "$HOME"
"$prefix/bin/mavora-cli" convert --output "$work/dvd" "$work/clip.mp4" >"$work/out.txt" 2>&1 \
  || { cat "$work/out.txt"; fail "conversion with the installed tree failed"; }
[ -f "$work/dvd/VIDEO_TS/VIDEO_TS.IFO" ] || fail "no VIDEO_TS.IFO"
