#!/usr/bin/env bash
# Benchmark of dbms-file: importing a CSV file of N rows and five columns
# (two INTEGER, three VARCHAR) as a database file, and exporting that
# database as CSV, beside what dbms takes to OPEN the same database and what
# the sqlite3 shell takes to .import the same CSV file into a database file
# and to write the table with .mode csv. Each round runs the five in turn;
# the table gives the median of the rounds and the ratios within one run.
# The export must give the CSV file back, byte for byte but for the CRLF
# line ends, or the script fails; no timing ever makes it fail.
#
#   bash bench/file.sh [--smoke] [--rows N] [--runs R]
#
#   --smoke    2,000 rows, one round: a check that all runs, for CI
#   --rows N   rows of the CSV file (default 1000000)
#   --runs R   rounds (default 3)
#
# BUILD names the build directory (default build); the script builds dbms
# and dbms-file there first. Needs sqlite3 (Debian package sqlite3).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=1000000
runs=3
smoke=0
while (($#)); do
  case $1 in
    --smoke) smoke=1 rows=2000 runs=1 ;;
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --runs) runs=${2:?--runs needs a count}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v sqlite3 >/dev/null || die "needs sqlite3 (Debian package sqlite3)"

[[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j "${JOBS:-3}" --target dbms dbms-file >/dev/null
dbms=$build/dbms
file=$build/dbms-file

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

file_bench_csv "$rows" >data.csv

# seconds COMMAND...: runs it and writes its wall time in seconds.
seconds() {
  local start=$EPOCHREALTIME
  "$@"
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.4f\n", b - a }'
}
do_import() { "$file" import --force data.csv db; }
do_open() { printf 'OPEN db ;\n' | "$dbms" >/dev/null; }
do_export() { "$file" show --format csv db >export.csv; }
do_sqlite_import() { rm -f data.db && sqlite3 data.db '.import --csv data.csv t'; }
do_sqlite_export() { sqlite3 data.db '.mode csv' '.headers on' 'SELECT * FROM t;' >sqlite.csv; }

names=(import open export sqlite_import sqlite_export)
declare -A times
for ((round = 1; round <= runs; round++)); do
  for name in "${names[@]}"; do times[$name]+="$(seconds "do_$name") "; done
  tr -d '\r' <export.csv | cmp -s - data.csv || die "the export differs from the CSV file"
  tr -d '\r' <sqlite.csv | cmp -s - data.csv || die "sqlite3's export differs from the CSV file"
done
declare -A m
# shellcheck disable=SC2086
for name in "${names[@]}"; do m[$name]=$(median ${times[$name]}); done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

echo "dbms-file benchmark, $(date -u +%F), $(nproc) cores, sqlite3 $(sqlite3 --version | cut -d' ' -f1), median of $runs round(s)"
echo "$rows rows, 5 columns: data.csv $(($(wc -c <data.csv) / 1024)) KiB, db.txt $(($(wc -c <db.txt) / 1024)) KiB"
echo
printf '| %-40s | %8s | %10s |\n' "step" "seconds" "/ dbms OPEN"
printf '| %-40s | %8s | %10s |\n' "----------------------------------------" "--------" "----------"
row() { printf '| %-40s | %8s | %10s |\n' "$1" "$2" "$(ratio "$2" "${m[open]}")"; }
row "dbms OPEN db ; (the yardstick)" "${m[open]}"
row "dbms-file import data.csv db" "${m[import]}"
row "dbms-file show --format csv db" "${m[export]}"
row "sqlite3 .import --csv into a file" "${m[sqlite_import]}"
row "sqlite3 .mode csv SELECT * FROM t" "${m[sqlite_export]}"
echo
echo "sqlite3's .import over dbms-file import: $(ratio "${m[sqlite_import]}" "${m[import]}");" \
  "sqlite3's .mode csv over dbms-file show --format csv: $(ratio "${m[sqlite_export]}" "${m[export]}")"
((smoke)) && echo "smoke run: both exports give the CSV file back"
exit 0
