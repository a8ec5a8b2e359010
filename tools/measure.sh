#!/usr/bin/env bash
# What the game costs the machine, measured on a private 3840x2160 X server (Xvfb):
#   - CPU share of all its threads over a window of S seconds in six states: the flickering
#     title, the title menu standing still, a stage board standing still, the same game
#     paused, an endless game running with no input, and an endless game with strikes and
#     bursts (the pointer pressing every bulb in turn),
#     at each whole-number scale asked for (KORVANE_SCALE; 1, 2 and 4 by default);
#   - its peak memory (VmHWM) after those six states, about two minutes of play, at each scale;
#   - the frame cost at each scale: one present of a burst, of the play area and of the whole
#     picture (korvane-framecost), wall time and CPU time;
#   - the first-frame time: from starting the program to the first pixel of the title on the
#     screen, over several starts, at 1x;
#   - the speed of korvane-sim on an endless game of M minutes, as a multiple of real time.
# Each figure is given as min / median / max over the runs.
#
# usage: tools/measure.sh [--runs N] [--seconds S] [--starts N] [--sim-runs N] [--sim-minutes M]
#                         [--scales "1 2 4"] [BUILD_DIR]
# BUILD_DIR holds korvane, korvane-sim and korvane-framecost (default: build). Needs Xvfb,
# xdotool and python3.
set -euo pipefail

runs=3 seconds=30 starts=10 sim_runs=5 sim_minutes=10 scales="1 2 4" build=build
while (($#)); do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --starts) starts=$2; shift 2 ;;
        --sim-runs) sim_runs=$2; shift 2 ;;
        --sim-minutes) sim_minutes=$2; shift 2 ;;
        --scales) scales=$2; shift 2 ;;
        -h|--help) sed -n '2,19p' "$0"; exit 0 ;;
        -*) echo "measure.sh: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
game=$(realpath "$build/korvane")
sim=$(realpath "$build/korvane-sim")
framecost=$(realpath "$build/korvane-framecost")
[[ -x "$game" && -x "$sim" && -x "$framecost" ]] ||
    { echo "measure.sh: no korvane, korvane-sim and korvane-framecost in $build" >&2; exit 2; }
for tool in Xvfb xdotool python3; do
    command -v "$tool" >/dev/null || { echo "measure.sh: $tool is missing" >&2; exit 2; }
done

