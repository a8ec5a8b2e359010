#!/usr/bin/env bash
# A short session with the real game on a private X server, played with xdotool: the title's
# menu, B mode, stage 0, a strike, the pause dialog, back to the title, and an end by SIGTERM.
# The game must end with status 0: in the sanitizer build that also means no leak and no report.
# usage: xvfb_session.sh PATH/TO/korvane
set -euo pipefail
game=${1:?usage: xvfb_session.sh PATH/TO/korvane}
# shellcheck source=tests/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

xvfb_start "$work" || fail "no X server"

SDL_AUDIODRIVER=dummy "$game" >"$work/game.log" 2>&1 &
game_pid=$!
game_window
at() { xdotool mousemove --window "$1" "$2" "$3" click "${4:-1}"; sleep "${5:-0.5}"; }
# The menu, B mode, Start: stage 0. The game window takes the title's place (a window of its
# own); on a busy machine (the sanitizer build beside other tests) that takes a while, and a
# click that came too early may have been lost, so the clicks are made once more if no game
# window shows within 15 s (the title then may be gone already: that click fails harmlessly).
game_win=""
for attempt in 1 2; do
    at "$win" 320 240 1 1 || true
    at "$win" 340 315 1 1 || true
    at "$win" 290 290 1 1.5 || true
    for _ in $(seq 150); do
        game_win=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | grep -vx "$win" | head -n 1) || true
        [[ -n "$game_win" ]] && break
        sleep 0.1
    done
    [[ -n "$game_win" ]] && break
    echo "no game window within 15 s of Start (attempt $attempt)" >&2
done
[[ -n "$game_win" ]] || fail "no game window within 15 s of Start, twice"
at "$game_win" 320 80 1 2  # a strike from the lit bulb: it clears stage 0
# Whichever window shows now (a cleared stage may have moved on), the pause dialog and Esc.
visible() { xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | head -n 1; }
now=$(visible)
[[ -n "$now" ]] || fail "no window after the strike"
at "$now" 320 240 3
now=$(visible)
[[ -n "$now" ]] || fail "no window after the pause"
# Esc leaves the game: its window may be gone before the key's release reaches it.
xdotool key --window "$now" Escape 2>/dev/null || true
sleep 1
kill -0 "$game_pid" 2>/dev/null || fail "the game ended during the session"
kill -TERM "$game_pid"
status=0
wait "$game_pid" || status=$?
game_pid=""
((status == 0)) || fail "the game ended with status $status"
! grep -q 'Sanitizer' "$work/game.log" || fail "a sanitizer report"
echo "PASS: session played, clean end"
