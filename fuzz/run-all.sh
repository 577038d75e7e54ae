#!/usr/bin/env bash
# Fuzzes every target of a fuzz build in turn (fuzz/run.sh), each for an
# equal share of SECONDS, merging what each finds into its corpus. Goes on
# after a target fails and fails at the end when any did.
#
#   fuzz/run-all.sh BUILD_DIR SECONDS [FINDINGS_DIR]
set -euo pipefail
build=$1
seconds=$2
findings=${3:-$build/findings}
here=$(cd "$(dirname "$0")" && pwd)

targets=()
for target in "$build"/fuzz/fuzz_*; do
  [[ -f $target && -x $target ]] && targets+=("$target")
done
((${#targets[@]} > 0)) || { echo "no fuzz targets in $build/fuzz" >&2; exit 2; }
share=$((seconds / ${#targets[@]}))
((share < 10)) && share=10
failed=()
for target in "${targets[@]}"; do
  bash "$here/run.sh" "$target" "$share" "$findings" || failed+=("$(basename "$target")")
done
if ((${#failed[@]} > 0)); then
  echo "fuzzing found failures in: ${failed[*]}"
  exit 1
fi
echo "fuzzing ${#targets[@]} targets for ${share}s each found nothing"
