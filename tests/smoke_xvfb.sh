#!/usr/bin/env bash
# The real game on a private X server: its window, its place, the title's menu, an idle CPU and
# a clean end on SIGTERM.
# usage: smoke_xvfb.sh PATH/TO/korvane [SCREENSHOT.png]
set -euo pipefail

game=${1:?usage: smoke_xvfb.sh PATH/TO/korvane [SCREENSHOT.png]}
shot=${2:-$PWD/smoke_xvfb.png}
[[ -x "$game" ]] || { echo "FAIL: $game is not an executable" >&2; exit 1; }

# shellcheck source=tests/lib/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

# Running, and not just a zombie waiting to be reaped.
alive() { [[ -r "/proc/$1/stat" && "$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null)" != Z ]]; }


# ---- a private X server ----
screen_w=1024
screen_h=768
xvfb_start "$work" "${screen_w}x${screen_h}" || fail "no X server"

# ---- the game ----
SDL_AUDIODRIVER=dummy "$game" >"$work/game.log" 2>&1 &
game_pid=$!

game_window

name=$(xdotool getwindowname "$win")
[[ "$name" == "Korvane" ]] || fail "window name is '$name', not 'Korvane'"

info=$(xwininfo -id "$win")
width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
[[ "$width" == 640 && "$height" == 480 ]] || fail "client area is ${width}x${height}, not 640x480"
# Centred on the screen, give or take a window frame.
want_left=$(((screen_w - 640) / 2))
want_top=$(((screen_h - 480) / 2))
((left >= want_left - 16 && left <= want_left + 16 && top >= want_top - 40 && top <= want_top + 16)) ||
    fail "client area at ($left, $top), not centred near ($want_left, $want_top)"

# ---- a click ends the title's flicker and shows the menu ----
xdotool mousemove --window "$win" 320 240 click 1
sleep 1
alive "$game_pid" || fail "the game ended after the first click"
import -window root "$shot" || fail "screenshot failed"
brightest=$(convert "$shot" -crop "640x480+${left}+${top}" +repage -format '%[fx:maxima]' info:)
[[ "$brightest" != 0 ]] || fail "the window is black after the click: no menu drawn ($shot)"

# ---- the player drags the window: it stays where it was put ----
xdotool windowmove "$win" 100 50
sleep 1
moved=$(xwininfo -id "$win" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x "," y}')
[[ "$moved" == "100,50" ]] || fail "window moved to (100, 50) is at ($moved)"

# ---- idle on the menu: under 1% of a core over 10 seconds ----
cpu_ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
hz=$(getconf CLK_TCK)
seconds=10
before=$(cpu_ticks)
sleep "$seconds"
after=$(cpu_ticks)
used=$((after - before))
limit=$((hz * seconds / 100))
echo "idle CPU: $used ticks in $seconds s (limit $limit, $hz ticks/s)"
((used <= limit)) || fail "idle CPU $used ticks over $seconds s is above 1% of a core ($limit)"

# ---- SIGTERM ends the game through its own close path ----
kill -TERM "$game_pid"
for _ in $(seq 50); do
    alive "$game_pid" || break
    sleep 0.1
done
if alive "$game_pid"; then
    fail "the game did not end within 5 s of SIGTERM"
fi
status=0
wait "$game_pid" || status=$?
game_pid=""
((status == 0)) || fail "the game ended with status $status"

echo "PASS: window Korvane 640x480 at ($left, $top), menu shown, idle $used/$limit ticks; screenshot $shot"
