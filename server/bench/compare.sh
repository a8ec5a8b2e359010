#!/usr/bin/env bash
# The ranking page on SQLite and on PostgreSQL against a static file of the same size, in one
# run, one after the other, each for the same time with wrk: a database of 100,000 entries on
# each (PostgreSQL 15 of its own in a scratch folder, as postgres.sh starts it).
# Usage: server/bench/compare.sh [BUILD_DIR] [SECONDS] [CONNECTIONS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
seconds=${2:-10}
connections=${3:-16}
pgbin=/usr/lib/postgresql/15/bin
tmp=$(mktemp -d)
as=()
if ((EUID == 0)); then
    chown nobody "$tmp"
    as=(runuser -u nobody --)
fi
pids=()
started=
cleanup() {
    for p in "${pids[@]}"; do kill -TERM "$p" 2>/dev/null || true; wait "$p" || true; done
    if [[ -n "$started" ]]; then "${as[@]}" "$pgbin/pg_ctl" -D "$tmp/data" -m fast -w stop >/dev/null || true; fi
    rm -rf "$tmp"
}
trap cleanup EXIT

"${as[@]}" "$pgbin/initdb" -D "$tmp/data" -A trust -U korvane -E UTF8 --locale=C.UTF-8 >/dev/null
"${as[@]}" "$pgbin/pg_ctl" -D "$tmp/data" -l "$tmp/postgres.log" -w \
    -o "-k $tmp -c listen_addresses=" start >/dev/null
started=1
pg="postgresql:///postgres?host=$tmp&user=korvane"
printf 'offset = 1000000\nmodulus1 = 131\nmodulus2 = 251\n' > "$tmp/ranking.cfg"
mkdir -p "$tmp/web"

start() {  # DB NAME [OPTIONS...]: a server, its address in $address
    local db=$1 name=$2
    shift 2
    "$build/korvane-ranking" --db "$db" --listen 127.0.0.1:0 --config "$tmp/ranking.cfg" \
        --rate-limit 0 "$@" > "$tmp/$name.address" 2> "$tmp/$name.log" &
    pids+=($!)
    for _ in $(seq 100); do [[ -s "$tmp/$name.address" ]] && break; sleep 0.05; done
    address=$(sed -n 's/^address = //p' "$tmp/$name.address")
}

start "$tmp/ranking.sqlite" sqlite --web "$tmp/web"
sqlite_address=$address
start "$pg" postgres
pg_address=$address
kill -TERM "${pids[0]}"; wait "${pids[0]}" || true
sqlite3 "$tmp/ranking.sqlite" <<'SQL'
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO entries (score, name, created)
SELECT abs(random() % 1000000), 'seed' || i, strftime('%s', 'now') - i FROM n;
SQL
psql -q "$pg" <<'SQL'
INSERT INTO entries (score, name, created)
SELECT (random() * 999999)::int, 'seed' || i, extract(epoch FROM now())::bigint - i
FROM generate_series(1, 100000) AS i;
UPDATE entry_count SET n = (SELECT count(*) FROM entries);
VACUUM ANALYZE entries;
SQL
start "$tmp/ranking.sqlite" sqlite2 --web "$tmp/web"
sqlite_address=$address
# A static file as large as the page, served by the same server.
curl -s "$sqlite_address" > "$tmp/web/page.html"
static_address=${sqlite_address%/ranking}/page.html
echo "page: $(wc -c < "$tmp/web/page.html") bytes; $seconds s each, $connections connections, wrk -t2"

run() {
    wrk -t2 -c"$connections" -d"${seconds}s" --latency "$2" > "$tmp/wrk"
    printf '%s: %s requests/s, p50 %s, p99 %s\n' "$1" \
        "$(awk '/Requests\/sec/ {print $2}' "$tmp/wrk")" \
        "$(awk '$1 == "50%" {print $2}' "$tmp/wrk")" "$(awk '$1 == "99%" {print $2}' "$tmp/wrk")"
    grep -E 'Non-2xx|Socket errors' "$tmp/wrk" || true
}
run "static file of the same size" "$static_address"
run "the ranking page on SQLite" "$sqlite_address"
run "the ranking page on PostgreSQL" "$pg_address"
run "static file again" "$static_address"
