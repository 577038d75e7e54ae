#!/usr/bin/env bash
# Measures line coverage of store/, parser/ and app/ (dbms and dbms-file) with
# clang's source-based coverage: builds BUILD_DIR with it, runs every CTest
# test (unit tests, transcripts, hostile, file and terminal tests) and replays
# each fuzz target's corpus once, then writes BUILD_DIR/coverage.txt (llvm-cov
# report of store/, parser/ and app/ by the whole suite),
# BUILD_DIR/coverage-all.txt (the same with fuzz/) and
# BUILD_DIR/coverage-fuzz.txt (store/, parser/ and app/ by the fuzz corpora
# alone).
# Usage: coverage.sh BUILD_DIR [JOBS]
set -euo pipefail
build=$1
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
here=$(cd "$(dirname "$0")/.." && pwd)

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER=clang++ -DDBMS_COVERAGE=ON >/dev/null
cmake --build "$build" -j "$jobs"
build=$(realpath "$build")
profiles=$build/profiles
rm -rf "$profiles"
mkdir -p "$profiles"
# Some tests run the program as another user.
chmod 1777 "$profiles"
# A file a process: a pool merged online is lost whole when one process is
# stopped while writing (a test's file-size limit does that).
export LLVM_PROFILE_FILE=$profiles/%p.profraw
ctest --test-dir "$build" -j "$jobs" --output-on-failure >"$build/coverage-ctest.log" 2>&1 ||
  echo "coverage: some tests failed (see $build/coverage-ctest.log); measuring what ran"

# Each target replays its own corpus; fuzz_parse starts from the transcripts too.
objects=()
for target in "$build"/fuzz/fuzz_*; do
  [[ -x $target && -f $target ]] || continue
  name=$(basename "$target")
  inputs=()
  [[ -d $here/fuzz/corpus/$name ]] && inputs+=("$here/fuzz/corpus/$name")
  if [[ $name == fuzz_parse ]]; then
    inputs+=("$here"/fuzz/corpus/finding_* "$here"/tests/transcripts/*.in)
  fi
  ((${#inputs[@]} > 0)) || continue
  scratch=$(mktemp -d)
  (cd "$scratch" && TMPDIR=$scratch LLVM_PROFILE_FILE=$profiles/fuzz-%p.profraw \
    timeout 600 "$target" "${inputs[@]}" >/dev/null 2>&1) ||
    echo "coverage: $name did not replay its corpus cleanly"
  rm -rf "$scratch"
  objects+=(-object "$target")
done
# dbms_exit_child runs fuzz_exit's children, and writes their profiles.
for program in "$build"/dbms-file "$build"/fuzz/dbms_exit_child "$build"/tests/unit_tests "$build"/tests/allocation_failure_tests \
  "$build"/tests/sync_failure_tests "$build"/tests/save_fault_tests "$build"/tests/file_tests \
  "$build"/tests/embedding_example; do
  [[ -x $program ]] && objects+=(-object "$program")
done

# A profile cut short by such a limit is left out.
llvm-profdata merge -sparse --failure-mode=all "$profiles"/*.profraw -o "$build/coverage.profdata" 2>"$build/coverage-merge.log" ||
  { cat "$build/coverage-merge.log" >&2; exit 1; }
llvm-cov report "$build/dbms" "${objects[@]}" -instr-profile="$build/coverage.profdata" \
  "$here/store" "$here/parser" "$here/app" >"$build/coverage.txt"
llvm-cov report "$build/dbms" "${objects[@]}" -instr-profile="$build/coverage.profdata" \
  "$here/store" "$here/parser" "$here/app" "$here/fuzz" >"$build/coverage-all.txt"
# What the fuzz corpora reach by themselves.
llvm-profdata merge -sparse --failure-mode=all "$profiles"/fuzz-*.profraw -o "$build/coverage-fuzz.profdata" 2>/dev/null &&
  llvm-cov report "$build/dbms" "${objects[@]}" -instr-profile="$build/coverage-fuzz.profdata" \
    "$here/store" "$here/parser" "$here/app" >"$build/coverage-fuzz.txt"
echo "coverage of store/, parser/ and app/ with dbms-file (lines: the 10th column)"
echo "by the whole suite ($build/coverage.txt):"
grep '^TOTAL' "$build/coverage.txt"
if [[ -f $build/coverage-fuzz.txt ]]; then
  echo "by the fuzz corpora alone ($build/coverage-fuzz.txt):"
  grep '^TOTAL' "$build/coverage-fuzz.txt"
fi
