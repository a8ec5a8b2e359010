# shellcheck shell=bash
# The opening the display tests share: sourced, not run. It sources xvfb.sh, and gives
#   work          a scratch folder, removed at the end
#   game_pid      the game a test started in the background ("" for none): ended at the end
#   stop_game [SIGNAL]  ends that game (KILL unless told) and waits for it
#   fail MSG...   says why on standard error, then the game's output ($work/game.log), exits 1
#   on_exit       a test's own last steps, if it defines this function: run after the game
#                 ends and before the X server stops
#   game_window   waits up to 20 s for the visible window named Korvane: its id in `win`, the
#                 top-left corner of its client area in `ox`, `oy`

# shellcheck source=tests/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

work=$(mktemp -d)
game_pid=""
# shellcheck disable=SC2034  # set for the scripts that source this
win="" ox=0 oy=0

stop_game() {
    if [[ -n "$game_pid" ]] && kill -0 "$game_pid" 2>/dev/null; then
        kill -"${1:-KILL}" "$game_pid" 2>/dev/null || true
        wait "$game_pid" 2>/dev/null || true
    fi
    game_pid=""
}

session_end() {
    stop_game
    if declare -F on_exit >/dev/null; then on_exit; fi
    xvfb_stop
    rm -rf "$work"
}
trap session_end EXIT

fail() {
    echo "FAIL: $*" >&2
    if [[ -s "$work/game.log" ]]; then
        echo "--- game output ---" >&2
        cat "$work/game.log" >&2
    fi
    exit 1
}

game_window() {
    local info
    win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Korvane$' | head -n 1) ||
        fail "no visible window named Korvane within 20 s"
    [[ -n "$win" ]] || fail "no visible window named Korvane"
    info=$(xwininfo -id "$win")
    ox=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
    oy=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
}
