#!/usr/bin/env bash
# make run, then make test, on a machine where GoogleTest arrives in between:
# configures a scratch build directory the way make run does while
# GoogleTest's headers and CMake files are hidden (an empty folder mounted over
# them in a mount namespace of its own), checks that the unit tests are then
# the one test that names the missing package, and that the configure step of
# make test, run with GoogleTest in view, replaces it by the unit tests.
# Usage: gtest_installed_later.sh SOURCE_DIR. Exits 77, skipped, where mount
# namespaces are not allowed or GoogleTest is not installed.
source "$(dirname "$0")/lib.sh"
source=$1

hidden=()
for path in /usr/include/gtest /usr/lib/*/cmake/GTest /usr/lib/cmake/GTest /usr/share/cmake/GTest; do
  [[ -d $path ]] && hidden+=("$path")
done
if ((${#hidden[@]} == 0)); then
  echo "SKIPPED: GoogleTest is not installed"
  exit 77
fi
if ! unshare -m true 2>/dev/null; then
  echo "SKIPPED: mount namespaces are not allowed here (unshare -m)"
  exit 77
fi

build=$work/build
mkdir "$work/empty"
# The configure of make run (the rule for the build directory's cache).
unshare -m bash -c '
  set -e
  empty=$1 source=$2 build=$3
  shift 3
  for path in "$@"; do mount --bind "$empty" "$path"; done
  make -C "$source" "$build/CMakeCache.txt" BUILD="$build"
' hide "$work/empty" "$source" "$build" "${hidden[@]}" >"$work/first.log" 2>&1 ||
  fail "the first configure failed: $(cat "$work/first.log")"
grep -q 'GoogleTest not found' "$work/first.log" ||
  fail "the first configure found GoogleTest although it was hidden: $(cat "$work/first.log")"
grep -q unit_tests_missing "$build/tests/CTestTestfile.cmake" ||
  fail "without GoogleTest the tests lack the test that names the missing package"

# What make test does before it builds.
make -C "$source" configure-tests BUILD="$build" >"$work/second.log" 2>&1 ||
  fail "the configure of make test failed: $(cat "$work/second.log")"
if grep -q unit_tests_missing "$build/tests/CTestTestfile.cmake"; then
  fail "make test did not find GoogleTest installed after the first configure: $(cat "$work/second.log")"
fi
grep -q 'unit_tests\[' "$build/tests/CTestTestfile.cmake" ||
  fail "make test configured no unit tests: $(cat "$build/tests/CTestTestfile.cmake")"
echo "make test found GoogleTest installed after the first configure"
