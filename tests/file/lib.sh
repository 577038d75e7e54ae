# Helpers of the tests of dbms-file, sourced by each: a scratch directory
# removed at exit, in which the test runs, and fail, which ends the test at
# the first failed check. Each test goes into the scratch directory once it
# has made its arguments absolute.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}

# start_postgres: a PostgreSQL cluster of the test's own in the scratch
# directory, reached through a socket there, stopped at exit; then psql
# holds the command that runs a script against it (ON_ERROR_STOP). Says
# SKIPPED and fails when there is no server or it does not start.
start_postgres() {
  local bin
  bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
  if [[ -z $bin || ! -x $bin/initdb ]]; then
    echo "SKIPPED PostgreSQL: no server programs (Debian package postgresql)"
    return 1
  fi
  pg_as=()
  if [[ $(id -u) == 0 ]]; then
    id postgres >/dev/null 2>&1 && command -v runuser >/dev/null || { echo "SKIPPED PostgreSQL: root without a postgres user"; return 1; }
    pg_as=(runuser -u postgres --)
    chmod 755 "$work"
    mkdir "$work/pg" && chown postgres "$work/pg"
  else
    mkdir "$work/pg"
  fi
  pg_bin=$bin
  trap '"${pg_as[@]}" "$pg_bin/pg_ctl" -D "$work/pg/data" -m immediate stop >/dev/null 2>&1; rm -rf "$work"' EXIT
  "${pg_as[@]}" "$bin/initdb" -D "$work/pg/data" -A trust -U tester -E UTF8 --locale=C.UTF-8 >"$work/pg.log" 2>&1 ||
    { echo "SKIPPED PostgreSQL: initdb failed: $(tail -3 "$work/pg.log")"; return 1; }
  "${pg_as[@]}" "$bin/pg_ctl" -D "$work/pg/data" -o "-k $work/pg -c listen_addresses=''" -w start >>"$work/pg.log" 2>&1 ||
    { echo "SKIPPED PostgreSQL: the server did not start: $(tail -3 "$work/pg.log")"; return 1; }
  psql=(psql -h "$work/pg" -U tester -d postgres -X -q -v ON_ERROR_STOP=1)
}
