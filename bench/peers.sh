#!/usr/bin/env bash
# Union, difference and product against DuckDB, with the same number of
# threads, in one run: each query of the setops and product workloads (the
# same rows as bench/run.sh uses) timed inside dbms's engine by
# dbms_bench_queries (the query statement alone, its operands built first)
# and in DuckDB by bench/duckdb_queries.js (CREATE TABLE ... AS of the
# result, its operands loaded first from the same rows), alternately, round
# by round. Prints the medians and DuckDB's time over dbms's. Before timing,
# checks that dbms's result is the same, byte for byte, whatever the number
# of threads. No time ever makes it fail.
#
#   bash bench/peers.sh [--smoke] [--runs R] [--sizes "N ..."] [--threads "T ..."]
#                       [--queries "Q ..."] [--shapes "S ..."] [--install-duckdb] [--before TOOL]
#
#   --smoke           tiny sizes, one round, the checks forced onto threads; for CI
#   --runs R          rounds (default 5)
#   --sizes           rows of each operand of union and difference, and a hundred
#                     times those of the product's first (default "400000 800000")
#   --threads         thread counts (default "1 4" and the processors, up to 8)
#   --queries         any of: union difference product (default all)
#   --shapes          the rows of union and difference, any of: setops (default;
#                     half of B's rows A's, in order), setops-shuffled (the same
#                     tuples, each relation in random order), setops-same (B the
#                     tuples of A, in random orders), setops-apart (no tuple of B
#                     in A); the product has one shape
#   --install-duckdb  first installs DuckDB's npm package into DUCKDB_DIR
#   --before TOOL     also times TOOL, the dbms_bench_queries of an earlier build
#                     (with its own threads, whatever --threads says)
#
# Each side runs on as many processors as it has threads (taskset), the same
# ones for both.
#
# DuckDB is the npm package @duckdb/node-api (its prebuilt bindings come as
# registry packages; the package "duckdb" compiles DuckDB from source on
# install), kept outside the sources in DUCKDB_DIR (default BUILD/duckdb);
# without node or the package the script says so and times dbms alone.
# BUILD names the build directory (default build).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
duckdb_dir=${DUCKDB_DIR:-$build/duckdb}
processors=$(nproc)
((processors > 8)) && processors=8
sizes="400000 800000" runs=5 threads="1 4 $processors" queries="union difference product" shapes=setops
smoke=0 install=0 before=

while (($#)); do
  case $1 in
    --smoke) smoke=1 sizes="3000" runs=1 ;;
    --runs) runs=${2:?--runs needs a count}; shift ;;
    --sizes) sizes=${2:?--sizes needs a list}; shift ;;
    --threads) threads=${2:?--threads needs a list}; shift ;;
    --queries) queries=${2:?--queries needs a list}; shift ;;
    --shapes) shapes=${2:?--shapes needs a list}; shift ;;
    --install-duckdb) install=1 ;;
    --before) before=${2:?--before needs a program}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
for q in $queries; do
  case $q in union | difference | product) ;; *) die "unknown query: $q" ;; esac
done
for s in $shapes; do
  case $s in setops | setops-shuffled | setops-same | setops-apart) ;; *) die "unknown shape: $s" ;; esac
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive count, not $runs"
[[ -z $before || -x $before ]] || die "not a program: $before"
threads=$(printf '%s\n' $threads | awk '!seen[$0]++' | tr '\n' ' ')

echo "building dbms_bench_queries in $build ..." >&2
build_targets dbms_bench_queries
queries_tool=$build/bench/dbms_bench_queries

if ((install)); then
  command -v npm >/dev/null || die "--install-duckdb needs npm (Debian package npm)"
  mkdir -p "$duckdb_dir"
  npm install --prefix "$duckdb_dir" --no-audit --no-fund @duckdb/node-api >&2 || die "npm could not install @duckdb/node-api"
fi
duckdb=1
if ! command -v node >/dev/null; then
  echo "bench/peers.sh: node is missing (Debian package nodejs): DuckDB is left out" >&2
  duckdb=0
elif [[ ! -d $duckdb_dir/node_modules/@duckdb/node-api ]]; then
  echo "bench/peers.sh: DuckDB is not installed in $duckdb_dir (--install-duckdb installs it): DuckDB is left out" >&2
  duckdb=0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-peers.XXXXXX")
trap 'rm -rf "$work"' EXIT

# What is timed: each query on each shape of rows (the product on its own).
cases=()
for q in $queries; do
  if [[ $q = product ]]; then
    cases+=("$q product")
  else
    for s in $shapes; do cases+=("$q $s"); done
  fi
