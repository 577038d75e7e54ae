#!/usr/bin/env bash
# A product after a pause and right after another: ROUNDS runs of
# dbms_bench_queries product N (N/100 rows times 1000, one thread, one round,
# on CPUS processors), each after a pause of PAUSE seconds, then ROUNDS runs
# back to back; for each, the query's own seconds, the process's system and
# user seconds and its minor faults (GNU time), then the median of each kind.
# With --session K each run is one process, a session, of K products (the
# result closed after each), the pause before each but the first, and its
# query seconds are the median of its products after the first: these reuse
# the blocks that the one before gave back. With --program a run is a
# session of the dbms program instead: the product workload's relations
# (bench/Workload.cpp) on standard input, then K times the pause (or none),
# P <- A * B ; and CLOSE P ;, and its figures are the whole session's wall
# seconds (pauses included) in place of the query's.
#
#   bash bench/product_pause.sh [--rows N] [--rounds ROUNDS] [--pause PAUSE] [--cpus C]
#                               [--session K] [--program] [--tool PATH]
#
#   --rows N        rows (default 1500000: 15,000 times 1,000)
#   --rounds R      runs of each kind (default 20)
#   --pause S       seconds of the pause (default 5)
#   --cpus C        processors the run may use (default 1), from the first
#                   this script may run on: the engine's one thread, and
#                   the threads that supply a large block's pages
#   --session K     products a run (default 1: each in a fresh process)
#   --program       sessions of the dbms program (engine threads as it chooses)
#   --tool PATH     the dbms_bench_queries, or with --program the dbms
#                   program, to run (default: the build's)
#
# BUILD names the build directory (default build). Needs GNU time and taskset.
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=1500000 rounds=20 pause=5 cpus=1 session=1 program=0 tool=

while (($#)); do
  case $1 in
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --rounds) rounds=${2:?--rounds needs a count}; shift ;;
    --pause) pause=${2:?--pause needs seconds}; shift ;;
    --cpus) cpus=${2:?--cpus needs a count}; shift ;;
    --session) session=${2:?--session needs a count}; shift ;;
    --program) program=1 ;;
    --tool) tool=${2:?--tool needs a path}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
[[ -x /usr/bin/time ]] || die "needs GNU time (Debian package time)"
command -v taskset >/dev/null || die "needs taskset (Debian package util-linux)"
if ((program)); then
  build_targets dbms dbms_bench_workload
  tool=${tool:-$build/dbms}
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  "$build/bench/dbms_bench_workload" "$work" product "$rows"
elif [[ -z $tool ]]; then
  build_targets dbms_bench_queries
  tool=$build/bench/dbms_bench_queries
fi
[[ -x $tool ]] || die "$tool cannot be run"
cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
cpu_list=$cpu-$((cpu + cpus - 1))

# session MODE: the statements of a session of the dbms program.
session() {
  grep -v '^P <- ' "$work/dbms.in"
  for ((k = 0; k < session; ++k)); do
    [[ $1 == pause ]] && sleep "$pause"
    printf 'P <- A * B ;\nCLOSE P ;\n'
  done
  echo "EXIT ;"
}

# run MODE: one run's figures, the first of which is the query's seconds or,
# with --program, the session's.
run() {
  if ((program)); then
    session "$1" | { /usr/bin/time -f "%e %S %U %R" taskset -c "$cpu_list" "$tool" >/dev/null; } 2>&1
    return
  fi
  local within=()
  ((session > 1)) && within=(--pause "$([[ $1 == pause ]] && echo "$pause" || echo 0)")
  { /usr/bin/time -f "%S %U %R" taskset -c "$cpu_list" "$tool" --threads 1 --rounds "$session" "${within[@]}" product "$rows"; } 2>&1
}

figure=$( ((program)) && echo session || echo query)
what=$( ((program)) && echo "sessions of the dbms program" || echo "one thread")
echo "product of $rows rows ($what, processors $cpu_list, $session a run): $figure s, system s, user s, minor faults"
for mode in pause back; do
  queries=() systems=()
  for ((i = 0; i < rounds; ++i)); do
    [[ $mode == pause ]] && sleep "$pause"
    read -r query system user faults <<<"$(run "$mode" | tr '\n' ' ')"
    echo "  $mode $query $system $user $faults"
    queries+=("$query") systems+=("$system")
  done
  echo "$mode: median $figure $(median "${queries[@]}") s, median system $(median "${systems[@]}") s"
done
