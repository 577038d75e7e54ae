# Sourced by the benchmark scripts of bench/: the checkout (root) and the
# build directory (build: BUILD, default build, under the checkout unless
# absolute), die, usage, the build of the programs a script runs, and the
# median and ratio of the figures.
# shellcheck shell=bash

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${BUILD:-build}
[[ $build = /* ]] || build=$root/$build
bench_script=bench/$(basename "$0")

# die MESSAGE...: writes the message after the script's name on standard
# error and ends the script with status 1.
die() {
  echo "$bench_script: $*" >&2
  exit 1
}

# usage: the comment that opens the script, without its "#" marks (--help).
usage() {
  sed -n '2,/^[^#]/{/^#/s/^# \{0,1\}//p}' "$0"
}

# build_targets TARGET...: configures the build directory (Release) when it
# is new and builds the targets there, quietly; dies when the build fails.
build_targets() {
  { [[ -f $build/CMakeCache.txt ]] || cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release; } >/dev/null 2>&1
  cmake --build "$build" -j "$(nproc)" --target "$@" >/dev/null 2>&1 || die "the build failed"
}

# median VALUE...: the median of the values (the upper one of an even count).
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# div A B: A / B to two places; "-" when B is not above 0 or either is "-".
div() { [[ $1 = - || $2 = - ]] && { echo -; return; }; awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }

# file_bench_csv ROWS: the CSV file of the dbms-file benchmarks on standard
# output: an id, a word, a small number, a tag and a large number, seeded.
file_bench_csv() {
  awk -v rows="$1" 'BEGIN {
    srand(20240601)
    print "id,word,count,tag,amount"
    for (i = 1; i <= rows; i++) {
      w = ""; n = 4 + int(rand() * 12)
      for (k = 0; k < n; k++) w = w sprintf("%c", 97 + int(rand() * 26))
      printf "%d,%s,%d,t%d,%d\n", i, w, int(rand() * 1000), i % 977, int(rand() * 2000000000) - 1000000000
    }
  }'
}
