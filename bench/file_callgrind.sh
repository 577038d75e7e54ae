#!/usr/bin/env bash
# Instructions a line of dbms-file's import and check, counted by callgrind,
# against dbms's OPEN of the same rows: the CSV file of bench/file.sh (five
# columns, two INTEGER) at N rows, imported as db.txt; dbms with OPEN db ;,
# dbms-file import data.csv and dbms-file check db.txt. Each count is the
# run's total less that of the same run on the header and one row, divided
# by the rows. The goals: import at most 2 and check at most 1.5 times
# OPEN's count a line; the script says whether each is met, and fails only
# with --goals when one is not.
#
#   bash bench/file_callgrind.sh [--rows N] [--goals]
#
# BUILD names the build directory (default build). Needs valgrind (Debian
# package valgrind).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
rows=100000 goals=0
while (($#)); do
  case $1 in
    --rows) rows=${2:?--rows needs a count}; shift ;;
    --goals) goals=1 ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
command -v valgrind >/dev/null || die "needs valgrind (Debian package valgrind)"
build_targets dbms dbms-file

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-file-callgrind.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
file_bench_csv "$rows" >data.csv
head -2 data.csv >one.csv
"$build/dbms-file" import data.csv db
"$build/dbms-file" import one.csv one
echo 'OPEN db ;' >open.in
echo 'OPEN one ;' >open1.in

# count COMMAND...: the instructions of one run of COMMAND (standard input from $input).
count() {
  valgrind --tool=callgrind --callgrind-out-file=out "$@" <"$input" >/dev/null 2>log || die "$* failed under callgrind"
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' log
}
# per_row FULL BASE: instructions a row.
per_row() { echo $((($1 - $2) / rows)); }

input=open.in; open=$(count "$build/dbms")
input=open1.in; open1=$(count "$build/dbms")
input=/dev/null
rm -f db2.txt one2.txt
import=$(count "$build/dbms-file" import data.csv db2)
import1=$(count "$build/dbms-file" import one.csv one2)
check=$(count "$build/dbms-file" check db.txt)
check1=$(count "$build/dbms-file" check one.txt)
cmp -s <(tail -n +2 db.txt) <(tail -n +2 db2.txt | sed 's/^INSERT INTO db2 /INSERT INTO db /') ||
  die "the import under callgrind wrote other lines"

o=$(per_row "$open" "$open1") i=$(per_row "$import" "$import1") c=$(per_row "$check" "$check1")
met=1
verdict() { # NAME COUNT LIMIT_TENTHS
  local ratio=$(($2 * 100 / o))
  local state="met"
  ((ratio <= $3 * 10)) || { state="NOT met"; met=0; }
  printf '%-22s %6d a row  %d.%02d x OPEN  (goal %d.%d x: %s)\n' "$1" "$2" $((ratio / 100)) $((ratio % 100)) \
    $(($3 / 10)) $(($3 % 10)) "$state"
}
echo "dbms-file instructions a row, $rows rows of five columns (callgrind)"
printf '%-22s %6d a row\n' "dbms OPEN db ;" "$o"
verdict "dbms-file import" "$i" 20
verdict "dbms-file check" "$c" 15
((met || !goals)) || exit 1
