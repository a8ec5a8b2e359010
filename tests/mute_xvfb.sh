#!/usr/bin/env bash
# The real game muted opens no audio device: under SDL's disk audio driver, a muted title (whose
# flash would play the thunder) writes no sound file, and the same title unmuted does.
# usage: mute_xvfb.sh PATH/TO/korvane
set -euo pipefail
# shellcheck source=tests/lib/xvfb.sh

game=${1:?usage: mute_xvfb.sh PATH/TO/korvane}
[[ -x "$game" ]] || { echo "FAIL: $game is not an executable" >&2; exit 1; }

# shellcheck source=tests/lib/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

xvfb_start "$work" || fail "no test X server"

# Plays the title for a few seconds (its flash, at 1.2 s, plays the thunder) with the disk
# audio driver writing to FILE; then ends the game. The rest of the arguments go to the game,
# or are VAR=value settings when they hold a '='.
play() {
    local file=$1
    shift
    local env_args=() game_args=()
    for a in "$@"; do
        if [[ $a == *=* ]]; then env_args+=("$a"); else game_args+=("$a"); fi
    done
    env SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$file" "${env_args[@]}" \
        "$game" "${game_args[@]}" >"$work/game.log" 2>&1 &
    game_pid=$!
    timeout 20 xdotool search --sync --onlyvisible --name '^Korvane$' >/dev/null ||
        fail "no visible window named Korvane within 20 s"
    sleep 4
    kill -TERM "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
}

size() { [[ -e $1 ]] && stat -c %s "$1" || echo 0; }

play "$work/plain.raw"
[[ $(size "$work/plain.raw") -gt 0 ]] || fail "unmuted, the disk audio driver wrote nothing"
play "$work/mute.raw" --mute
[[ $(size "$work/mute.raw") -eq 0 ]] || fail "--mute: $(size "$work/mute.raw") bytes of sound"
play "$work/env.raw" KORVANE_MUTE=1
[[ $(size "$work/env.raw") -eq 0 ]] || fail "KORVANE_MUTE=1: $(size "$work/env.raw") bytes of sound"
echo "PASS: unmuted $(size "$work/plain.raw") bytes of sound; --mute and KORVANE_MUTE=1 none"
