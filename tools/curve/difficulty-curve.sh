#!/usr/bin/env bash
# Draws the stages' difficulty (korvane-stagetool difficulty, over the slides of each recorded
# solution) by stage number into tools/curve/difficulty.png, the picture in the README.
# usage: tools/curve/difficulty-curve.sh [BUILD-FOLDER] [OUT.png]
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build}
out=${2:-tools/curve/difficulty.png}
cmake --build "$build" --target korvane-stagetool korvane-curve >/dev/null
table=$(mktemp)
trap 'rm -f "$table"' EXIT
n=0
while [[ -e stage/$n.stg ]]; do
    slides=$(grep -c '^#> slide' "tests/solutions/$n.txt" || true)
    figure=$("$build/tools/stagetool/korvane-stagetool" difficulty "stage/$n.stg" --slides "$slides" |
             sed -n 's/.*: figure \([0-9.]*\) .*/\1/p')
    [[ -n $figure ]] || { echo "stage $n: no figure" >&2; exit 1; }
    echo "$n $figure" >> "$table"
    n=$((n + 1))
done
"$build/tools/curve/korvane-curve" "$out" 30 < "$table"
echo "$out: $n stages"
