#!/usr/bin/env bash
# The desktop entry and the AppStream metainfo pass their validators with no error, warning or
# hint, and name each other and the icon consistently.
# usage: dist_metadata.sh SOURCE_DIR
set -euo pipefail
src=${1:?usage: dist_metadata.sh SOURCE_DIR}
app_id=io.github.korvane.korvane
desktop="$src/dist/$app_id.desktop"
metainfo="$src/dist/$app_id.metainfo.xml"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# desktop-file-validate exits 0 on warnings: any output at all counts.
if ! out=$(desktop-file-validate "$desktop" 2>&1) || [[ -n "$out" ]]; then
    fail "desktop-file-validate: $out"
fi
# --strict fails on everything above a pedantic hint.
out=$(appstreamcli validate --no-net --strict "$metainfo" 2>&1) || fail "appstreamcli validate: $out"

grep -qx "Categories=Game;LogicGame;" "$desktop" || fail "the desktop entry's categories are not Game;LogicGame;"
grep -qx "Icon=$app_id" "$desktop" || fail "the desktop entry's icon is not $app_id"
grep -qx "Exec=korvane" "$desktop" || fail "the desktop entry does not start korvane"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
    fail "the metainfo does not launch $app_id.desktop"
for shot in title stage endless; do
    [[ -f "$src/dist/screenshots/$shot.png" ]] || fail "no screenshot $shot.png"
    grep -q "/dist/screenshots/$shot.png</image>" "$metainfo" || fail "the metainfo does not show $shot.png"
done

if ((failures > 0)); then
    exit 1
fi
echo "PASS: desktop entry and metainfo validate"