done
# run PROGRAM QUERY SHAPE N ARGS...: the dbms_bench_queries PROGRAM on QUERY
# of N rows of SHAPE (the default shape named by none, for earlier builds).
run() {
  local program=$1 q=$2 s=$3 n=$4
  shift 4
  local shape=()
  [[ $s = product || $s = setops ]] || shape=(--shape "$s")
  "${pin[@]}" "$program" "$@" "${shape[@]}" "$q" "$n"
}
dbms_tool() { run "$queries_tool" "$@"; }
# pin_to T: what runs with "${pin[@]}" in front runs on the first T
# processors the script may use (taskset, where there is one), so that both
# sides have the same cores.
pin=()
pin_to() {
  pin=()
  ((${#allowed[@]} >= $1)) && pin=(taskset -c "$(IFS=,; echo "${allowed[*]:0:$1}")")
  return 0
}
allowed=()
if command -v taskset >/dev/null; then
  # The processors this shell may run on, one a word (taskset -pc gives ranges: 0-3,8).
  read -ra allowed <<<"$(taskset -pc $$ | sed 's/.*: *//' | tr ',' '\n' |
    awk -F- '{ last = NF > 1 ? $2 : $1; for (i = $1; i <= last; i++) printf "%d ", i }')"
fi
before_tool() { run "$before" "$@"; }

# The same result whatever the threads: in smoke runs with threads from the
# first row on, so that the shared path runs even on tiny operands.
for c in "${cases[@]}"; do
  read -r q s <<<"$c"
  for n in $sizes; do
    force=()
    ((smoke)) && force=(--rows-per-thread 1)
    reference=$(dbms_tool "$q" "$s" "$n" --digest --threads 1)
    for t in $threads 3; do
      got=$(dbms_tool "$q" "$s" "$n" --digest --threads "$t" "${force[@]}")
      [[ $got = "$reference" ]] || die "$q ($s) N=$n: the result with $t threads ($got) differs from one thread's ($reference)"
    done
    echo "check $q ($s) N=$n: the same result with ${threads// /, }and 3 threads as with 1 ($reference)" >&2
  done
done

# The load of the machine, beside the figures: other jobs on it move them.
load() { cut -d' ' -f1-3 /proc/loadavg 2>/dev/null || echo -; }
load_before=$(load)
declare -A samples
for ((r = 1; r <= runs; r++)); do
  echo "round $r of $runs ..." >&2
  for c in "${cases[@]}"; do
    read -r q s <<<"$c"
    for n in $sizes; do
      dir=$work/$q-$s-$n
      mkdir -p "$dir"
      [[ -f $dir/A.csv ]] || dbms_tool "$q" "$s" "$n" --csv "$dir" --rounds 1 >/dev/null
      [[ -z $before ]] || samples[$q,$s,$n,before]+=" $(before_tool "$q" "$s" "$n" --rounds 3)"
      for t in $threads; do
        pin_to "$t"
        samples[$q,$s,$n,$t,load]+=" $(cut -d' ' -f1 /proc/loadavg 2>/dev/null || echo 0)"
        samples[$q,$s,$n,$t,dbms]+=" $(dbms_tool "$q" "$s" "$n" --threads "$t" --rounds 3)"
        if ((duckdb)); then
          result=$("${pin[@]}" node "$root/bench/duckdb_queries.js" "$duckdb_dir" "$dir" "$q" "$t" 3) ||
            die "DuckDB failed on $q ($s) N=$n"
          samples[$q,$s,$n,$t,duckdb]+=" ${result%% *}"
        fi
        pin=()
      done
    done
  done
done

version=-
((duckdb)) && version=$(node -e "console.log(require('$duckdb_dir/node_modules/@duckdb/node-api/package.json').version)" 2>/dev/null || echo -)
echo "dbms against DuckDB $version, $(date -u +%Y-%m-%d), $(nproc) processors, median of $runs round(s) of the median of 3"
echo "load average (1, 5, 15 minutes) before the rounds: $load_before; after: $(load)"
echo
fmt='| %-10s | %-15s | %7s | %7s | %8s | %8s | %8s | %8s | %5s |\n'
printf "$fmt" query shape N threads "dbms s" "duckdb s" "dk/dbms" "before s" load
printf "$fmt" ---------- --------------- ------- ------- -------- -------- -------- -------- -----
for c in "${cases[@]}"; do
  read -r q s <<<"$c"
  for n in $sizes; do
    b=-
    # shellcheck disable=SC2086
    [[ -z $before ]] || b=$(median ${samples[$q,$s,$n,before]})
    for t in $threads; do
      # shellcheck disable=SC2086
      d=$(median ${samples[$q,$s,$n,$t,dbms]})
      k=-
      # shellcheck disable=SC2086
      ((duckdb)) && k=$(median ${samples[$q,$s,$n,$t,duckdb]})
      # shellcheck disable=SC2086
      printf "$fmt" "$q" "$s" "$n" "$t" "$d" "$k" "$(div "$k" "$d")" "$b" "$(median ${samples[$q,$s,$n,$t,load]})"
    done
  done
done
echo
echo "s: wall seconds of the query alone; dk/dbms: DuckDB's time over dbms's (above 1: dbms is ahead);"
echo "before: the earlier build given by --before, on its own threads; load: the median 1-minute load average as the row was timed."
echo "union and difference: operands of N rows, shared as the shape says (setops: N/2); product: N/100 rows times 1000."
