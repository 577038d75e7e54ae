#!/usr/bin/env bash
# Runs clang-tidy, with the checks of .clang-tidy, over the program's sources
# (store/, parser/, app/) as BUILD_DIR compiles them: the files and flags of
# its compile_commands.json. Fails on any finding.
# Usage: tidy.sh BUILD_DIR [JOBS]; CLANG_TIDY names the program (clang-tidy).
set -euo pipefail
build=$1
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
tidy=${CLANG_TIDY:-clang-tidy}
log=$(mktemp)
trap 'rm -f "$log"' EXIT

[[ -f $build/compile_commands.json ]] || { echo "no $build/compile_commands.json: configure $build first" >&2; exit 2; }
mapfile -t files < <(grep -o '"file": "[^"]*/\(store\|parser\|app\)/[^"]*"' "$build/compile_commands.json" |
  cut -d'"' -f4 | sort -u)
status=0
printf '%s\n' "${files[@]}" | xargs -P "$jobs" -n 1 "$tidy" -p "$build" --quiet 2>"$log" || status=$?
# clang-tidy counts the warnings of system headers that it does not show.
grep -v 'warnings\? generated\.$' "$log" >&2 || true
if ((status != 0)); then
  echo "clang-tidy found something in the sources above" >&2
  exit 1
fi
echo "clang-tidy: nothing found in ${#files[@]} files"
