#!/usr/bin/env bash
# Benchmark of dbms-file compare: two database files of N rows (an id and
# two words, as bench/run.sh's open workload makes them), compared as lists
# (the same file twice: every value is read), and as multisets and as sets
# (the second file's INSERT lines in reverse order), beside dbms OPENing the
# two files. Instructions counted by callgrind, which the load of the
# machine does not touch, each less an empty run of its program (dbms on
# empty input, dbms-file --version); then, with GNU time, the peak memory of
# each compare beside that of one dbms run that OPENs both files. Each
# compare must find the files equal, or the script fails; no figure ever
# makes it fail.
#
#   bash bench/compare.sh [--smoke] [--rows N]
#
#   --smoke    2,000 rows: a check that all runs, for CI
#   --rows N   rows of each file (default 1000000)
#
# BUILD names the build directory (default build). Needs valgrind (Debian
# package valgrind); GNU time (package time) for the memory figures.
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=1000000
smoke=0
while (($#)); do
  case $1 in
    --smoke) smoke=1 rows=2000 ;;
    --rows) rows=${2:?--rows needs a count}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v valgrind >/dev/null || die "needs valgrind (Debian package valgrind)"

build_targets dbms dbms-file dbms_bench_workload
dbms=$build/dbms
file=$build/dbms-file

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-compare.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
"$build/bench/dbms_bench_workload" . open "$rows" >/dev/null
mv db.txt a.txt
cp a.txt b.txt
{ head -n 1 a.txt; tail -n +2 a.txt | tac; } >reversed.txt
printf 'OPEN a ;\nOPEN b ;\n' >both.in
: >empty.in

# count INPUT PROGRAM ARGUMENT...: the instructions of one run, standard input from INPUT.
count() {
  local input=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/out" "$@" <"$input" >"$work/stdout" 2>"$work/log" || {
    [[ $1 == "$file" ]] && die "$* failed or found a difference: $(head -3 "$work/stdout")"
  }
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/log"
}

empty_dbms=$(count empty.in "$dbms")
open_both=$(count both.in "$dbms")
empty_file=$(count empty.in "$file" --version)
list=$(count empty.in "$file" compare a.txt b.txt)
multiset=$(count empty.in "$file" compare --unordered a.txt reversed.txt)
set=$(count empty.in "$file" compare --set a.txt reversed.txt)

yardstick=$((open_both - empty_dbms))
echo "dbms-file compare benchmark, $(date -u +%F): two relations of $rows rows (3 columns), callgrind instructions"
echo
printf '| %-48s | %15s | %12s |\n' "run, less an empty run of its program" "instructions" "/ OPEN both"
printf '| %-48s | %15s | %12s |\n' "------------------------------------------------" "---------------" "------------"
row() { printf '| %-48s | %15s | %12s |\n' "$1" "$2" "$(div "$2" "$yardstick")"; }
row "dbms: OPEN a ; OPEN b ; (the yardstick)" "$yardstick"
row "dbms-file compare a b (as lists)" "$((list - empty_file))"
row "dbms-file compare --unordered a reversed" "$((multiset - empty_file))"
row "dbms-file compare --set a reversed" "$((set - empty_file))"
echo "target: at most 2.00 of the yardstick as lists"

if /usr/bin/time -f %M true >/dev/null 2>&1; then
  # peak PROGRAM ARGUMENT...: the peak resident memory in KiB of one run, standard input from both.in.
  peak() { /usr/bin/time -f %M -o "$work/peak" "$@" <both.in >/dev/null 2>&1 || true; tail -n 1 "$work/peak"; }
  echo
  both_kib=$(peak "$dbms")
  echo "peak memory (KiB): dbms OPENing both $both_kib; compare as lists $(peak "$file" compare a.txt b.txt)," \
    "--unordered $(peak "$file" compare --unordered a.txt reversed.txt), --set $(peak "$file" compare --set a.txt reversed.txt)"
fi
((smoke)) && echo "smoke run: each compare finds the files equal"
exit 0
