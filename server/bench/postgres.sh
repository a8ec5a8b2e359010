#!/usr/bin/env bash
# The same load as run.sh, on PostgreSQL: a PostgreSQL 15 of its own in a scratch folder (as
# `nobody` when run as root; a Unix socket only; fsync and synchronous commit on, as a real
# one), a table of 100,000 entries, and two servers on it, each loaded by its own wrk at once.
# Prints each wrk's figures; the two servers' requests/s add up.
# Usage: server/bench/postgres.sh [BUILD_DIR] [SECONDS] [CONNECTIONS PER SERVER]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-10}
connections=${3:-8}
source "$here/scratch-postgres.sh"
db=$pg
address=()
start() {
    local n=${#pids[@]}
    "$build/korvane-ranking" --db "$db" --listen 127.0.0.1:0 --config "$tmp/ranking.cfg" \
        --rate-limit 0 > "$tmp/address$n" 2> "$tmp/server$n.log" &
    pids+=($!)
    for _ in $(seq 100); do [[ -s "$tmp/address$n" ]] && break; sleep 0.05; done
    address+=("$(sed -n 's/^address = //p' "$tmp/address$n")")
}

# The first server makes the tables; 100,000 entries go in directly.
start
psql -q "$db" <<'SQL'
INSERT INTO entries (score, name, created)
SELECT (random() * 999999)::int, 'seed' || i, extract(epoch FROM now())::bigint - i
FROM generate_series(1, 100000) AS i;
UPDATE entry_count SET n = (SELECT count(*) FROM entries);
VACUUM ANALYZE entries;
SQL
start
echo "entries: $(psql -tA "$db" -c 'SELECT n FROM entry_count'), servers: ${address[*]}"

both() {
    wrk -t1 -c"$connections" -d"${seconds}s" --latency "$@" "${address[0]}" > "$tmp/wrk0" &
    local w0=$!
    wrk -t1 -c"$connections" -d"${seconds}s" --latency "$@" "${address[1]}" > "$tmp/wrk1"
    wait "$w0"
    for i in 0 1; do
        echo "-- server $i"
        grep -E 'Requests/sec|^ +50%|^ +99%|Non-2xx|Socket errors' "$tmp/wrk$i"
    done
}
echo "== the ranking page, $seconds s, $connections connections to each of the two servers"
both
echo "== new entries, $seconds s, $connections connections to each of the two servers"
both -s "$here/entries.lua"
echo "entries afterwards: $(psql -tA "$db" -c 'SELECT count(*) FROM entries')" \
    "(counted: $(psql -tA "$db" -c 'SELECT n FROM entry_count'))"
