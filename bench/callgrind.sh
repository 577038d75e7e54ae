#!/usr/bin/env bash
# Instructions per statement line, counted by callgrind, which the load of
# the machine does not touch. For ingest, a script of a CREATE TABLE and
# N INSERT lines on standard input; for open, OPEN db ; of a file holding
# the same N+1 lines. Each count is the run's total less that of a run on
# empty input (start-up and exit), divided by the lines. Then, for SAVE, a
# session of a CREATE TABLE, 100 INSERTs and K lines SAVE x ; (every file the
# same 101 lines) at each K of --saves: the count of the whole run, which must
# not much more than double when K doubles.
#
#   bash bench/callgrind.sh [--lines N] [--saves "K ..."] [--before DBMS] [--annotate]
#
#   --lines N     INSERT lines (default 100000)
#   --saves "K.." SAVE counts (default "200 1600 3200 6400 12800"; "" for none)
#   --before P    also count the dbms program P (an earlier build)
#   --annotate    list the functions that take most instructions in each ingest run
#
# BUILD names the build directory (default build). Needs valgrind (Debian
# package valgrind).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
lines=100000 before= annotate=0 saves="200 1600 3200 6400 12800"

while (($#)); do
  case $1 in
    --lines) lines=${2:?--lines needs a count}; shift ;;
    --saves) saves=${2?--saves needs a list}; shift ;;
    --before) before=${2:?--before needs a program}; shift ;;
    --annotate) annotate=1 ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v valgrind >/dev/null || die "needs valgrind (Debian package valgrind)"
[[ -z $before || -x $before ]] || die "not a program: $before"
# Run from the work directories below.
[[ -z $before ]] || before=$(realpath "$before")

build_targets dbms dbms_bench_workload dbms_bench_growth
programs=("$build/dbms")
[[ -n $before ]] && programs+=("$before")

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-callgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/ingest" "$work/open" "$work/empty"
"$build/bench/dbms_bench_workload" "$work/ingest" ingest "$lines"
"$build/bench/dbms_bench_workload" "$work/open" open "$lines"
: >"$work/empty/dbms.in"

# count PROGRAM DIR: the instructions of one run of PROGRAM on DIR/dbms.in, in DIR.
count() {
  local program=$1 dir=$2
  (cd "$dir" && valgrind --tool=callgrind --callgrind-out-file="$work/out" "$program" <dbms.in >/dev/null 2>"$work/log") ||
    die "$program failed under callgrind in $dir"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

echo "instructions per line (callgrind), $lines INSERT lines, less an empty run"
for program in "${programs[@]}"; do
  empty=$(count "$program" "$work/empty")
  ingest=$(count "$program" "$work/ingest")
  if ((annotate)); then callgrind_annotate "$work/out" 2>/dev/null | sed -n '/Ir/,$p' | head -25; fi
  open=$(count "$program" "$work/open")
  awk -v p="$program" -v e="$empty" -v i="$ingest" -v o="$open" -v n="$lines" 'BEGIN {
    printf "  %s\n    empty run %d; ingest %.0f a line; open %.0f a replayed line\n", p, e, (i - e) / (n + 1), (o - e) / (n + 1)
  }'
done
echo "target: at most 420 a line for each (INSERT and OPEN lines)"

[[ -z $saves ]] && exit 0
echo
echo "SAVE growth (callgrind): a CREATE TABLE, 100 INSERTs, then K lines SAVE x ;, whole run"
for program in "${programs[@]}"; do
  echo "  $program"
  previous=
  for k in $saves; do
    rm -rf "$work/saves" && mkdir -p "$work/saves"
    "$build/bench/dbms_bench_growth" "$work/saves" saves "$k"
    total=$(count "$program" "$work/saves")
    awk -v k="$k" -v t="$total" -v p="$previous" 'BEGIN {
      printf "    K %6d: %14.0f Ir, %9.0f a SAVE", k, t, t / k
      if (p != "") printf ", %.2f times the count at the K before", t / p
      printf "\n"
    }'
    previous=$total
  done
done
echo "target: doubling K at most doubles the count (each SAVE writes the same file)"
