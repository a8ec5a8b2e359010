#!/usr/bin/env bash
# A session played in the real window under a private X server, recorded with --record, plays
# again in the driver to the same pixels: the title, "B  m o d e", stage 0 with a drag, a
# recolour and a strike, then the endless game with a few strikes and a pause. The real
# window's last picture and the driver's `shot` after the recorded script must be identical.
# usage: record_replay_xvfb.sh PATH/TO/korvane PATH/TO/korvane-sim [OUTPUT_DIR]
set -euo pipefail

game=${1:?usage: record_replay_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
sim=${2:?usage: record_replay_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
out=${3:-$PWD/record_replay}
mkdir -p "$out"
rm -f "$out"/*

# shellcheck source=tests/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

xvfb_start "$work" || fail "no X server"

script="$out/session.txt"
SDL_AUDIODRIVER=dummy "$game" --record "$script" >"$work/game.log" 2>&1 &
game_pid=$!
game_window

# Both windows open where the title's is; the pointer is placed in screen pixels.
at() { xdotool mousemove $((ox + $1)) $((oy + $2)); sleep 0.05; }
click() { at "$1" "$2"; xdotool click "${3:-1}"; sleep "${4:-0.3}"; }
drag() {  # from cell to cell, one cell a step
    at "$1" "$2"; xdotool mousedown 1; sleep 0.1
    at "$3" "$4"; sleep 0.1; xdotool mouseup 1; sleep 0.3
}
# Where the lit bulb is now: the driver plays the script recorded so far and says.
strike() {
    cp "$script" "$work/sofar.txt"
    printf 'state BulbSide BulbCol BulbRow\n' >>"$work/sofar.txt"
    local state side col row
    state=$("$sim" "$work/sofar.txt") || fail "the driver could not play the session so far"
    side=$(sed -n 's/^BulbSide=//p' <<<"$state")
    col=$(sed -n 's/^BulbCol=//p' <<<"$state")
    row=$(sed -n 's/^BulbRow=//p' <<<"$state")
    case $side in
        0) click $((200 + 30 * col)) 80 1 1.2 ;;
        1) click 480 $((120 + 30 * row)) 1 1.2 ;;
        2) click $((200 + 30 * col)) 400 1 1.2 ;;
        3) click 160 $((120 + 30 * row)) 1 1.2 ;;
        *) fail "no lit bulb in: $state" ;;
    esac
}

sleep 0.7
click 320 240              # the flickering title: on to the menu
click 340 315              # "B  m o d e"
click 290 290 1 1.2        # "S t a r t" on stage 0; its blocks appear
drag 290 270 290 300       # the red block below the orb one cell down
click 320 240              # the orb: red to green
strike
xdotool key Escape; sleep 0.5
click 545 440              # "E x i t" of the picker: back to the mode menu
click 160 110 1 1.5        # "A  m o d e"
for _ in 1 2 3; do strike; done
click 300 300 3 0.8        # the right button: the pause and its dialog
at 305 232                 # over "No": it turns bold
sleep 0.5

game_win=$(xdotool search --onlyvisible --name '^Korvane$' | head -n 1)
import -window "$game_win" "$out/real.png" || fail "no screenshot of the real window"
cp "$script" "$out/replay.txt"
kill -TERM "$game_pid"
wait "$game_pid" || fail "the game ended with status $?"
game_pid=""

head -n 1 "$script" | grep -qE '^#! --seed [0-9]+$' || fail "the script does not start with its seed"
for cmd in down move up key wait; do
    grep -q "^$cmd " "$script" || fail "no '$cmd' line was recorded"
done
grep -q '^close$' "$script" || fail "the end on SIGTERM was not recorded"

# The driver plays what was recorded up to the screenshot; the paused game stands still.
printf 'wait 1000\nstate window Frame1.Visible StrikesLeft\nshot %s\n' "$out/driver.png" >>"$out/replay.txt"
state=$("$sim" "$out/replay.txt") || fail "the driver could not play the recorded session"
grep -qx 'window=game' <<<"$state" && grep -qx 'Frame1.Visible=1' <<<"$state" ||
    fail "the replay did not end in the paused endless game: $state"
diff=$(compare -metric AE "$out/real.png" "$out/driver.png" "$out/diff.png" 2>&1 >/dev/null || true)
[[ "$diff" == 0 ]] || fail "the real window and the replay differ in $diff pixels (see $out)"
echo "PASS: $(grep -c . "$script") recorded lines replay to the same 640x480 pixels ($out)"
