#!/usr/bin/env bash
# Builds the browser game (scripts/web, into SOURCE/build-web) and plays it end to end in
# headless Chromium against korvane-sim's shots, on phones, a tablet and a desktop, by touch and
# by mouse, offline and served by korvane-ranking; first checks the bytes the page fetches before
# its first picture against their budget. Usage: web_e2e.sh SOURCE BUILD
set -euo pipefail
source=$1 build=$2
KORVANE_BUILD="$build" "$source/scripts/web" >/dev/null
# The bytes before the first picture: past the budget the test fails here.
node "$source/tools/web-budget.mjs" --bytes "$source/build-web"
"$source/tests/web/install.sh"
cmake --build "$build" --target korvane-sim korvane_data >/dev/null
# The ranking server, where the build has it: the page's "Yes" is sent to it.
if grep -q '^KORVANE_SERVER:BOOL=ON' "$build/CMakeCache.txt"; then
    cmake --build "$build" --target korvane-ranking >/dev/null
fi
exec node "$source/tests/web/e2e.mjs" "$source" "$build"
