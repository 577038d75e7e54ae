#!/usr/bin/env bash
# Instructions of one union, one difference and one product, counted by
# callgrind, which the load of the machine does not touch: each is the count
# of a run of the setops (or product) workload of bench/run.sh with that one
# query, less that of the same run without it. The program runs on one
# processor (taskset), where it uses one thread.
#
#   bash bench/callgrind_queries.sh [--rows N] [--shape S] [--before DBMS]
#
#   --rows N      rows of each operand of union and difference, and a hundred
#                 times those of the product's first operand (default 400000)
#   --shape S     the rows of union and difference: setops (default; B's
#                 rows N/2 .. 3N/2 - 1, half of them A's, in order),
#                 setops-shuffled (the same tuples, each relation in random
#                 order), setops-same (B the tuples of A, in random orders) or
#                 setops-apart (B's rows N .. 2N - 1, none of A's)
#   --before P    also count the dbms program P (an earlier build)
#
# glibc copies and fills large blocks with rep movsb and rep stosb, whose every
# byte callgrind counts as an instruction; the runs here have glibc use its
# vector loops instead (GLIBC_TUNABLES), so that a copy counts as the
# instructions that make it. BUILD names the build directory (default
# build). Needs valgrind and taskset (Debian packages valgrind, util-linux).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=400000 before= shape=setops

while (($#)); do
  case $1 in
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --before) before=${2:?--before needs a program}; shift ;;
    --shape) shape=${2:?--shape needs a workload}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v valgrind >/dev/null || die "needs valgrind (Debian package valgrind)"
command -v taskset >/dev/null || die "needs taskset (Debian package util-linux)"
[[ -z $before || -x $before ]] || die "not a program: $before"

build_targets dbms dbms_bench_workload
programs=("$build/dbms")
[[ -n $before ]] && programs+=("$before")

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-callgrind-queries.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/setops" "$work/product"
case $shape in setops | setops-shuffled | setops-same | setops-apart) ;; *) die "unknown shape: $shape" ;; esac
"$build/bench/dbms_bench_workload" "$work/setops" "$shape" "$rows"
"$build/bench/dbms_bench_workload" "$work/product" product "$rows"
grep -vx 'U <- A + B ;\|D <- A - B ;' "$work/setops/dbms.in" >"$work/setops.in"
{ cat "$work/setops.in"; echo 'U <- A + B ;'; } >"$work/union.in"
{ cat "$work/setops.in"; echo 'D <- A - B ;'; } >"$work/difference.in"
grep -vx 'P <- A \* B ;' "$work/product/dbms.in" >"$work/operands.in"
cp "$work/product/dbms.in" "$work/product.in"

# count PROGRAM INPUT: the instructions of one run of PROGRAM on INPUT.
count() {
  (cd "$work" && GLIBC_TUNABLES=glibc.cpu.x86_rep_movsb_threshold=1000000000:glibc.cpu.x86_rep_stosb_threshold=1000000000 \
    taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')" \
    valgrind --tool=callgrind --callgrind-out-file="$work/out" "$1" <"$2" >/dev/null 2>"$work/log") ||
    die "$1 failed under callgrind on $2"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

echo "instructions of one query (callgrind, one processor), $rows rows ($shape), less the run without it"
for program in "${programs[@]}"; do
  setops=$(count "$program" "$work/setops.in")
  union=$(count "$program" "$work/union.in")
  difference=$(count "$program" "$work/difference.in")
  operands=$(count "$program" "$work/operands.in")
  product=$(count "$program" "$work/product.in")
  awk -v p="$program" -v s="$setops" -v u="$union" -v d="$difference" -v o="$operands" -v x="$product" 'BEGIN {
    printf "  %s\n    union %.1fM  difference %.1fM  product %.1fM\n", p, (u - s) / 1e6, (d - s) / 1e6, (x - o) / 1e6
  }'
done
echo "targets at 400000 rows: union at most 170M, difference at most 200M, product at most 80M"
