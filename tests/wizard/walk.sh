#!/usr/bin/env bash
# tests/wizard/walk.sh PROGRAM [PICTURES]: walks the wizard PROGRAM (bin/mavora) the way a new
# user does, on a virtual X display with fresh settings and a home folder of its own: Next
# on the empty list opens the open dialog, two videos are added through it, Next to the
# start page, convert and burn onto the disc image writer, "Burn another copy" onto a new
# image, then "Close the application". It checks the exact titles the X server holds for
# the windows and dialogs, the two images (read back with lsdvd), the speed the writer was
# started at against the stored one ("Max"), and that nothing but the settings file was
# written into the configuration folder. Then the same with the keyboard alone: Ctrl+O,
# Ctrl+Down to reorder, Alt+N and Enter through the pages, Alt+C for "Convert now!", Enter
# to close. With PICTURES it saves the pages as the README shows them
# (wizard.png, wizard-page1.png ... wizard-page5.png) into that folder.
set -euo pipefail

program=$(realpath "${1:?usage: walk.sh PROGRAM [PICTURES]}")
pictures=${2:+$(realpath -m "$2")}

# A display of its own: the script runs again inside xvfb-run.
if [ -z "${MAVORA_WALK_DISPLAY:-}" ]; then
  exec env MAVORA_WALK_DISPLAY=1 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
    "$0" "$program" ${pictures:+"$pictures"}
fi

home=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
  rm -rf "$home"
}
trap cleanup EXIT

fail() {
  echo "walk: $*" >&2
  if [ -f "$log" ]; then
    echo "--- run log" >&2
    tail -n 40 "$log" >&2
  fi
  exit 1
}
step() { echo "walk: $*"; }

export HOME=$home XDG_CONFIG_HOME=$home/config XDG_STATE_HOME=$home/state
export QT_QPA_PLATFORM=xcb
# No session bus: libdbus's attempt to start one leaks a buffer that LeakSanitizer reports
# in a sanitizer build.
export DBUS_SESSION_BUS_ADDRESS=unix:path=$home/no-session-bus
unset MAVORA_IMAGE MAVORA_VIRTUAL_MEDIUM MAVORA_VIRTUAL_CAPACITY QT_SCALE_FACTOR \
  QT_FONT_DPI XDG_CURRENT_DESKTOP
log=$XDG_STATE_HOME/pellund/Mavora/mavora.log
work=$home/Documents/Mavora
mkdir -p "$home/Videos" "$XDG_CONFIG_HOME" "$work"

ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25 -f lavfi -i sine=frequency=440 \
  -t 2 -aspect 16:9 -shortest "$home/Videos/first.mp4"
ffmpeg -loglevel error -f lavfi -i smptebars=size=320x240:rate=30000/1001 \
  -f lavfi -i sine=frequency=660 -t 2 -aspect 4:3 -shortest "$home/Videos/second.mkv"
# English subtitles beside the first video: the list shows them, the disc carries them.
printf '1\n00:00:00,500 --> 00:00:01,500\nHello!\n' >"$home/Videos/first.en.srt"

# ---- helpers -----------------------------------------------------------------------------

# The window whose title is exactly $1 (no regular expression characters), once it shows
# (within 60 s).
window_titled() {
  local found
  found=$(timeout 60 xdotool search --sync --onlyvisible --name "^$1\$" | head -n 1) || true
  [ -n "$found" ] || fail "no window titled \"$1\" (windows: $(titles))"
  echo "$found"
}
titles() {
  local w
  for w in $(xdotool search --onlyvisible --name . 2>/dev/null); do
    printf '"%s" ' "$(xdotool getwindowname "$w")"
  done
}
# The title the X server holds for window $1 must read exactly $2, in both title properties.
expect_title() {
  local name
  name=$(xdotool getwindowname "$1")
  [ "$name" = "$2" ] || fail "title \"$name\", expected \"$2\""
  name=$(xprop -id "$1" -notype _NET_WM_NAME | sed -n 's/^_NET_WM_NAME = "\(.*\)"$/\1/p')
  [ "$name" = "$2" ] || fail "_NET_WM_NAME \"$name\", expected \"$2\""
  step "title \"$2\""
}
# Only the main window may show: a message box here means the step went wrong.
expect_no_dialog() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$pid" --name . 2>/dev/null); do
    [ "$w" = "$main" ] || fail "$1: a window \"$(xdotool getwindowname "$w")\" shows"
  done
}
# Clicks window $1 at ($2, $3), in the window's own coordinates.
click() {
  xdotool mousemove --window "$1" "$2" "$3" click 1
  sleep 0.4
}
# The main window's controls at their designed places (the window's own frame is on: the
# panel sits 8 pixels in from the left and below a 30-pixel caption).
next() { click "$main" 374 262; }
# Waits until the program has no child process for a second (a probe or a run has ended).
settle() {
  local quiet=0 waited=0
  while [ $quiet -lt 10 ]; do
    if pgrep -P "$pid" >/dev/null; then quiet=0; else quiet=$((quiet + 1)); fi
    sleep 0.1
    waited=$((waited + 1))
    [ $waited -lt 3000 ] || fail "the program's children did not end"
  done
  sleep 0.3
}
# Waits until window $1 is ready for clicks: its start-up applied the settings, whose own
# frame makes it wider than the panel's 412 pixels (on a loaded machine this takes a while).
wait_ready() {
  local WINDOW X Y WIDTH=0 HEIGHT SCREEN waited=0
  while [ "$WIDTH" -le 412 ]; do
    sleep 0.2
    eval "$(xdotool getwindowgeometry --shell "$1")"
    waited=$((waited + 1))
    [ $waited -lt 600 ] || fail "the window never finished its start-up"
  done
  sleep 0.5
}
# Saves window $1 as picture $2 (when pictures are wanted).
picture() {
  [ -n "$pictures" ] || return 0
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  sleep 0.5
  mkdir -p "$pictures"
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "${WIDTH}x${HEIGHT}" \
    -i "$DISPLAY+$X,$Y" -frames:v 1 -update 1 "$pictures/$2"
  step "picture $2"
}
# Waits for image $1 to be complete, then reads it back: one title, two chapters.
expect_image() {
  local waited=0 info
  while [ ! -f "$1" ] || [ -e "$1.part" ] || pgrep -P "$pid" >/dev/null; do
    expect_no_dialog "waiting for $(basename "$1")"
    sleep 0.2
    waited=$((waited + 1))
    [ $waited -lt 1500 ] || fail "no image $1 ($(ls "$work"))"
  done
  info=$(lsdvd "$1" 2>&1) || fail "lsdvd cannot read $1: $info"
  # With the menu each video is a title of its own.
  grep -q "^Title: 02" <<<"$info" || fail "$1 does not hold two titles: $info"
  step "image $(basename "$1") holds the two videos"
  sleep 1
}

