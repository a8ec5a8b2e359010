# Sourced by the benches that need a database: a PostgreSQL 15 of its own in a scratch folder
# $tmp (as `nobody` when run as root; a Unix socket only), its address in $pg, the ranking
# settings in $tmp/ranking.cfg, and a cleanup on exit that ends every pid in $pids first.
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
