#!/usr/bin/env bash
# The real game at whole-number scales on private X servers of several sizes:
#   - 2560x1440: the window opens at 2x, centred; its picture scaled down by 2 is the driver's
#     `shot` of the same screen, pixel for pixel, each game pixel an exact 2x2 block; a click at
#     a cell's centre and one at the cell's last screen pixel both press that cell;
#   - 1024x768 opens at 1x, 3840x2160 at 4x; KORVANE_SCALE=1 gives 640x480, a bad value is
#     ignored with one line on standard error;
#   - with openbox, at 1x and 2x, the first title window's frame is centred, and the game's;
#   - with openbox at 1920x1080, F11 covers the screen with the picture centred at 2x and black
#     bars, a click on the lit bulb strikes, Alt+Enter leaves fullscreen and comes back without
#     the game seeing an Enter, Esc leaves the game and the title stays fullscreen, F11 brings
#     the window back where it was.
# usage: scale_xvfb.sh PATH/TO/korvane PATH/TO/korvane-sim [OUTPUT_DIR]
set -euo pipefail

game=${1:?usage: scale_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
sim=${2:?usage: scale_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
out=${3:-$PWD/scale_xvfb}
mkdir -p "$out"
rm -f "$out"/*

# shellcheck source=tests/lib/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"
wm_pid=""
stop_wm() {
    if [[ -n "$wm_pid" ]] && kill -0 "$wm_pid" 2>/dev/null; then
        kill -TERM "$wm_pid" 2>/dev/null || true
        wait "$wm_pid" 2>/dev/null || true
    fi
    wm_pid=""
}
on_exit() { stop_wm; }
# The game ends on TERM here, as a player's session does.
stop_x() {
    stop_game TERM
    stop_wm
    xvfb_stop
}

# start_x WxH [wm]: a private X server of that size, with openbox if asked.
screen_w=0 screen_h=0
start_x() {
    screen_w=${1%x*} screen_h=${1#*x}
    xvfb_start "$work" "$1" || fail "no X server at $1"
    if [[ "${2:-}" == wm ]]; then
        openbox --sm-disable >"$work/openbox.log" 2>&1 &
        wm_pid=$!
        for _ in $(seq 100); do
            xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
            sleep 0.1
        done
    fi
}

# start_game [VAR=VALUE...]: the game, and its window in $win. It records the session, for the
# seed its game windows start from: the driver's pictures need the same ground.
win=""
start_game() {
    env SDL_AUDIODRIVER=dummy "$@" "$game" --record "$work/session.txt" >"$work/game.log" 2>&1 &
    game_pid=$!
    # A search can trip over a window that SDL makes and drops at its start: ask again.
    win=""
    for _ in $(seq 200); do
        win=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | head -n 1) || true
        [[ -n "$win" ]] && break
        sleep 0.1
    done
    [[ -n "$win" ]] || fail "no visible window named Korvane within 20 s"
    sleep 1  # the window manager has framed it and the game placed it again
}

# The client area of the visible window: "X Y W H" in screen pixels.
client() {
    local w
    w=$(xdotool search --onlyvisible --name '^Korvane$' | head -n 1)
    xwininfo -id "$w" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4}
        /^ *Width:/ {w=$2} /^ *Height:/ {h=$2} END {print x, y, w, h}'
}

# expect_client X Y W H WHAT
expect_client() {
    local got
    got=$(client)
    [[ "$got" == "$1 $2 $3 $4" ]] || fail "$5: client area at $got, not $1 $2 $3 $4"
}

# The whole window, frame included, centred on the screen within one pixel.
expect_frame_centred() {
    local w ext l r t b x y cw ch
    w=$(xdotool search --onlyvisible --name '^Korvane$' | head -n 1)
    ext=$(xprop -id "$w" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ' ')
    IFS=, read -r l r t b <<<"$ext"
    [[ -n "$t" && "$t" -gt 0 ]] || fail "$1: the window manager gave no frame ($ext)"
    read -r x y cw ch <<<"$(client)"
    local dx=$((2 * (x - l) + cw + l + r - screen_w)) dy=$((2 * (y - t) + ch + t + b - screen_h))
    ((dx >= -2 && dx <= 2 && dy >= -2 && dy <= 2)) ||
        fail "$1: frame $ext round ${cw}x$ch at ($x, $y) is not centred on ${screen_w}x$screen_h"
    echo "ok: $1: client ${cw}x$ch at ($x, $y), frame $ext, centred"
}

seed() { sed -n '1s/^#! --seed //p' "$work/session.txt"; }

# click X Y: a click at client pixel (X, Y) of the game's image, at the scale shown.
scale=1 ox=0 oy=0
view() { read -r ox oy _ _ <<<"$(client)"; }
click_screen() { xdotool mousemove "$1" "$2" click 1; sleep "${3:-0.4}"; }
click() { click_screen $((ox + scale * $1 + scale / 2)) $((oy + scale * $2 + scale / 2)) "${3:-0.4}"; }

# shot NAME: the game's picture on the screen (at ox, oy), and it scaled down by the scale to
# NAME.png; every game pixel must be an exact block.
shot() {
    import -window root -crop "$((640 * scale))x$((480 * scale))+${ox}+${oy}" +repage \
        "$out/$1-screen.png"
    convert "$out/$1-screen.png" -sample "$((100 / scale))%" "$out/$1.png"
    convert "$out/$1.png" -sample "$((scale * 100))%" "$out/$1-blocks.png"
    same "$out/$1-screen.png" "$out/$1-blocks.png" "$1: game pixels are not exact ${scale}x$scale blocks"
}
same() {
    local diff
    diff=$(compare -metric AE "$1" "$2" "$work/diff.png" 2>&1 >/dev/null || true)
    [[ "$diff" == 0 ]] || fail "$3 ($diff pixels differ: $1 $2)"
}

# ---- 2560x1440: 2x, centred, the driver's pixels, clicks inside a cell's block ----
start_x 2560x1440
start_game
expect_client 640 240 1280 960 "2560x1440"
scale=2
view
click 320 240        # the menu
click 345 315        # B mode
click 290 290 2.5    # Start: stage 0, its blocks settled
shot stage
# The red orb of stage 0 at cell (4, 4): its centre, then the last screen pixel of the cell.
click 320 240
click_screen $((ox + 2 * 334 + 1)) $((oy + 2 * 254 + 1))
shot orb
cat >"$work/driver.txt" <<EOF
click 320 240
click 345 315
click 290 290
wait 2500
shot $out/stage-driver.png
click 320 240
click 320 240
shot $out/orb-driver.png
EOF
"$sim" --seed "$(seed)" "$work/driver.txt" >/dev/null || fail "the driver failed"
same "$out/stage.png" "$out/stage-driver.png" "stage 0 at 2x, scaled down, is not the driver's shot"
same "$out/orb.png" "$out/orb-driver.png" "the two clicks in the orb's cell did not both recolour it"
echo "ok: 2560x1440 at 2x, centred; the picture is the driver's; both clicks hit the orb's cell"
stop_game TERM

start_game KORVANE_SCALE=1
expect_client 960 480 640 480 "KORVANE_SCALE=1 at 2560x1440"
stop_game TERM
start_game KORVANE_SCALE=2x
expect_client 640 240 1280 960 "KORVANE_SCALE=2x (ignored) at 2560x1440"
stop_game TERM
[[ $(grep -c 'KORVANE_SCALE' "$work/game.log") == 1 ]] || fail "no single line on the bad KORVANE_SCALE"
echo "ok: KORVANE_SCALE=1 gives 640x480; a bad value is ignored with one line"
stop_x

# ---- 1x at 1024x768, 4x at 3840x2160 ----
start_x 1024x768
start_game
expect_client 192 144 640 480 "1024x768"
stop_x
start_x 3840x2160
start_game
expect_client 640 120 2560 1920 "3840x2160"
stop_x
echo "ok: 1x at 1024x768, 4x at 3840x2160"

# ---- openbox: the first title window and the game window centred, frame included ----
for size in 1280x1024 2560x1440; do
    start_x "$size" wm
    start_game
    expect_frame_centred "title at $size"
    read -r _ _ cw _ <<<"$(client)"
    scale=$((cw / 640))
    view
    click 320 240
    click 170 115 1   # A mode: the endless game
    expect_frame_centred "game at $size"
    stop_x
done

# ---- fullscreen (openbox at 1920x1080): F11, a strike, Esc, back ----
start_x 1920x1080 wm
start_game
read -r wx wy ww wh <<<"$(client)"
scale=2
view
click 320 240
click 345 315
click 290 290 2.5
xdotool key F11
sleep 1
expect_client 0 0 1920 1080 "fullscreen"
import -window root "$out/fullscreen.png"
# Black over the picture: anything not black outside it shows.
bars=$(convert "$out/fullscreen.png" -fill black -draw "rectangle 320,60 1599,1019" \
    -format '%[fx:maxima]' info:)
[[ "$bars" == 0 ]] || fail "fullscreen: the bars round the picture are not black"
ox=320 oy=60
shot fs-stage
click 320 80 1.5    # the lit bulb: the strike clears stage 0, stage 1 follows
# Alt+Enter out and in again; were it Enter to the game, it would step back a stage.
xdotool key alt+Return
sleep 1
expect_client "$wx" "$wy" "$ww" "$wh" "Alt+Enter out of fullscreen on the game"
xdotool key alt+Return
sleep 1
expect_client 0 0 1920 1080 "Alt+Enter into fullscreen on the game"
shot fs-strike
cat >"$work/driver.txt" <<EOF
click 320 240
click 345 315
click 290 290
wait 2500
shot $out/fs-stage-driver.png
click 320 80
wait 1500
state StageNo
shot $out/strike-driver.png
EOF
"$sim" --seed "$(seed)" "$work/driver.txt" >"$work/strike-state" || fail "the driver failed"
same "$out/fs-stage.png" "$out/fs-stage-driver.png" "fullscreen: the picture is not the driver's"
grep -qx "StageNo=1" "$work/strike-state" || fail "the driver's strike: $(cat "$work/strike-state")"
same "$out/fs-strike.png" "$out/strike-driver.png" "fullscreen: the click on the lit bulb did not strike"
xdotool key Escape
sleep 1
expect_client 0 0 1920 1080 "the title after Esc in fullscreen"
xdotool key F11
sleep 1
expect_client "$wx" "$wy" "$ww" "$wh" "the title after F11 again"
echo "ok: F11 and Alt+Enter: fullscreen at 2x with black bars, a strike, Esc, and back"
stop_x

echo "PASS"
