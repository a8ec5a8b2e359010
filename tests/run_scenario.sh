#!/usr/bin/env bash
# Runs one scenario transcript through the driver and diffs what it prints with what it must.
# A transcript is driver commands; a line starting with "= " is a line the driver must print
# at that point. Options for the driver go on a first line "#! --seed N" or "#! --app-dir D";
# "@SRC@" in a transcript stands for the repository and "@TMP@" for a fresh scratch folder.
set -euo pipefail
sim=$1
transcript=$2
src=$(cd "$(dirname "$0")/.." && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sed -e "s|@SRC@|$src|g" -e "s|@TMP@|$tmp|g" "$transcript" > "$tmp/transcript"
opts=$(sed -n '1s/^#! *//p' "$tmp/transcript")
grep -v '^= ' "$tmp/transcript" > "$tmp/script" || true
{ grep '^= ' "$tmp/transcript" || true; } | sed 's/^= //' > "$tmp/expected"
# shellcheck disable=SC2086
if ! "$sim" $opts "$tmp/script" > "$tmp/actual" 2> "$tmp/errors"; then
  echo "the driver failed:"; cat "$tmp/errors"; exit 1
fi
if ! diff -u "$tmp/expected" "$tmp/actual"; then
  echo "scenario $(basename "$transcript") differs (- expected, + printed)"; exit 1
fi
