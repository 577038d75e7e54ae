#!/usr/bin/env bash
# Fuzzes the statement language for a bounded time and fails on any finding: a
# crash, a sanitizer report, a leak, a time-out or running out of memory.
#
#   fuzz/run.sh TARGET [SECONDS [FINDINGS_DIR]]
#
# Runs TARGET (fuzz/fuzz_parse.cpp built with -fsanitize=fuzzer) on a copy of
# the seed corpus: the scripts of the transcript tests and fuzz/corpus/, the
# earlier findings that no transcript holds. An input that fails is written
# to FINDINGS_DIR (default: findings/ beside the target); replay it with
# `TARGET FILE`. FUZZ_JOBS sets the number of fuzzing processes (default:
# half the cores, at least 1 and at most 8).
set -euo pipefail
target=$(realpath "$1")
seconds=${2:-120}
findings=$(realpath -m "${3:-$(dirname "$target")/findings}")
here=$(cd "$(dirname "$0")" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/tmp" "$findings"
cp "$here"/corpus/* "$work/corpus/"
for script in "$here"/../tests/transcripts/*.in; do
  [[ -f $script ]] && cp "$script" "$work/corpus/transcript_$(basename "$script")"
done

cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$((cores / 2))}
((jobs < 1)) && jobs=1
((jobs > 8)) && jobs=8

shopt -s nullglob
earlier=("$findings"/{crash,leak,timeout,oom}-*)
before=${#earlier[@]}
shopt -u nullglob

echo "fuzzing for ${seconds}s with $jobs process(es); findings go to $findings"
status=0
(cd "$work" && TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$target" -fork="$jobs" -max_total_time="$seconds" -ignore_crashes=0 -ignore_timeouts=0 -ignore_ooms=0 \
  -timeout=30 -rss_limit_mb=2048 -max_len=4096 \
  -dict="$here/dbms.dict" -artifact_prefix="$findings/" -print_final_stats=1 \
  "$work/corpus" >"$work/fuzz.log" 2>&1) || status=$?

grep -E '^#[0-9]+: cov' "$work/fuzz.log" | tail -1 || true
grep -E 'ERROR|WARNING|SUMMARY|runtime error|Test unit written' "$work/fuzz.log" | head -40 || true
if ((status != 0)); then
  echo "fuzzing found a failure (status $status); the end of its log:"
  tail -60 "$work/fuzz.log"
  exit 1
fi
shopt -s nullglob
found=("$findings"/{crash,leak,timeout,oom}-*)
if ((${#found[@]} > before)); then
  echo "fuzzing left findings: ${found[*]}"
  exit 1
fi
echo "fuzzing found nothing"