work=$(mktemp -d)
xvfb_pid="" game_pid=""
cleanup() {
    [[ -n "$game_pid" ]] && kill "$game_pid" 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# A private server with a black root, so that the first pixel of the title stands out; large
# enough for 4x.
screen_w=3840 screen_h=2160
exec 5>"$work/display"
# The game keeps nothing between these runs: each starts as new.
export XDG_STATE_HOME="$work/state"
Xvfb -displayfd 5 -screen 0 "${screen_w}x${screen_h}x24" -br -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 5>&-
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
[[ -s "$work/display" ]] || { cat "$work/xvfb.log" >&2; echo "measure.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# min / median / max of the numbers on standard input, with the given format.
stats() {
    sort -g | awk -v fmt="$1" '{ v[NR] = $1 } END {
        if (NR == 0) { print "none"; exit }
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf fmt " / " fmt " / " fmt "\n", v[1], m, v[NR] }'
}

# Nanoseconds on the CPU, all threads of the process together.
cpu_ns() {
    local sum=0 t
    for t in /proc/"$1"/task/*/schedstat; do
        read -r ns _ <"$t" 2>/dev/null && sum=$((sum + ns))
    done
    echo "$sum"
}

# Percent of one core that the game used over the measuring window.
measure_cpu() {
    local before after
    before=$(cpu_ns "$game_pid")
    sleep "$seconds"
    after=$(cpu_ns "$game_pid")
    awk -v a="$before" -v b="$after" -v s="$seconds" 'BEGIN { printf "%.3f\n", (b - a) / (s * 1e7) }'
}

# A click at client pixel (X, Y) of the game's picture, shown at $scale.
scale=1
click() { xdotool mousemove --window "$win" $((scale * $1 + scale / 2)) $((scale * $2 + scale / 2)) click "${3:-1}"; }

# The pointer presses all 36 bulbs in turn, over and over, for the measuring window: only the
# lit one strikes, and the strikes burst what lies on their way. One xdotool does it all.
press_bulbs() {
    local args=() m x y
    for m in $(seq 0 8); do
        x=$((185 + 30 * m + 15)) y=$((105 + 30 * m + 15))
        args+=("$((scale * x)) $((scale * 82))" "$((scale * 477)) $((scale * y))"
            "$((scale * x)) $((scale * 397))" "$((scale * 162)) $((scale * y))")
    done
    local cmd=() end=$((SECONDS + seconds)) p
    for _ in $(seq $((seconds * 25 / 36 + 1))); do
        for p in "${args[@]}"; do
            cmd+=(mousemove --window "$win" ${p} click 1 sleep 0.04)
        done
    done
    xdotool "${cmd[@]}" &
    local clicker=$!
    measure_cpu
    kill "$clicker" 2>/dev/null || true
    wait "$clicker" 2>/dev/null || true
}

# The game's window, once it is up. A search can trip over a window that SDL makes and drops at
# its start (BadWindow), so it is asked again until it answers.
find_window() {
    local w
    for _ in $(seq 200); do
        w=$(xdotool search --onlyvisible --name '^Korvane$' 2>/dev/null | head -n1) || true
        [[ -n "$w" ]] && { echo "$w"; return 0; }
        sleep 0.1
    done
    return 1
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $game"

# ---- four states and the peak memory, once per run and scale ----
for run in $(seq "$runs"); do
for scale in $scales; do
    KORVANE_SCALE=$scale "$game" >"$work/game.log" 2>&1 &
    game_pid=$!
    win=$(find_window) || { echo "measure.sh: no game window within 20 s" >&2; exit 1; }
    sleep 2
    measure_cpu >>"$work/cpu-title-$scale"       # the title's flicker (a sound device or not)
    click 320 240 && sleep 1                     # the menu
    measure_cpu >>"$work/cpu-menu-$scale"
    click 170 115 && sleep 1                     # A mode: the endless game
    measure_cpu >>"$work/cpu-endless-$scale"
    xdotool key --window "$win" Escape && sleep 1
    click 170 115 && sleep 1                     # a new one, and strikes
    press_bulbs >>"$work/cpu-bursts-$scale"
    xdotool key --window "$win" Escape && sleep 1
    click 345 315 && sleep 0.5 && click 290 290  # B mode, Start: stage 0
    sleep 2                                      # its blocks have appeared
    measure_cpu >>"$work/cpu-stage-$scale"
    click 300 300 3 && sleep 1
    measure_cpu >>"$work/cpu-paused-$scale"      # the right button: the pause dialog
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log" >&2; wait "$game_pid" || echo "measure.sh: the game ended early, status $?" >&2; exit 1; }
    awk '/VmHWM/ { printf "%.1f\n", $2 / 1024 }' "/proc/$game_pid/status" >>"$work/memory-$scale"
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
done
done

# ---- the frame cost at each scale ----
header=--header
for scale in $scales; do
    "$framecost" $header "$scale" >>"$work/framecost"
    header=""
done

# ---- first frame: from the start of the program to the title's first pixel on the screen ----
KORVANE_SCALE=1 python3 - "$game" "$starts" "$screen_w" "$screen_h" >"$work/first" <<'EOF'
import ctypes, os, signal, subprocess, sys, time
x = ctypes.CDLL("libX11.so.6")
x.XOpenDisplay.restype = ctypes.c_void_p
x.XOpenDisplay.argtypes = [ctypes.c_char_p]
x.XDefaultRootWindow.restype = ctypes.c_ulong
x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x.XGetImage.restype = ctypes.c_void_p
x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
dpy = x.XOpenDisplay(None)
root = x.XDefaultRootWindow(dpy)
W = 320  # a row across the middle of the screen, where the centred title shows
SW, SH = int(sys.argv[3]), int(sys.argv[4])
def drawn():
    img = x.XGetImage(dpy, root, SW // 2 - W // 2, SH // 2, W, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not img:
        return False
    data = ctypes.c_void_p.from_address(img + 16).value  # XImage.data
    row = ctypes.string_at(data, 4 * W)
    return any(row)
for _ in range(int(sys.argv[2])):
    while drawn():  # the last start's window is gone
        time.sleep(0.01)
    t0 = time.monotonic()
    p = subprocess.Popen([sys.argv[1]], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    while not drawn() and time.monotonic() - t0 < 20:
        time.sleep(0.001)
    print("%.0f" % ((time.monotonic() - t0) * 1000), flush=True)
    time.sleep(0.5)
    p.send_signal(signal.SIGTERM)
    p.wait()
EOF

# ---- the driver on a long endless game ----
# Wall time on an idle machine; on a loaded one the CPU time (user + system) is the fairer
# figure, so both are given.
TIMEFORMAT='%R %U %S'
for _ in $(seq "$sim_runs"); do
    { time printf 'click 320 240\nclick 170 115\nwait %d\n' $((sim_minutes * 60000)) |
        "$sim" >/dev/null; } 2>>"$work/sim-times"
done
awk -v ms=$((sim_minutes * 60000)) '{ printf "%.0f\n", ms / 1000 / $1 }' "$work/sim-times" >"$work/sim"
awk -v ms=$((sim_minutes * 60000)) '{ printf "%.0f\n", ms / 1000 / ($2 + $3) }' "$work/sim-times" \
    >"$work/sim-cpu"

for scale in $scales; do
    echo "at ${scale}x: CPU over ${seconds} s, % of a core (min / median / max of $runs):"
    echo "  title, flickering    $(stats %.3f <"$work/cpu-title-$scale")"
    echo "  menu still           $(stats %.3f <"$work/cpu-menu-$scale")"
    echo "  stage board still    $(stats %.3f <"$work/cpu-stage-$scale")"
    echo "  stage game paused    $(stats %.3f <"$work/cpu-paused-$scale")"
    echo "  endless, no input    $(stats %.3f <"$work/cpu-endless-$scale")"
    echo "  endless with bursts  $(stats %.3f <"$work/cpu-bursts-$scale")"
    echo "  peak memory (VmHWM) after the four states, MB: $(stats %.1f <"$work/memory-$scale")"
done
echo "frame cost, one present: median wall time (X server included) and CPU time of the game's side:"
sed 's/^/  /' "$work/framecost"
echo "first frame, ms over $starts starts: $(stats %.0f <"$work/first")"
echo "korvane-sim, ${sim_minutes}-minute endless game over $sim_runs runs, x real time:"
echo "  by wall time         $(stats %.0f <"$work/sim")"
echo "  by CPU time          $(stats %.0f <"$work/sim-cpu")"
