#!/usr/bin/env bash
# A bounded load test of korvane-ranking on loopback: a database of 100,000 entries, then the
# plain page and new entries, each for a fixed time, with wrk. Prints requests/s and latency.
# Usage: server/bench/run.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-10}
connections=${3:-16}
tmp=$(mktemp -d)
server_pid=
cleanup() {
    if [[ -n "$server_pid" ]]; then kill -TERM "$server_pid" 2>/dev/null || true; wait "$server_pid" || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

printf 'offset = 1000000\nmodulus1 = 131\nmodulus2 = 251\n' > "$tmp/ranking.cfg"
start() {
    "$build/korvane-ranking" --db "$tmp/ranking.sqlite" --listen 127.0.0.1:0 --config "$tmp/ranking.cfg" \
        --rate-limit 0 > "$tmp/address" 2> "$tmp/server.log" &
    server_pid=$!
    for _ in $(seq 100); do [[ -s "$tmp/address" ]] && break; sleep 0.05; done
    address=$(sed -n 's/^address = //p' "$tmp/address")
}
stop() { kill -TERM "$server_pid"; wait "$server_pid"; server_pid=; }

# The server makes the table; 100,000 entries go in directly.
start; stop
sqlite3 "$tmp/ranking.sqlite" <<'SQL'
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO entries (score, name, created)
SELECT abs(random() % 1000000), 'seed' || i, strftime('%s', 'now') - i FROM n;
SQL
echo "entries: $(sqlite3 "$tmp/ranking.sqlite" 'SELECT count(*) FROM entries')"
start
echo "== the ranking page (top 100 of the table), $seconds s, $connections connections"
wrk -t2 -c"$connections" -d"${seconds}s" --latency "$address"
echo "== new entries (each stored and answered with its page), $seconds s, $connections connections"
wrk -t2 -c"$connections" -d"${seconds}s" --latency -s "$here/entries.lua" "$address"
stop
echo "entries afterwards: $(sqlite3 "$tmp/ranking.sqlite" 'SELECT count(*) FROM entries')"
echo "integrity: $(sqlite3 "$tmp/ranking.sqlite" 'PRAGMA integrity_check')"
