#!/usr/bin/env bash
# Files that are not what they should be: a link to /dev/zero, a FIFO, a folder, a 1 GB sparse
# file and an empty file, in the place of a stage, of ranking.cfg and of a sound. Each time the
# program starts (or sends) within 2 seconds, stays under 200 MB, and does what it does when the
# file is missing.
# usage: hostile_files.sh PATH/TO/korvane-sim PATH/TO/korvane BUILD_DIR
set -euo pipefail
sim=${1:?usage: hostile_files.sh SIM GAME BUILD_DIR}
game=${2:?usage: hostile_files.sh SIM GAME BUILD_DIR}
build=${3:?usage: hostile_files.sh SIM GAME BUILD_DIR}

# shellcheck source=tests/lib/xvfb.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.sh"
work=$(mktemp -d)
game_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill -KILL "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
    xvfb_stop
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

kinds=(zero fifo folder sparse empty)
# Puts a hostile file of KIND at PATH.
hostile() {
    rm -rf "$2"
    case $1 in
    zero) ln -s /dev/zero "$2" ;;
    fifo) mkfifo "$2" ;;
    folder) mkdir "$2" ;;
    sparse) truncate -s 1G "$2" ;;
    empty) : >"$2" ;;
    esac
}

# 200 MB; in a build whose program already takes more with good files (the sanitizers' shadow
# memory), at most 50 MB above what it takes then.
limit_kb=$((200 * 1024))
raise_limit() { ((limit_kb >= $1 + 50 * 1024)) || limit_kb=$(($1 + 50 * 1024)); }
# Runs the driver on a program folder and a script with a 2-second limit; prints what it prints.
sim_run() { # FOLDER SCRIPT NAME
    local status=0
    timeout 2 /usr/bin/time -f %M -o "$work/$3.kb" "$sim" --app-dir "$1" --seed 3 "$2" \
        >"$work/$3.out" 2>"$work/$3.err" || status=$?
    ((status == 0)) || fail "$3: the driver ended with status $status (124: over 2 s)"
    local kb
    kb=$(tail -n 1 "$work/$3.kb" 2>/dev/null || echo 0)
    ((kb < limit_kb)) || fail "$3: peak memory ${kb} KB"
}
expect_same() { # NAME REFERENCE
    diff -u "$work/$2.out" "$work/$1.out" >&2 || fail "$1 differs from $2"
}
expect_lines() { # NAME N
    local n
    n=$(wc -l <"$work/$1.err")
    ((n == $2)) || { fail "$1: $n lines on standard error, not $2"; cat "$work/$1.err" >&2; }
}

# ---- a stage file: stage 0 as the only file, started from the picker ----
cat >"$work/stage.txt" <<'SCRIPT'
click 320 240
click 340 315
click 290 290
wait 700
board
state window StrikesLeft BlockCount
SCRIPT
mkdir -p "$work/stage/stage"
sim_run "$work/stage" "$work/stage.txt" stage-missing
raise_limit "$(tail -n 1 "$work/stage-missing.kb")"
grep -q '^window=game$' "$work/stage-missing.out" || fail "no stage game without a stage file"
for k in "${kinds[@]}"; do
    hostile "$k" "$work/stage/stage/0.stg"
    sim_run "$work/stage" "$work/stage.txt" "stage-$k"
    expect_same "stage-$k" stage-missing
done

# ---- ranking.cfg: an endless game to its end, then "Yes" in the ranking dialog ----
{
    echo "click 320 240"
    echo "click 160 110"
    for y in 0 1 2 3 4 5 6 7 8; do for x in 0 1 2 3 4 5 6 7 8; do echo "set $x $y 15"; done; done
    echo "wait 4250"
    echo "state Frame2.Visible"
    echo "click 350 295"
    echo "urls"
} >"$work/ranking.txt"
mkdir -p "$work/ranking"
printf 'address = https://rank.example/r.cgi\n' >"$work/ranking/ranking.cfg"
sim_run "$work/ranking" "$work/ranking.txt" ranking-valid
grep -q '^https://rank.example/r.cgi?' "$work/ranking-valid.out" || fail "a valid ranking.cfg sends nothing"
rm "$work/ranking/ranking.cfg"
sim_run "$work/ranking" "$work/ranking.txt" ranking-missing
grep -q '^Frame2.Visible=1$' "$work/ranking-missing.out" || fail "no ranking dialog"
for k in "${kinds[@]}"; do
    hostile "$k" "$work/ranking/ranking.cfg"
    sim_run "$work/ranking" "$work/ranking.txt" "ranking-$k"
    expect_same "ranking-$k" ranking-missing
    # One line for a file refused; an empty file is simply a file without settings.
    expect_lines "ranking-$k" "$([[ $k == empty ]] && echo 0 || echo 1)"
done

# ---- a sound: the real game on a private X server, Title.wav replaced ----
xvfb_start "$work" || { echo "FAIL: no X server" >&2; exit 1; }
# The game finds its files beside its own binary: a copy in a folder of its own.
mkdir -p "$work/game"
cp "$game" "$work/game/korvane"
cp -r "$build/stage" "$build/oto" "$build/ranking.cfg" "$work/game/"
# Starts the game; sets `ms` to how many milliseconds its window took to show (or 99999).
start_game() { # NAME
    local start
    ms=99999
    start=$(date +%s%N)
    SDL_AUDIODRIVER=dummy "$work/game/korvane" >"$work/$1.out" 2>"$work/$1.err" &
    game_pid=$!
    for _ in $(seq 400); do
        if xdotool search --onlyvisible --name '^Korvane$' >/dev/null 2>&1; then
            ms=$((($(date +%s%N) - start) / 1000000))
            break
        fi
        sleep 0.02
    done
}
end_game() { # NAME
    kill -TERM "$game_pid" 2>/dev/null || true
    local status=0
    wait "$game_pid" || status=$?
    game_pid=""
    ((status == 0)) || { fail "$1: the game ended with status $status"; cat "$work/$1.err" >&2; }
}
# With its own sounds first: on a busy machine (or a sanitizer build) the game itself may take
# longer than the 2 seconds; a bad sound may then take no more than twice that, and 1 s.
start_game sound-shipped
reference=$ms
raise_limit "$(awk '/^VmHWM:/ {print $2}' "/proc/$game_pid/status")"
end_game sound-shipped
allowed=$((reference > 1000 ? 2 * reference + 1000 : 2000))
echo "sound-shipped: window in $reference ms; allowed $allowed ms and $limit_kb KB"
for k in "${kinds[@]}"; do
    hostile "$k" "$work/game/oto/Title.wav"
    start_game "sound-$k"
    if ((ms <= allowed)); then
        kb=$(awk '/^VmHWM:/ {print $2}' "/proc/$game_pid/status")
        ((kb < limit_kb)) || fail "sound-$k: peak memory ${kb} KB"
        echo "sound-$k: window in $ms ms, peak ${kb} KB"
    else
        fail "sound-$k: no window within $allowed ms"
        kill -0 "$game_pid" 2>/dev/null || { echo "(the game had ended)" >&2; cat "$work/sound-$k.err" >&2; }
    fi
    end_game "sound-$k"
    expect_lines "sound-$k" "$([[ $k == empty ]] && echo 0 || echo 1)"
done

((failures == 0)) || exit 1
echo "PASS: stage, ranking.cfg and sound as ${kinds[*]}"
