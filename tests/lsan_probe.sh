#!/usr/bin/env bash
# Runs lsan_probe with the test suite's own sanitizer settings: its forgotten patterns must be
# reported, and nothing of the renderer's start-up.
# usage: lsan_probe.sh PATH/TO/lsan_probe
set -uo pipefail
probe=${1:?usage: lsan_probe.sh PATH/TO/lsan_probe}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$probe" >"$log" 2>&1
status=$?
fail() { echo "FAIL: $*" >&2; cat "$log" >&2; exit 1; }
((status != 0)) || fail "the forgotten patterns were not reported (status 0)"
grep -q 'ERROR: LeakSanitizer: detected memory leaks' "$log" || fail "no leak report"
grep -q 'forgetPatterns' "$log" || fail "the report does not name forgetPatterns"
! grep -q 'findFontFile' "$log" || fail "the renderer's start-up is reported as well"
echo "PASS: the forgotten fontconfig patterns are reported, the start-up is not"
