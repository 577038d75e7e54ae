#!/usr/bin/env bash
# Side-by-side benchmark: dbms against the sqlite3 shell on an in-memory
# database and against the floor program (bench/Floor.cpp, the least work the
# workloads require), on seeded workloads of N rows (bench/Workload.cpp).
# Every run of every tool has its standard output counted (piped to wc -c,
# not kept), its wall time taken around it and its peak memory taken by GNU
# time. Each round runs every workload at every size, dbms, sqlite3 and the
# floor in turn; the table shows the median of the rounds. dbms's output must
# have as many bytes as the floor's in every run, or the script fails; no
# timing ever makes it fail.
#
#   bash bench/run.sh [--smoke] [--runs R] [--sizes "N ..."] [--workloads "W ..."] [--seed S]
#
#   --smoke      tiny sizes, one round, and first a byte-for-byte comparison
#                of dbms's output (and saved file) with the floor's; for CI
#   --runs R     rounds (default 3)
#   --sizes      row counts (default "100000 200000 400000 800000")
#   --workloads  any of: ingest open setops product show save growth (default
#                all); growth runs bench/growth.sh after the table
#   --seed S     seed of the generated values (default 20240601)
#
# BUILD names the build directory (default build), as for make; the script
# builds dbms and its own two tools there first (Release when it configures).
# Needs sqlite3 and GNU time (Debian packages sqlite3 and time).
set -euo pipefail
export LC_ALL=C

# shellcheck source=bench/lib.sh
source "$(dirname "$0")/lib.sh"

sizes="100000 200000 400000 800000"
runs=3
workloads="ingest open setops product show save growth"
seed=20240601
smoke=0

while (($#)); do
  case $1 in
    --smoke) smoke=1 sizes="300 600" runs=1 ;;
    --runs) runs=${2:?--runs needs a count}; shift ;;
    --sizes) sizes=${2:?--sizes needs a list}; shift ;;
    --workloads) workloads=${2:?--workloads needs a list}; shift ;;
    --seed) seed=${2:?--seed needs a number}; shift ;;
    -h | --help) usage; exit 0 ;;
    *) die "unknown argument: $1 (try --help)" ;;
  esac
  shift
done
for w in $workloads; do
  case $w in ingest | open | setops | product | show | save | growth) ;; *) die "unknown workload: $w" ;; esac
done
growth=0
[[ " $workloads " = *" growth "* ]] && growth=1
workloads=$(printf '%s\n' $workloads | grep -vx growth | tr '\n' ' ' || true)
[[ $runs =~ ^[1-9][0-9]*$ ]] || die "--runs needs a positive count, not $runs"

missing=()
command -v sqlite3 >/dev/null || missing+=("sqlite3 (the sqlite3 shell; Debian package sqlite3)")
if [[ ! -x /usr/bin/time ]] || ! /usr/bin/time --version 2>&1 | grep -q GNU; then
  missing+=("GNU time as /usr/bin/time (Debian package time)")
