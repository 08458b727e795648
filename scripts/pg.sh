#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the tests and benchmarks, on 127.0.0.1 only.
#   scripts/pg.sh start [build-folder]   initialise (first time) and start; prints the
#                                        settings as shell exports (eval them)
#   scripts/pg.sh env   [build-folder]   print the settings only
#   scripts/pg.sh stop  [build-folder]   stop the cluster (its files stay for next time)
# The cluster lives in <build-folder>/pgdata (default build/; under root, a folder in
# the temporary folder when the postgres user cannot reach the build). A cluster that already
# runs is reused, so calling start twice is cheap. initdb refuses to run as root, so
# under root the cluster belongs to the "postgres" system user.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cmd="${1:-start}"
build="${2:-$root/build}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"
port="${QLRP_PG_PORT:-54329}"
bin="${QLRP_PG_BIN:-/usr/lib/postgresql/15/bin}"
data="$build/pgdata"
sock="$build/pgsock"
db=qlrp_test
role=qlrp
password=qlrp_test

if [ "$(id -u)" -eq 0 ]; then
  owner=postgres
  as_owner() { runuser -u postgres -- "$@"; }
  # The postgres user must reach the cluster's folder; a build below /root cannot be
  # reached, so the cluster then lives in the temporary folder, named after the build.
  if ! as_owner test -x "$build"; then
    tag="$(printf '%s' "$build" | md5sum | cut -c1-8)"
    data="${TMPDIR:-/tmp}/qlrp-pg-$tag/pgdata"
    sock="${TMPDIR:-/tmp}/qlrp-pg-$tag/pgsock"
    mkdir -p "$(dirname "$data")"
    chmod 755 "$(dirname "$data")"
  fi
else
  owner="$(id -un)"
  as_owner() { "$@"; }
fi

print_env() {
  echo "export QLRP_TEST_PG=\"host=127.0.0.1 port=$port dbname=$db user=$role password=$password\""
}

running() { as_owner "$bin/pg_ctl" -D "$data" status >/dev/null 2>&1; }

case "$cmd" in
  env)
    print_env
    ;;
  start)
    # Another build's cluster already serving this port is as good as our own.
    if ! running && "$bin/pg_isready" -q -h 127.0.0.1 -p "$port" &&
      PGPASSWORD="$password" "$bin/psql" -X -q -h 127.0.0.1 -p "$port" -U "$role" -d "$db" -c "SELECT 1" >/dev/null 2>&1; then
      print_env
      exit 0
    fi
    if ! running; then
      mkdir -p "$data" "$sock"
      chown "$owner" "$data" "$sock"
      chmod 700 "$data"
      if [ ! -f "$data/PG_VERSION" ]; then
        as_owner "$bin/initdb" -D "$data" -U postgres --auth-local=trust --auth-host=scram-sha-256 \
          --no-sync -E UTF8 --locale=C >"$build/pg-initdb.log" 2>&1 \
          || { cat "$build/pg-initdb.log" >&2; exit 1; }
      fi
      # A stale pid file of a cluster killed earlier would stop the start.
      rm -f "$data/postmaster.pid"
      as_owner "$bin/pg_ctl" -D "$data" -l "$data/server.log" -w -t 30 \
        -o "-p $port -k $sock -c listen_addresses=127.0.0.1 -c max_connections=200" start >/dev/null \
        || { tail -n 20 "$data/server.log" >&2; exit 1; }
    fi
    psql=(as_owner "$bin/psql" -X -q -h "$sock" -p "$port" -U postgres -d postgres -v ON_ERROR_STOP=1)
    if [ -z "$("${psql[@]}" -tAc "SELECT 1 FROM pg_roles WHERE rolname='$role'")" ]; then
      "${psql[@]}" -c "CREATE ROLE $role LOGIN PASSWORD '$password'"
    fi
    if [ -z "$("${psql[@]}" -tAc "SELECT 1 FROM pg_database WHERE datname='$db'")" ]; then
      "${psql[@]}" -c "CREATE DATABASE $db OWNER $role"
    fi
    # The role the host's SQL counter runs its queries as, made once by an administrator
    # as README says; the client grants it the ERP's tables itself.
    if [ -z "$("${psql[@]}" -tAc "SELECT 1 FROM pg_roles WHERE rolname='qlrp_sql_counter'")" ]; then
      "${psql[@]}" -c "CREATE ROLE qlrp_sql_counter NOLOGIN" -c "GRANT qlrp_sql_counter TO $role"
    fi
    print_env
    ;;
  stop)
    if running; then
      as_owner "$bin/pg_ctl" -D "$data" -m fast -w stop >/dev/null
    fi
    ;;
  *)
    echo "usage: $0 start|stop|env [build-folder]" >&2
    exit 2
    ;;
esac
