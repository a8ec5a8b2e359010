#!/usr/bin/env bash
# The stage of the day in the browser's machine: the core built with emscripten and run by
# Node.js gives, for the thirty dates of tests/daily.txt, the very codes recorded there (which
# the desktop build's Daily test makes too).
# usage: daily_wasm.sh REPO
set -euo pipefail
repo=${1:?usage: daily_wasm.sh REPO}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# Debian's emscripten: node finds acorn there, and node 20's own fetch confuses its loader.
export NODE_PATH=/usr/share/nodejs
export NODE_OPTIONS="${NODE_OPTIONS:-} --no-experimental-fetch"
em++ -std=c++20 -O2 -I"$repo/src" "$repo/tests/daily_wasm_main.cpp" "$repo"/src/core/*.cpp \
    -sALLOW_MEMORY_GROWTH=1 -o "$tmp/days.js"
node "$tmp/days.js" $(cut -d' ' -f1 "$repo/tests/daily.txt") > "$tmp/days.txt"
if ! diff -u "$repo/tests/daily.txt" "$tmp/days.txt"; then
    echo "FAIL: the WebAssembly build makes other stages of the day"
    exit 1
fi
echo "ok: $(wc -l < "$tmp/days.txt") days, the same stages"
