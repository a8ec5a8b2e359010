#!/usr/bin/env bash
# The layers hold: no file of the program (src/app, title, game, assets, program) includes
# an SDL header or reads a clock, the driver uses nothing of SDL but the text rendering's
# surfaces, and only the game links SDL's video and loads SDL2_mixer (at run time, with the
# first sound).
#
# The folders of src/ are layers, and a folder includes only folders below it, never one
# beside or above it. From the bottom:
#
#   core      the rules, the stage file, the safe reader
#   config    the ranking settings
#   forms     the toolkit
#   platform  the edge's interface and its edges (platform/sdl, platform/headless, ...)
#   assets    the pictures and the window layouts
#   app       the application object and the shared module
#   title     the title window      } side by side: neither includes the other
#   game      the game window       }
#   program   the list of windows the application is given, and the windows by their classes
#   sim       the script driver
#   main      the mains and the session recorder
#
# No file is let off: the application holds its windows through one interface, and only the
# list of them (src/program) knows their own classes.
# usage: layering.sh SOURCE_DIR KORVANE KORVANE_SIM [OTHER_PROGRAM_WITHOUT_THE_EDGE...]
set -euo pipefail
src=${1:?usage: layering.sh SOURCE_DIR KORVANE KORVANE_SIM [...]}
game=${2:?}
shift 2
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# Lines of C++ files under the given folders that reach SDL or a clock, comments left out.
forbidden() {
    find "$@" -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 -r perl -ne '
        s{//.*}{};
        my $why =
            m{#\s*include\s*[<"](SDL2?/|SDL[_.]|chrono|ctime|time\.h|sys/time\.h)} ? "includes $1" :
            m{\b(SDL_\w+|Mix_\w+)} ? "calls $1" :
            m{\b(std::chrono|steady_clock|system_clock|high_resolution_clock|file_clock)\b} ? "reads $1" :
            m{(?:^|[^\w.>:]|std::|\W::)(time|clock|clock_gettime|gettimeofday|timespec_get|ftime)\s*\(} ? "reads $1()" :
            "";
        print "$ARGV:$.: $why\n" if $why;
        close ARGV if eof;'
}

# The check itself catches what it is for.
fixture=$(mktemp -d)
layers=$(mktemp -d)
trap 'rm -rf "$fixture" "$layers"' EXIT
while IFS= read -r line; do
    printf '%s\n' "$line" >"$fixture/case.cpp"
    [[ -n "$(forbidden "$fixture")" ]] || fail "the check misses: $line"
done <<'CASES'
#include <SDL2/SDL.h>
#include "SDL_mixer.h"
#include <chrono>
#include <ctime>
auto t = std::chrono::steady_clock::now();
const auto s = time(nullptr);
long c = std::time(0);
clock_gettime(CLOCK_MONOTONIC, &ts);
gettimeofday(&tv, nullptr);
Uint64 t = SDL_GetTicks64();
CASES
while IFS= read -r line; do
    printf '%s\n' "$line" >"$fixture/case.cpp"
    [[ -z "$(forbidden "$fixture")" ]] || fail "the check takes this for a clock: $line"
done <<'CASES'
// the time (in ms) since the load
int64_t now = platform().now();
t->setInterval(time);
int spawnTime(int level);
CASES

# Every include between the folders of src/ goes down the layers (see above). Prints each
# include that does not, and each folder that has no layer yet.
upward() {
    find "$1" -type f \( -name '*.cpp' -o -name '*.h' \) | perl -e '
        my @layers = (["core"], ["config"], ["forms"], ["platform"], ["assets"], ["app"],
                      ["title", "game"], ["program"], ["sim"], ["main"]);
        my %rank;
        for my $i (0 .. $#layers) { $rank{$_} = $i for @{ $layers[$i] } }
        my $root = shift;
        while (my $file = <STDIN>) {
            chomp $file;
            (my $rel = $file) =~ s{^\Q$root\E/}{};
            my ($from) = $rel =~ m{^([^/]+)/} or next;
            if (!exists $rank{$from}) { print "$rel: the folder $from has no layer\n"; next }
            open my $in, "<", $file or die "$file: $!";
            while (<$in>) {
                next unless m{^\s*#\s*include\s*"([^/"]+)/};
                my $to = $1;
                next if $to eq $from;
                next if exists $rank{$to} && $rank{$to} < $rank{$from};
                print "$rel:$.: includes $to/\n";
            }
        }' "$1"
}

# The check itself catches what it is for.
mkdir -p "$layers"/{core,forms,platform/sdl,app,title,game,program,sim}
check_include() {  # FILE INCLUDE: whether the layer check lets FILE include INCLUDE
    rm -f "$layers"/*/*.cpp "$layers"/*/*/*.cpp
    printf '#include "%s"\n' "$2" >"$layers/$1"
    [[ -z "$(upward "$layers")" ]]
}
while read -r file include verdict; do
    if check_include "$file" "$include"; then got=passes; else got=fails; fi
    [[ $got == "$verdict" ]] || fail "the layer check $got $file including $include"
done <<'CASES'
forms/a.cpp core/Board.h passes
platform/sdl/a.cpp platform/Input.h passes
platform/sdl/a.cpp forms/Form.h passes
game/a.cpp app/App.h passes
sim/a.cpp game/FrmGame.h passes
program/a.cpp game/FrmGame.h passes
program/a.cpp title/FrmTitle.h passes
sim/a.cpp program/ProgramApp.h passes
app/Windows.cpp game/FrmGame.h fails
app/Windows.cpp title/FrmTitle.h fails
game/a.cpp program/ProgramApp.h fails
title/a.cpp program/ProgramApp.h fails
app/App.cpp game/FrmGame.h fails
app/App.cpp title/FrmTitle.h fails
title/a.cpp game/FrmGame.h fails
forms/a.cpp platform/Platform.h fails
core/a.cpp forms/Picture.h fails
platform/a.cpp app/App.h fails
CASES
mkdir -p "$layers/elsewhere" && : >"$layers/elsewhere/a.h"
[[ -n "$(upward "$layers")" ]] || fail "the layer check misses a folder without a layer"

found=$(upward "$src/src")
[[ -z "$found" ]] || fail "an include runs up the layers:"$'\n'"$found"

# The program's own sources.
found=$(forbidden "$src/src/app" "$src/src/title" "$src/src/game" "$src/src/assets" "$src/src/program")
[[ -z "$found" ]] || fail "the program reaches SDL or a clock:"$'\n'"$found"
# Nothing above the edge knows it runs in a browser.
web=$(grep -rn '__EMSCRIPTEN__\|emscripten/' "$src/src/forms" "$src/src/app" "$src/src/title" \
    "$src/src/game" "$src/src/assets" || true)
[[ -z "$web" ]] || fail "the program knows the browser:"$'\n'"$web"
# The edge knows the program only through its interface.
edge=$(grep -rlE '#\s*include\s*"(app|title|game|assets|program)/' "$src/src/platform" || true)
[[ -z "$edge" ]] || fail "the platform includes the program: $edge"

# The core (rules, stage file, safe reader) and the ranking settings stand on nothing above
# them: no toolkit, platform, program or SDL header, so that the tools and the server can take
# them alone.
core=$(grep -rnE '#\s*include\s*[<"](forms|platform|app|title|game|assets|program|sim|main|config|SDL2?)[/_.]' \
    "$src/src/core" || true)
[[ -z "$core" ]] || fail "the core includes a layer above it:"$'\n'"$core"
config=$(grep -rnE '#\s*include\s*[<"](forms|platform|app|title|game|assets|program|sim|main|SDL2?)[/_.]' \
    "$src/src/config" || true)
[[ -z "$config" ]] || fail "the ranking settings include a layer above them:"$'\n'"$config"
found=$(forbidden "$src/src/core" "$src/src/config")
[[ -z "$found" ]] || fail "the core reaches SDL or a clock:"$'\n'"$found"

# The built programs: what each one takes from SDL. The text rendering needs SDL2_ttf and
# SDL's surfaces; windows, events, timers and sound belong to the game's edge alone. The edge
# loads SDL2_mixer by name when the first sound is opened, so the mixer shows as that name and
# the functions it looks up, not as a linked library.
sdl_symbols() { nm -D --undefined-only "$1" | awk '{print $2}' | grep -E '^(SDL|Mix)_' || true; }
mixer_lib=libSDL2_mixer-2.0.so.0
loads_mixer() { grep -qaF "$mixer_lib" "$1" && grep -qaF Mix_PlayChannelTimed "$1"; }
links_mixer() { objdump -p "$1" | grep -E '^\s*NEEDED' | grep -qF libSDL2_mixer; }
loads_mixer "$game" || fail "$game does not load $mixer_lib: is grep working?"
! links_mixer "$game" || fail "$game links SDL2_mixer: it would load at start-up"
[[ -z "$(sdl_symbols "$game" | grep -E '^Mix_')" ]] || fail "$game links SDL2_mixer's functions"
[[ -n "$(sdl_symbols "$game" | grep -xE 'SDL_CreateWindow')" ]] || fail "$game opens no window?"
for program in "$@"; do
    extra=$(sdl_symbols "$program" | grep -vE '^SDL_(\w*Surface\w*|RW\w+|GetError|free|malloc)$' || true)
    [[ -z "$extra" ]] || fail "$(basename "$program") uses SDL beyond the text rendering:"$'\n'"$extra"
    ! loads_mixer "$program" && ! links_mixer "$program" ||
        fail "$(basename "$program") uses SDL2_mixer"
done

((failed == 0)) || exit 1
echo "PASS: the includes go down the layers; the program reaches no SDL and no clock; only the game links the edge"
