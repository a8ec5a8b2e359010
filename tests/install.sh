#!/usr/bin/env bash
# cmake --install into a scratch prefix: the program folder, the launchers and the desktop
# files are where they belong; the installed korvane-sim, started through its launcher from
# another working directory, plays a stage from the installed data; the prefix still works
# once moved; and nothing under the prefix changed while the game ran.
# usage: install.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=${1:?usage: install.sh BUILD_DIR SOURCE_DIR}
src=${2:?usage: install.sh BUILD_DIR SOURCE_DIR}
app_id=io.github.korvane.korvane

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A space in the prefix catches a launcher that loses its quotes.
prefix="$tmp/the prefix"
cmake --install "$build" --prefix "$prefix" > "$tmp/install.log" || { cat "$tmp/install.log"; exit 1; }

# ---- the layout ----
program="$prefix/lib/korvane"
for f in korvane korvane-sim; do
    [[ -x "$program/$f" && ! -L "$program/$f" ]] || fail "lib/korvane/$f is not an executable file"
    [[ "$(readlink "$prefix/bin/$f")" == "../lib/korvane/$f" ]] ||
        fail "bin/$f is not a relative link to ../lib/korvane/$f"
done
cmp -s "$src/ranking.cfg" "$program/ranking.cfg" || fail "lib/korvane/ranking.cfg differs from the source's"
diff -r "$src/stage" "$program/stage" > /dev/null || fail "lib/korvane/stage differs from stage/"
diff -r "$src/oto" "$program/oto" > /dev/null || fail "lib/korvane/oto differs from oto/"
[[ -f "$prefix/share/applications/$app_id.desktop" ]] || fail "no desktop entry"
[[ -f "$prefix/share/metainfo/$app_id.metainfo.xml" ]] || fail "no AppStream metainfo"
for shot in title stage endless; do
    [[ -f "$prefix/share/korvane/screenshots/$shot.png" ]] || fail "no screenshot $shot.png"
done
# Each icon is as large as the folder it lies in says (the PNG header holds width, height).
for size in 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app_id.png"
    if [[ -f "$icon" ]]; then
        read -r w h < <(od -An -tu4 --endian=big -j16 -N8 "$icon")
        [[ "$w $h" == "$size $size" ]] || fail "icon ${size}x${size} is ${w}x${h}"
    else
        fail "no ${size}x${size} icon"
    fi
done
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$app_id.svg" ]] || fail "no scalable icon"

# Paths, kinds, modes, link targets, sizes, times and contents of everything under the prefix.
snapshot() {
    (cd "$1" && find . -printf '%p %y %m %l %s %T@\n' | LC_ALL=C sort &&
        find . -type f -exec sha256sum {} + | LC_ALL=C sort)
}
snapshot "$prefix" > "$tmp/before"

# ---- title, "B  m o d e", "S t a r t", a strike that clears stage 0 ----
# The working directory holds an empty stage folder: the game must read its own.
mkdir -p "$tmp/elsewhere/stage"
play() {
    (cd "$tmp/elsewhere" && "$1" --seed 1) <<'SCRIPT'
state window StageCount
click 320 240
click 340 315
click 290 290
wait 700
state window StageNo StrikesLeft
click 320 80
wait 600
state window StageNo
SCRIPT
}
stages=$(find "$src/stage" -name '*.stg' | wc -l)
expected="window=title
StageCount=$stages
window=game
StageNo=0
StrikesLeft=2
window=game
StageNo=1"
got=$(play "$prefix/bin/korvane-sim" 2>&1) || fail "the installed korvane-sim failed"
[[ "$got" == "$expected" ]] || fail "the installed korvane-sim played:
$got
expected:
$expected"
[[ -z "$(ls -A "$tmp/elsewhere/stage")" ]] || fail "the game wrote into the working directory"

# ---- nothing under the prefix changed ----
snapshot "$prefix" > "$tmp/after"
diff -u "$tmp/before" "$tmp/after" || fail "the install tree changed while the game ran"

# ---- the prefix moved as a whole still plays ----
mv "$prefix" "$tmp/moved"
got=$(play "$tmp/moved/bin/korvane-sim" 2>&1) || fail "korvane-sim in the moved prefix failed"
[[ "$got" == "$expected" ]] || fail "korvane-sim in the moved prefix played:
$got"

if ((failures > 0)); then
    echo "$failures failure(s)"
    exit 1
fi
echo "PASS: installed into a scratch prefix, played stage 0 from elsewhere, tree unchanged"
