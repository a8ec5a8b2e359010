#!/usr/bin/env bash
# A still screen sleeps, in the real game. A session with long still stretches is played in
# the real window under a private X server, recorded with --record, while the game logs the
# game's clock at each timer wake-up (KORVANE_WAKE_LOG). The driver, which fires every tick,
# then plays the recording. For each stretch a table gives the wake-ups the game made against
# the ticks the driver fired over the same span of the game's clock:
#   - the flickering title: every tick draws a random number, so every tick wakes the game;
#   - a still stage board, the paused game and a game over (after an endless game left to
#     fill its board): no wake-up at all, though the driver fires the board's ticks;
#   - an endless game with no input, over full waits between blocks: fewer wake-ups than ticks.
# At the end of each still stretch the real window and the driver show the same pixels.
# usage: still_xvfb.sh PATH/TO/korvane PATH/TO/korvane-sim [OUTPUT_DIR]
set -euo pipefail
# shellcheck source=tests/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

game=${1:?usage: still_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
sim=${2:?usage: still_xvfb.sh KORVANE KORVANE_SIM [OUTPUT_DIR]}
out=${3:-$PWD/still_xvfb}
mkdir -p "$out"
rm -f "$out"/*


xvfb_start "$work" || fail "no test X server"

script="$out/session.txt"
wakes="$out/wake-ups.txt"
KORVANE_WAKE_LOG="$wakes" SDL_AUDIODRIVER=dummy "$game" --record "$script" >"$work/game.log" 2>&1 &
game_pid=$!
game_window
click() { xdotool mousemove $((ox + $1)) $((oy + $2)); sleep 0.05; xdotool click "${3:-1}"; sleep 0.3; }
# A move of the pointer into a corner where nothing answers it, a pixel further each time (a
# move to where the pointer is sends nothing): a recorded line that ends a stretch.
marks=0
mark() {
    marks=$((marks + 1))
    xdotool mousemove $((ox + 4 + marks)) $((oy + 5))
    sleep 0.3
}

# The visible window (the game's, once it is up) as real-N.png.
real_shot() {
    local w
    w=$(xdotool search --onlyvisible --name '^Korvane$' | head -n 1)
    import -window "$w" "$out/real-$1.png" || fail "no screenshot of the real window"
}

# The game's clock after the first N lines of the recording: the sum of their waits.
clock_at() { head -n "$1" "$script" | awk '$1 == "wait" { t += $2 } END { print t + 0 }'; }

# A stretch: NAME, KIND (acts, still, fewer), whether to compare pixels at its end, and the
# line of the recording it starts after. It runs from SETTLE ms after that line's command
# until the next command, less a tenth of a second.
stretches=()
# A second first: a window coming up under the pointer sends a move of its own.
begin() {
    sleep 1
    stretches+=("$1|$2|$3|$(grep -c '' "$script")")
}

settle=1000
sleep 0.7
begin "title, flickering" acts no
sleep 4
click 320 240                # on to the menu
click 340 315                # "B  m o d e"
click 290 290                # "S t a r t" on stage 0; its blocks appear
begin "stage board still" still yes
sleep 6
real_shot 1
click 300 300 3              # the right button: the pause and its dialog
begin "stage game paused" still yes
sleep 4
real_shot 2
xdotool key Escape; sleep 0.5
click 545 440                # "E x i t" of the picker: back to the mode menu
click 160 110                # "A  m o d e"
begin "endless, no input" fewer no
sleep 12
mark

# The driver says when the board is full and its last burst gone: the game is over. The game's
# clock falls behind the wall clock on a busy machine, so the wake-up log says when it is there.
lines=$(grep -c '' "$script")
{
    cat "$script"
    for _ in $(seq 900); do printf 'wait 1000\nstate Frame2.Visible\n'; done
} >"$work/until-over.txt"
over=$("$sim" "$work/until-over.txt" | grep -n 'Frame2.Visible=1' | head -n 1 | cut -d: -f1) ||
    true
[[ -n "$over" ]] || fail "the endless game was not over within 15 minutes in the driver"
over_at=$(($(clock_at "$lines") + 1000 * (over - 1)))
for _ in $(seq 900); do
    kill -0 "$game_pid" 2>/dev/null || fail "the game ended early"
    (($(tail -n 1 "$wakes") >= over_at)) && break
    sleep 1
done
sleep 1.5
mark
begin "game over" still yes
sleep 6
real_shot 3
kill -TERM "$game_pid"
wait "$game_pid" || fail "the game ended with status $?"
game_pid=""

# Each stretch against the driver.
printf '%-20s %8s %8s %8s  %s\n' stretch "span ms" wake-ups ticks "" | tee "$out/table.txt"
shot=0 failed=0
for s in "${stretches[@]}"; do
    IFS='|' read -r name kind pixels line <<<"$s"
    from=$(($(clock_at "$line") + settle))
    # The next command after the stretch: its wait line comes right after `line`.
    to=$(($(clock_at $((line + 1))) - 100))
    ((to > from + 2000)) || fail "$name: a stretch of only $((to - from)) ms"
    woke=$(awk -v a="$from" -v b="$to" '$1 > a && $1 <= b' "$wakes" | grep -c '' || true)
    {
        head -n "$line" "$script"
        printf 'wait %d\nticks\nwait %d\nticks\n' $((from - $(clock_at "$line"))) $((to - from))
        [[ $pixels == yes ]] && printf 'shot %s\n' "$out/driver-$((shot + 1)).png"
    } >"$work/replay.txt"
    ticks=$("$sim" "$work/replay.txt" | tail -n 2 | awk 'NR == 1 { a = $1 } NR == 2 { print $1 - a }') ||
        fail "the driver could not play the session up to '$name'"
    verdict=ok
    case $kind in
        acts) ((woke == ticks)) || verdict="FAIL: every tick acts here" ;;
        still) ((woke == 0)) || verdict="FAIL: a still screen woke" ;;
        fewer) ((woke > 0 && woke < ticks)) || verdict="FAIL: not fewer wake-ups than ticks" ;;
    esac
    if [[ $pixels == yes ]]; then
        shot=$((shot + 1))
        diff=$(compare -metric AE "$out/real-$shot.png" "$out/driver-$shot.png" "$out/diff-$shot.png" 2>&1 >/dev/null || true)
        [[ "$diff" == 0 ]] || verdict="FAIL: the window and the driver differ in $diff pixels"
    fi
    [[ $verdict == ok ]] || failed=1
    printf '%-20s %8d %8d %8d  %s\n' "$name" $((to - from)) "$woke" "$ticks" "$verdict" |
        tee -a "$out/table.txt"
done
((failed == 0)) || fail "see the table above ($out)"
echo "PASS: still stretches slept, and the replay shows the same pixels ($out)"
