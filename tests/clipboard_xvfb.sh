#!/usr/bin/env bash
# Share in the real game's stage editor puts `korvane --stage CODE` on the desktop's clipboard:
# the game under a private X server, the editor opened with E on the stage menu, Share pressed;
# another program (SDL's own clipboard, through python3's ctypes) then reads the clipboard,
# which must hold the command with the code korvane-sim's editor shows for the same stage.
# usage: clipboard_xvfb.sh PATH/TO/korvane PATH/TO/korvane-sim
set -euo pipefail

game=${1:?usage: clipboard_xvfb.sh KORVANE KORVANE_SIM}
sim=${2:?usage: clipboard_xvfb.sh KORVANE KORVANE_SIM}

# shellcheck source=tests/lib/session.sh
source "$(dirname "${BASH_SOURCE[0]}")/lib/session.sh"

xvfb_start "$work" || fail "no X server"
SDL_AUDIODRIVER=dummy KORVANE_SCALE=1 "$game" >"$work/game.log" 2>&1 &
game_pid=$!
game_window

at() { xdotool mousemove $((ox + $1)) $((oy + $2)); sleep 0.05; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.3; }
sleep 0.7
click 320 240   # the flickering title: on to the menu
click 340 315   # "B  m o d e": the stage menu
xdotool key e
sleep 0.5
click 560 335   # Share

code=$(printf 'click 320 240\nclick 340 315\nkey 101\nstate editor.Code\n' | "$sim" |
    sed -n 's/^editor\.Code=//p')
[[ -n $code ]] || fail "korvane-sim's editor showed no code"
got=$(timeout 20 python3 - <<'PY'
import ctypes
import sys

sdl = ctypes.CDLL("libSDL2-2.0.so.0")
if sdl.SDL_Init(0x20) != 0:  # SDL_INIT_VIDEO
    sys.exit("SDL_Init failed")
sdl.SDL_GetClipboardText.restype = ctypes.c_void_p
text = sdl.SDL_GetClipboardText()
print(ctypes.string_at(text).decode() if text else "")
PY
) || fail "the clipboard could not be read"
[[ $got == "korvane --stage $code" ]] ||
    fail "the clipboard holds '$got', not 'korvane --stage $code'"
echo "PASS: Share put '$got' on the clipboard"
