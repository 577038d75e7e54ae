#!/usr/bin/env bash
# A product after a pause and right after another: ROUNDS runs of
# dbms_bench_queries product N (N/100 rows times 1000, one thread, one round,
# on CPUS processors), each after a pause of PAUSE seconds, then ROUNDS runs
# back to back; for each, the query's own seconds, the process's system and
# user seconds and its minor faults (GNU time), then the median of each kind.
#
#   bash bench/product_pause.sh [--rows N] [--rounds ROUNDS] [--pause PAUSE] [--cpus C]
#
#   --rows N        rows (default 1500000: 15,000 times 1,000)
#   --rounds R      runs of each kind (default 20)
#   --pause S       seconds of the pause (default 5)
#   --cpus C        processors the run may use (default 1), from the first
#                   this script may run on: the engine's one thread, and
#                   the threads that supply a large block's pages
#
# BUILD names the build directory (default build). Needs GNU time and taskset.
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=1500000 rounds=20 pause=5 cpus=1

while (($#)); do
  case $1 in
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --rounds) rounds=${2:?--rounds needs a count}; shift ;;
    --pause) pause=${2:?--pause needs seconds}; shift ;;
    --cpus) cpus=${2:?--cpus needs a count}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
[[ -x /usr/bin/time ]] || die "needs GNU time (Debian package time)"
command -v taskset >/dev/null || die "needs taskset (Debian package util-linux)"
build_targets dbms_bench_queries
tool=$build/bench/dbms_bench_queries
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
cpu_list=$cpu-$((cpu + cpus - 1))

echo "product of $rows rows (one thread, processors $cpu_list): query s, system s, user s, minor faults"
for mode in pause back; do
  queries=() systems=()
  for ((i = 0; i < rounds; ++i)); do
    [[ $mode == pause ]] && sleep "$pause"
    line=$( { /usr/bin/time -f "%S %U %R" taskset -c "$cpu_list" "$tool" --threads 1 --rounds 1 product "$rows"; } 2>&1 | tr '\n' ' ')
    read -r query system user faults <<<"$line"
    echo "  $mode $query $system $user $faults"
    queries+=("$query") systems+=("$system")
  done
  echo "$mode: median query $(median "${queries[@]}") s, median system $(median "${systems[@]}") s"
done
