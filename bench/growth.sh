#!/usr/bin/env bash
# Growth benchmark: costs that grow with the session rather than with the
# statement. Each workload (bench/Growth.cpp) runs at a small and a large
# setting, dbms and the sqlite3 shell (sqlite3 :memory:) in turn, standard
# output piped to wc -c; the table gives the median wall time of the rounds
# and the ratio of the large setting to the small, which the targets bound.
# No timing ever makes it fail.
#
#   bash bench/growth.sh [--smoke] [--runs R] [--before DBMS] [--collide N]
#
#   --smoke       tiny settings, one round; for CI (bench/run.sh --smoke runs it)
#   --runs R      rounds (default 3)
#   --before P    also run the dbms program P (an earlier build) on every workload
#   --collide N   rows of each operand in the collide and plain workloads (default 200000)
#
# BUILD names the build directory (default build), as for bench/run.sh.
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"
runs=3 smoke=0 before= collide=200000

while (($#)); do
  case $1 in
    --smoke) smoke=1 runs=1 ;;
    --runs) runs=${2:?--runs needs a count}; shift ;;
    --before) before=${2:?--before needs a program}; shift ;;
    --collide) collide=${2:?--collide needs a count}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive count, not $runs"
command -v sqlite3 >/dev/null || die "needs the sqlite3 shell (Debian package sqlite3)"
[[ -z $before || -x $before ]] || die "not a program: $before"

build_targets dbms dbms_bench_growth
dbms=$build/dbms
generate=$build/bench/dbms_bench_growth

# Each case: a label, then the generator's arguments.
if ((smoke)); then
  cases=("relations 0 2000" "relations 10 2000" "relations 200 2000" "results 10 2000" "results 200 2000"
    "mixed 2000" "mixed 8000" "nokey 500 2" "key 500 2" "plain 2000" "collide 2000" "closes 500" "closes 4000"
    "saves 50" "saves 200")
else
  cases=("relations 0" "relations 10" "relations 10000" "results 10" "results 10000"
    "mixed 20000" "mixed 160000" "nokey 10000" "key 10000" "plain $collide" "collide $collide"
    "closes 10000" "closes 100000" "saves 400" "saves 3200")
fi
tools=(dbms sqlite3)
[[ -n $before ]] && tools=(dbms before sqlite3)

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-growth.XXXXXX")
trap 'rm -rf "$work"' EXIT

# Sets secs to the wall time of one run of tool on the case in the current directory.
run() {
  local tool=$1 input=dbms.in start status
  local -a command=("$dbms")
  case $tool in
    before) command=("$before") ;;
    sqlite3) command=(sqlite3 :memory:) input=sqlite.sql ;;
  esac
  start=$EPOCHREALTIME
  set +e
  "${command[@]}" <"$input" 2>"$work/err" | wc -c >/dev/null
  status=${PIPESTATUS[0]}
  set -e
  ((status == 0)) && [[ ! -s $work/err ]] || { head -3 "$work/err" >&2; die "$tool failed (status $status) on $PWD"; }
  secs=$(awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "%.4f", e - s }')
}


declare -A samples T
for ((r = 1; r <= runs; r++)); do
  echo "growth round $r of $runs ..." >&2
  for c in "${cases[@]}"; do
    dir=$work/case
    rm -rf "$dir" && mkdir -p "$dir"
    # shellcheck disable=SC2086
    "$generate" "$dir" $c
    cd "$dir"
    for tool in "${tools[@]}"; do
      [[ $tool = sqlite3 && ! -s sqlite.sql ]] && continue
      run "$tool"
      samples[$c,$tool]+=" $secs"
    done
    cd "$root"
  done
done
for key in "${!samples[@]}"; do
  # shellcheck disable=SC2086
  T[$key]=$(median ${samples[$key]})
done

echo "dbms growth benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, $(sqlite3 --version | cut -d' ' -f1) sqlite3, median of $runs round(s)"
echo
fmt='| %-22s | %9s | %9s | %9s |\n'
printf "$fmt" case "dbms s" "before s" "sqlite s"
printf "$fmt" ---------------------- --------- --------- ---------
for c in "${cases[@]}"; do
  printf "$fmt" "$c" "${T[$c,dbms]}" "${T[$c,before]:--}" "${T[$c,sqlite3]:--}"
done
echo
echo "Targets (large over small, per statement for mixed):"
# ratio A B SCALE: time(A) / time(B) / SCALE for each tool
ratios() {
  local a=$1 b=$2 scale=$3 tool out=""
  for tool in "${tools[@]}"; do
    [[ -n ${T[$a,$tool]:-} && -n ${T[$b,$tool]:-} ]] || continue
    out+=" $tool $(div "$(div "${T[$a,$tool]}" "${T[$b,$tool]}")" "$scale")"
  done
  echo "$out"
}
verdict() { awk -v v="$1" -v lim="$2" 'BEGIN { print v <= lim ? "met" : "MISSED" }'; }
target() {
  local label=$1 a=$2 b=$3 scale=$4 limit=$5 all
  all=$(ratios "$a" "$b" "$scale")
  printf '  %-52s %s  (%s)\n' "$label (<= $limit)" "$(verdict "$(div "${T[$a,dbms]}" "$(awk -v t="${T[$b,dbms]}" -v s="$scale" 'BEGIN { print t * s }')")" "$limit")" "${all# }"
}
set -- "${cases[@]}"
target "INSERTs after many relations / after few" "$3" "$2" 1 3
target "INSERTs after many relations / after none" "$3" "$1" 1 3
target "INSERTs after many kept results / after few" "$5" "$4" 1 3
target "mixed session, time a statement, large / small" "$7" "$6" "$(awk -v a="${7#mixed }" -v b="${6#mixed }" 'BEGIN { print a / b }')" 2
target "PRIMARY KEY over every attribute / none" "$9" "$8" 1 5
target "rows colliding under std::hash / ordinary rows" "${11}" "${10}" 1 3
target "CREATE and CLOSE, time a statement, large / small" "${13}" "${12}" "$(awk -v a="${13#closes }" -v b="${12#closes }" 'BEGIN { print a / b }')" 2
target "SAVE of the same file, time a SAVE, large / small" "${15}" "${14}" "$(awk -v a="${15#saves }" -v b="${14#saves }" 'BEGIN { print a / b }')" 2
