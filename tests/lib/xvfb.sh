# shellcheck shell=bash
# The test X server, for the scripts that run the real game: sourced, not run.
#
#   xvfb_start WORK [WxH]  starts a private Xvfb of that size (1024x768 unless given) on a display
#                          number it picks itself (-displayfd: no guessing, no clash with another
#                          server), waits up to 10 s for it and exports DISPLAY. WORK is a scratch
#                          folder for the display number and the server's log. On failure it says
#                          why on standard error and returns 1.
#   xvfb_stop              ends the server xvfb_start started, and only that one, and waits for it.
#
# It also points XDG_STATE_HOME into WORK: the game keeps what it remembers between runs there,
# so every game a test starts starts as new and leaves nothing in the home folder.
#
# The server runs with -noreset: by default it resets when its last client leaves, and a game
# started in that moment finds no display. Without -listen tcp it takes no network connection.

xvfb_pid=""

xvfb_start() {
    local work=${1:?usage: xvfb_start WORK [WxH]} size=${2:-1024x768} _
    export XDG_STATE_HOME="$work/state"
    rm -f "$work/display"
    Xvfb -displayfd 5 -screen 0 "${size}x24" -nolisten tcp -noreset \
        5>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
        [[ -s "$work/display" ]] && break
        if ! kill -0 "$xvfb_pid" 2>/dev/null; then
            echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2
            xvfb_pid=""
            return 1
        fi
        sleep 0.1
    done
    if [[ ! -s "$work/display" ]]; then
        echo "Xvfb named no display within 10 s" >&2
        return 1
    fi
    DISPLAY=":$(tr -d '[:space:]' <"$work/display")"
    export DISPLAY
}

xvfb_stop() {
    if [[ -n "$xvfb_pid" ]] && kill -0 "$xvfb_pid" 2>/dev/null; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    xvfb_pid=""
}
