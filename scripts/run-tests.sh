#!/usr/bin/env bash
# Builds BUILD and runs its tests, quietly: the build's progress lines are
# left out (its warnings and errors are shown), and the tests are summed up
# in one line for each group (the unit tests, the transcripts, hostile,
# file, terminal, setup, ...), followed by the whole output of every test
# that failed. ctest's own output is kept whole in BUILD/Testing/ctest.log.
# Ends with ctest's status (or the build's, when it fails).
# Usage: run-tests.sh BUILD JOBS [--target TARGET] [CTEST ARGUMENT...]
set -u
build=$1
jobs=$2
shift 2
targets=()
if [[ ${1:-} == --target ]]; then
  targets=(--target "$2")
  shift 2
fi

cmake --build "$build" -j "$jobs" "${targets[@]}" 2>&1 |
  grep -vE '^\[ *[0-9]+%\] (Building|Linking|Built target|Generating|Automatic)|^g?make(\[[0-9]+\])?: (Entering|Leaving) directory'
status=${PIPESTATUS[0]}
if ((status != 0)); then
  echo "the build of $build failed (status $status)"
  exit "$status"
fi

log=$build/Testing/ctest.log
mkdir -p "$build/Testing"
ctest --test-dir "$build" --output-on-failure -j "$jobs" "$@" >"$log" 2>&1
status=$?
awk -v logFile="$log" '
  function group(name) {
    if (name ~ /^[a-z]+\./) { sub(/\..*/, "", name); return name }
    return "unit"
  }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / {
    name = $0
    sub(/^ *[0-9]+\/[0-9]+ Test +#[0-9]+: /, "", name)
    sub(/ .*/, "", name)
    g = group(name)
    if (!(g in seen)) { seen[g] = 1; groups[++count] = g }
    capture = 0
    if ($0 ~ / Passed /) { passed[g]++ }
    else if ($0 ~ /Not Run|Skipped/) { skipped[g]++; skippedNames[g] = skippedNames[g] (skippedNames[g] == "" ? "" : ", ") name }
    else { failed[g]++; failures = failures $0 "\n"; capture = 1 }
    next
  }
  /^ +Start +[0-9]+: / { next }
  /^[0-9]+% tests passed/ { total = $0; capture = 0 }
  capture { failures = failures $0 "\n" }
  END {
    # In a fixed order: the unit tests first, then the groups by name.
    for (i = 1; i <= count; i++) for (j = i + 1; j <= count; j++) {
      a = groups[i] == "unit" ? "" : groups[i]
      b = groups[j] == "unit" ? "" : groups[j]
      if (b < a) { t = groups[i]; groups[i] = groups[j]; groups[j] = t }
    }
    for (i = 1; i <= count; i++) {
      g = groups[i]
      line = sprintf("%-12s %4d passed", g ":", passed[g])
      if (failed[g]) line = line sprintf(", %d FAILED", failed[g])
      if (skipped[g]) line = line sprintf(", %d skipped (%s)", skipped[g], skippedNames[g])
      print line
    }
    if (failures != "") { print "--- every test that failed, with its output:"; printf "%s", failures }
    if (total == "") total = "ctest gave no summary; its output:"
    print total " (all of it in " logFile ")"
  }' "$log"
if [[ -z $(grep -m1 '% tests passed' "$log") ]]; then tail -n 20 "$log"; fi
exit "$status"
