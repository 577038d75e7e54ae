#!/usr/bin/env bash
# Union and difference of wide rows: two relations of ROWS rows (half of B's
# rows in A) of K INTEGER attributes each, for each K, timed inside the
# engine (dbms_bench_queries --attributes K, the median of R rounds) on one
# processor (taskset) and one thread. Wall time should grow as K does: the
# table gives each K's time over the first K's.
#
#   bash bench/wide.sh [--rows ROWS] [--attributes "K ..."] [--rounds R]
#
#   --rows ROWS        rows of each operand (default 1000)
#   --attributes "K.." attribute counts (default "125 250 500 1000")
#   --rounds R         rounds of each query (default 31)
#
# BUILD names the build directory (default build). Needs taskset.
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=1000 widths="125 250 500 1000" rounds=31

while (($#)); do
  case $1 in
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --attributes) widths=${2:?--attributes needs a list}; shift ;;
    --rounds) rounds=${2:?--rounds needs a count}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v taskset >/dev/null || die "needs taskset (Debian package util-linux)"
build_targets dbms_bench_queries
tool=$build/bench/dbms_bench_queries
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')

echo "union and difference of $rows rows of K attributes, one processor, median of $rounds rounds (seconds)"
printf '| %-10s | %6s | %10s | %12s |\n' query K seconds "K / first K"
printf '| %-10s | %6s | %10s | %12s |\n' ---------- ------ ---------- ------------
for q in union difference; do
  first=
  for k in $widths; do
    seconds=$(taskset -c "$cpu" "$tool" --threads 1 --rounds "$rounds" --attributes "$k" "$q" "$rows")
    [[ -n $first ]] || first=$seconds
    printf '| %-10s | %6s | %10s | %12s |\n' "$q" "$k" "$seconds" "$(div "$seconds" "$first")"
  done
done
echo "target: the last K's time within 10 times the first's for 8 times the attributes"