# ---- the walk ----------------------------------------------------------------------------

cd "$home/Videos"
"$program" &
pid=$!
main=$(window_titled "mavora lite")
expect_title "$main" "mavora lite"
wait_ready "$main"

# Next on the empty list opens the open dialog.
next
dialog=$(window_titled "Open")
expect_title "$dialog" "Open"
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 '"first.mp4" "second.mkv"'
xdotool key Return
settle
expect_no_dialog "adding the videos"
picture "$main" wizard.png

for page in 1 2 3; do
  next
  expect_no_dialog "Next to page $page"
  picture "$main" "wizard-page$page.png"
done

# Next on the start page converts and burns onto the disc image writer.
next
expect_image "$work/first.iso"
expect_title "$main" "Mavora Zere"
grep -q "Start new compilation" "$log" || fail "no compilation in the log"
grep -q "at speed 16.0 " "$log" || fail "the writer was not started at 16x, the speed shown"
picture "$main" wizard-page4.png

# The last page: burn another copy of the same folder onto a new image.
next
picture "$main" wizard-page5.png
click "$main" 174 149 # "Burn another copy"
next                  # the burning page, burning the folder
next                  # the start page, "Burn"
next                  # the burn
expect_image "$work/first (2).iso"
[ -f "$work/first.iso" ] || fail "the first image is gone"

# Close the application.
next
click "$main" 174 103 # "Close the application"
next
status=0
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end after Close"
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status"
step "closed"

# Nothing but the program's own settings file in the configuration folder.
written=$(cd "$XDG_CONFIG_HOME" && find . -type f | sort | tr '\n' ' ')
[ "$written" = "./pellund/Mavora/settings.ini " ] ||
  fail "the configuration folder holds $written"
speed=$(sed -n 's/^burnerSpeed=\([0-9-]*\).*/\1/p' "$XDG_CONFIG_HOME/pellund/Mavora/settings.ini")
[ "$speed" = 0 ] || fail "stored speed $speed, but the list showed Max (stored as 0)"

# ---- the keyboard alone ------------------------------------------------------------------
# Ctrl+O adds the two videos, Ctrl+Down moves the first below the second, Alt+N goes on
# and leaves the focus on Next, Enter twice reaches the start page, Alt+C ("Convert now!")
# starts the run; Next has the focus when it ends.
"$program" &
pid=$!
main=$(window_titled "mavora lite")
wait_ready "$main"
xdotool windowfocus --sync "$main"
xdotool key ctrl+o
dialog=$(window_titled "Open")
xdotool windowfocus --sync "$dialog"
xdotool type --delay 20 '"first.mp4" "second.mkv"'
xdotool key Return
settle
expect_no_dialog "adding the videos with the keyboard"
# A window manager gives the focus back to the main window when the dialog closes; this
# display has none.
xdotool windowfocus --sync "$main"
xdotool key ctrl+Down
sleep 0.3
xdotool key alt+n
sleep 0.3
xdotool key Return
sleep 0.3
xdotool key Return
sleep 0.3
expect_no_dialog "Enter to the start page"
xdotool key alt+c
# The second video comes first now: the compilation and its image are named after it, and
# the disc, its label left empty, too.
expect_image "$work/second.iso"
lsdvd "$work/second.iso" 2>/dev/null | grep -q "^Disc Title: SECOND" ||
  fail "the disc is not named after the compilation: $(lsdvd "$work/second.iso" 2>&1 | head -n 3)"
xdotool key Return # Next, to the last page
sleep 0.3
xdotool key Return # "Close the application", the choice already made
status=0
timeout 60 tail --pid="$pid" -f /dev/null || fail "the program did not end after Enter on Close"
wait "$pid" || status=$?
pid=
[ $status -eq 0 ] || fail "the program ended with status $status"
step "the keyboard alone converted and closed"
step "done"