fi
for tool in cmake make wc; do command -v $tool >/dev/null || missing+=("$tool"); done
if ((${#missing[@]})); then
  echo "bench/run.sh: cannot run, missing:" >&2
  printf '  - %s\n' "${missing[@]}" >&2
  echo "On Debian, as root: apt-get update && apt-get install -y sqlite3 time" >&2
  exit 2
fi

echo "building dbms and the benchmark tools in $build ..." >&2
log=$(mktemp "${TMPDIR:-/tmp}/dbms-bench-build.XXXXXX")
{ [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release; } >"$log" 2>&1 &&
  cmake --build "$build" -j "$(nproc)" --target dbms dbms_floor dbms_bench_workload >>"$log" 2>&1 ||
  { cat "$log" >&2; rm -f "$log"; die "the build failed"; }
rm -f "$log"
dbms=$build/dbms
floor=$build/bench/dbms_floor
generate=$build/bench/dbms_bench_workload
for program in "$dbms" "$floor" "$generate"; do [[ -x $program ]] || die "not built: $program"; done

work=$(mktemp -d "${TMPDIR:-/tmp}/dbms-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# run TOOL: runs one tool once in the current directory, on its input, with
# its output piped to wc -c. Sets secs, kib and bytes; fails the script when
# the tool exits non-zero or writes to standard error.
run() {
  local tool=$1 input=dbms.in status start end
  local -a command=("$dbms")
  case $tool in
    sqlite3) command=(sqlite3 :memory:) input=sqlite.sql ;;
    floor) command=("$floor") ;;
  esac
  start=$EPOCHREALTIME
  set +e
  /usr/bin/time -f %M -o "$work/mem" "${command[@]}" <"$input" 2>"$work/err" | wc -c >"$work/bytes"
  status=${PIPESTATUS[0]}
  set -e
  end=$EPOCHREALTIME
  if ((status != 0)) || [[ -s $work/err ]]; then
    echo "bench/run.sh: $tool failed (status $status) in $PWD:" >&2
    head -5 "$work/err" >&2
    exit 1
  fi
  secs=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f", e - s }')
  kib=$(tail -1 "$work/mem")
  bytes=$(<"$work/bytes")
}


# check W N: in smoke runs, dbms and the floor on the workload with its
# results shown must write the same bytes and save the same file.
check() {
  local w=$1 n=$2 dir=$work/check-$1-$2 tool
  for tool in dbms floor; do
    mkdir -p "$dir/$tool"
    "$generate" --show-results "$dir/$tool" "$w" "$n" "$seed"
    local program=$dbms
    [[ $tool = floor ]] && program=$floor
    (cd "$dir/$tool" && "$program" <dbms.in >stdout) || die "$tool failed on the check of $w N=$n"
  done
  cmp -s "$dir/dbms/stdout" "$dir/floor/stdout" ||
    die "$w N=$n: dbms's output differs from the floor's (see diff $dir/dbms/stdout $dir/floor/stdout)"
  if [[ -f $dir/floor/db.txt ]]; then
    cmp -s "$dir/dbms/db.txt" "$dir/floor/db.txt" || die "$w N=$n: dbms's db.txt differs from the floor's"
  fi
  echo "check $w N=$n: dbms's output matches the floor's ($(wc -c <"$dir/dbms/stdout") bytes)" >&2
  rm -rf "$dir"
}

# Round after round, every workload at every size: generated afresh (the
# same bytes each time, as the values are seeded), then dbms, sqlite3 and the
# floor in turn. So a change in the machine's load during the run falls on
# every figure alike, and the ratios within one run stay fair.
if ((smoke)); then
  for w in $workloads; do for n in $sizes; do check "$w" "$n"; done; done
fi
declare -A samples peaks T M
for ((r = 1; r <= runs; r++)); do
  echo "round $r of $runs ..." >&2
  for w in $workloads; do
    for n in $sizes; do
      dir=$work/$w-$n
      mkdir -p "$dir"
      "$generate" "$dir" "$w" "$n" "$seed"
      cd "$dir"
      for tool in dbms sqlite3 floor; do
        run $tool
        samples[$w,$n,$tool]+=" $secs"
        peaks[$w,$n,$tool]+=" $kib"
        [[ $tool = sqlite3 ]] || eval "bytes_$tool=$bytes"
      done
      # shellcheck disable=SC2154
      ((bytes_dbms == bytes_floor)) || die "$w N=$n: dbms wrote $bytes_dbms bytes, the floor $bytes_floor"
      cd "$root"
      rm -rf "$dir"
    done
  done
done
for key in "${!samples[@]}"; do
  # shellcheck disable=SC2086
  T[$key]=$(median ${samples[$key]})
  # shellcheck disable=SC2086
  M[$key]=$(median ${peaks[$key]})
done

mib() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

echo "dbms benchmark, $(date -u +%Y-%m-%d), $(nproc) cores, $(sqlite3 --version | cut -d' ' -f1) sqlite3, median of $runs round(s)"
echo
fmt='| %-8s | %7s | %8s | %8s | %6s | %8s | %6s | %6s | %6s | %6s | %6s |\n'
printf "$fmt" workload N "dbms s" "sqlite s" "sq/dbms" "floor s" "db/fl" "dbms M" "sq M" "fl M" "2N/N"
printf "$fmt" -------- ------- -------- -------- ------ -------- ------ ------ ------ ------ ------
for w in $workloads; do
  for n in $sizes; do
    d=${T[$w,$n,dbms]} s=${T[$w,$n,sqlite3]} f=${T[$w,$n,floor]}
    scale=-
    [[ -n ${T[$w,$((2 * n)),dbms]:-} ]] && scale=$(div "${T[$w,$((2 * n)),dbms]}" "$d")
    printf "$fmt" "$w" "$n" "$d" "$s" "$(div "$s" "$d")" "$f" "$(div "$d" "$f")" \
      "$(mib "${M[$w,$n,dbms]}")" "$(mib "${M[$w,$n,sqlite3]}")" "$(mib "${M[$w,$n,floor]}")" "$scale"
  done
done
echo
echo "s: wall seconds; M: peak resident MiB (GNU time); sq/dbms: sqlite3's time over dbms's;"
echo "db/fl: dbms's time over the floor's; 2N/N: dbms's time at 2N over its time at N."

# The targets, read off the figures at N = 400000 when it was measured. Only reported.
n=400000
have() { [[ -n ${T[$1,$n,dbms]:-} ]]; }
verdict() { awk -v v="$1" -v op="$2" -v lim="$3" 'BEGIN { ok = op == "<=" ? v <= lim : v >= lim; print ok ? "met" : "MISSED" }'; }
line() { printf '  %-58s %10s  %s\n' "$1" "$2" "$(verdict "$2" "$3" "$4")"; }
if have ingest || have open || have setops || have product || have show || have save; then
  echo
  echo "Targets at N = $n:"
  for w in ingest open; do
    have $w || continue
    line "$w: statements a second (>= 1000000)" "$(awk -v n=$n -v t="${T[$w,$n,dbms]}" 'BEGIN { printf "%.0f", (n + 1) / t }')" ">=" 1000000
    line "$w: times the sqlite3 shell's rate (>= 6)" "$(div "${T[$w,$n,sqlite3]}" "${T[$w,$n,dbms]}")" ">=" 6
    line "$w: times the floor's time (<= 2.5)" "$(div "${T[$w,$n,dbms]}" "${T[$w,$n,floor]}")" "<=" 2.5
  done
  if have setops; then
    line "setops: times the floor's time (<= 2.5)" "$(div "${T[setops,$n,dbms]}" "${T[setops,$n,floor]}")" "<=" 2.5
  fi
  if have product; then
    line "product: result tuples a second (>= 3000000)" "$(awk -v n=$n -v t="${T[product,$n,dbms]}" 'BEGIN { printf "%.0f", n / 100 * 1000 / t }')" ">=" 3000000
    line "product: peak MiB (<= 1024)" "$(mib "${M[product,$n,dbms]}")" "<=" 1024
  fi
  for w in show save; do
    have $w && have ingest || continue
    # The median of the differences within each round.
    added=$(paste <(printf '%s\n' ${samples[$w,$n,dbms]}) <(printf '%s\n' ${samples[ingest,$n,dbms]}) |
      awk '{ print ($1 - $2) * 1000 }' | sort -g | awk '{ v[NR] = $1 } END { printf "%.0f", v[int((NR + 1) / 2)] }')
    line "$w: ms added to the ingest (<= 50)" "$added" "<=" 50
  done
  if have ingest; then
    line "ingest: peak memory, times the floor's (<= 1.5)" "$(div "${M[ingest,$n,dbms]}" "${M[ingest,$n,floor]}")" "<=" 1.5
  fi
  worst=0
  for w in $workloads; do
    for m in $sizes; do
      [[ -n ${T[$w,$((2 * m)),dbms]:-} ]] || continue
      worst=$(awk -v a="$worst" -v b="$(div "${T[$w,$((2 * m)),dbms]}" "${T[$w,$m,dbms]}")" 'BEGIN { print (b > a ? b : a) }')
    done
  done
  [[ $worst = 0 ]] || line "scaling: worst time(2N)/time(N) over the sizes (<= 2.3)" "$worst" "<=" 2.3
fi

if ((growth)); then
  echo
  if ((smoke)); then BUILD=$build bash "$root/bench/growth.sh" --smoke; else BUILD=$build bash "$root/bench/growth.sh" --runs "$runs"; fi
fi
