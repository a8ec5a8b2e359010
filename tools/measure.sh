#!/usr/bin/env bash
# What the game costs the machine, measured on a private X server (Xvfb):
#   - CPU share of all its threads over a window of S seconds in four states: the title menu
#     standing still, a stage board standing still, an endless game running with no input,
#     and an endless game with strikes and bursts (the pointer pressing every bulb in turn);
#   - its peak memory (VmHWM) after those four states, about two minutes of play;
#   - the first-frame time: from starting the program to the first pixel of the title on the
#     screen, over several starts;
#   - the speed of korvane-sim on an endless game of M minutes, as a multiple of real time.
# Each figure is given as min / median / max over the runs.
#
# usage: tools/measure.sh [--runs N] [--seconds S] [--starts N] [--sim-runs N] [--sim-minutes M]
#                         [BUILD_DIR]
# BUILD_DIR holds korvane and korvane-sim (default: build). Needs Xvfb, xdotool and python3.
set -euo pipefail

runs=3 seconds=30 starts=10 sim_runs=5 sim_minutes=10 build=build
while (($#)); do
    case "$1" in
        --runs) runs=$2; shift 2 ;;
        --seconds) seconds=$2; shift 2 ;;
        --starts) starts=$2; shift 2 ;;
        --sim-runs) sim_runs=$2; shift 2 ;;
        --sim-minutes) sim_minutes=$2; shift 2 ;;
        -h|--help) sed -n '2,15p' "$0"; exit 0 ;;
        -*) echo "measure.sh: unknown option $1" >&2; exit 2 ;;
        *) build=$1; shift ;;
    esac
done
game=$(realpath "$build/korvane")
sim=$(realpath "$build/korvane-sim")
[[ -x "$game" && -x "$sim" ]] || { echo "measure.sh: no korvane and korvane-sim in $build" >&2; exit 2; }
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

# A private server with a black root, so that the first pixel of the title stands out.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1024x768x24 -br -nolisten tcp >"$work/xvfb.log" 2>&1 &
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

click() { xdotool mousemove --window "$win" "$1" "$2" click 1; }

# The pointer presses all 36 bulbs in turn, over and over, for the measuring window: only the
# lit one strikes, and the strikes burst what lies on their way. One xdotool does it all.
press_bulbs() {
    local args=() m x y
    for m in $(seq 0 8); do
        x=$((185 + 30 * m + 15)) y=$((105 + 30 * m + 15))
        args+=("$x 82" "477 $y" "$x 397" "162 $y")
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

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); $game"

# ---- four states and the peak memory, once per run ----
for run in $(seq "$runs"); do
    "$game" >"$work/game.log" 2>&1 &
    game_pid=$!
    win=$(timeout 20 xdotool search --sync --onlyvisible --name '^Korvane$' | head -n1)
    sleep 2
    click 320 240 && sleep 1                     # the menu
    measure_cpu >>"$work/cpu-menu"
    click 170 115 && sleep 1                     # A mode: the endless game
    measure_cpu >>"$work/cpu-endless"
    xdotool key --window "$win" Escape && sleep 1
    click 170 115 && sleep 1                     # a new one, and strikes
    press_bulbs >>"$work/cpu-bursts"
    xdotool key --window "$win" Escape && sleep 1
    click 345 315 && sleep 0.5 && click 290 290  # B mode, Start: stage 0
    sleep 2                                      # its blocks have appeared
    measure_cpu >>"$work/cpu-stage"
    kill -0 "$game_pid" 2>/dev/null || { cat "$work/game.log" >&2; echo "measure.sh: the game ended early" >&2; exit 1; }
    awk '/VmHWM/ { printf "%.1f\n", $2 / 1024 }' "/proc/$game_pid/status" >>"$work/memory"
    kill "$game_pid"
    wait "$game_pid" 2>/dev/null || true
    game_pid=""
done

# ---- first frame: from the start of the program to the title's first pixel on the screen ----
python3 - "$game" "$starts" >"$work/first" <<'EOF'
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
def drawn():
    img = x.XGetImage(dpy, root, 512 - W // 2, 384, W, 1, 0xFFFFFFFF, 2)  # ZPixmap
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

echo "CPU over ${seconds} s, % of a core (min / median / max of $runs):"
echo "  menu still           $(stats %.3f <"$work/cpu-menu")"
echo "  stage board still    $(stats %.3f <"$work/cpu-stage")"
echo "  endless, no input    $(stats %.3f <"$work/cpu-endless")"
echo "  endless with bursts  $(stats %.3f <"$work/cpu-bursts")"
echo "peak memory (VmHWM) after the four states, MB: $(stats %.1f <"$work/memory")"
echo "first frame, ms over $starts starts: $(stats %.0f <"$work/first")"
echo "korvane-sim, ${sim_minutes}-minute endless game over $sim_runs runs, x real time:"
echo "  by wall time         $(stats %.0f <"$work/sim")"
echo "  by CPU time          $(stats %.0f <"$work/sim-cpu")"
