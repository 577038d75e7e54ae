#!/usr/bin/env bash
# Fuzzes one target for a bounded time and fails on any finding: a crash, a
# sanitizer report, a leak, a time-out or running out of memory. What the run
# found is merged into the target's persistent corpus, and its log is kept.
#
#   fuzz/run.sh TARGET [SECONDS [FINDINGS_DIR]]
#
# TARGET is one of the programs of fuzz/ built with -fsanitize=fuzzer. It
# starts from its corpus fuzz/corpus/NAME/ (NAME the target's file name) and
# from seeds: the scripts of the transcript tests, for the targets that read
# statements (with the mode byte in front for those that take one), and, for
# fuzz_parse, the files of fuzz/corpus/ itself, earlier findings that no
# transcript holds. Its dictionary is fuzz/dbms.dict for those targets, with
# fuzz/NAME.dict when there is one.
#
# An input that fails is written to FINDINGS_DIR (default: findings/ beside
# the target); replay it with `TARGET FILE`. The log of the run is
# FINDINGS_DIR/NAME.log. Afterwards fuzz/corpus/NAME/ is merged anew with what
# the run found (libFuzzer's -merge=1, by edges; see below); FUZZ_MERGE=0
# skips that.
# FUZZ_JOBS sets the number of fuzzing processes (default: half the cores, at
# least 1 and at most 8); FUZZ_MAX_LEN the longest input (4096 bytes).
#
# Run as root, the target runs as FUZZ_USER (default nobody) where that user
# exists, setpriv(1) is there and the user can run the target: a read-only
# fixture is then read-only to the session, as for any user. Its corpus,
# scratch space and findings are first made in a directory that user owns;
# the findings and the corpus are copied back afterwards. FUZZ_USER= (empty)
# keeps root.
set -euo pipefail
target=$(realpath "$1")
seconds=${2:-120}
findings=$(realpath -m "${3:-$(dirname "$target")/findings}")
here=$(cd "$(dirname "$0")" && pwd)
name=$(basename "$target")
kept=$here/corpus/$name
log=$findings/$name.log
max_len=${FUZZ_MAX_LEN:-4096}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/seeds" "$work/corpus" "$work/tmp" "$work/found" "$findings" "$kept"

# The user the target runs as: the command that runs it as that user.
as_user=()
user=${FUZZ_USER-nobody}
if [[ $(id -u) == 0 && -n $user ]] && id "$user" >/dev/null 2>&1 && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid="$user" --regid="$(id -g "$user")" --clear-groups --)
  if ! "${as_user[@]}" test -x "$target"; then
    echo "fuzzing as root: $user cannot run $target"
    as_user=()
  fi
fi

# The seeds: transcripts, as they are or after a mode byte.
seed_transcripts() {
  local prefix=$1 label=$2 script
  for script in "$here"/../tests/transcripts/*.in; do
    [[ -f $script ]] || continue
    { printf "$prefix"; cat "$script"; } >"$work/seeds/${label}_$(basename "$script" .in)"
  done
}
dictionary=()
case $name in
  fuzz_parse)
    seed_transcripts '' transcript
    find "$here/corpus" -maxdepth 1 -type f -exec cp {} "$work/seeds/" \;
    ;;
  fuzz_session)
    # Plain, with hints, and as big inputs with a small memory budget.
    seed_transcripts '\000' plain
    seed_transcripts '\001' hints
    seed_transcripts '\006' big
    ;;
  fuzz_exit)
    seed_transcripts '\000' pipe
    seed_transcripts '\001' full
    seed_transcripts '\002' gone
    ;;
  fuzz_memory)
    # A session, the prompt loop, check and show, failing from the 600th allocation on.
    seed_transcripts '\000\130\002' session
    seed_transcripts '\001\130\002' loop
    seed_transcripts '\002\130\002' check
    seed_transcripts '\003\130\002' show
    ;;
esac
case $name in
  fuzz_parse | fuzz_session | fuzz_exit | fuzz_memory) cat "$here/dbms.dict" >>"$work/dictionary" ;;
esac
[[ -f $here/$name.dict ]] && cat "$here/$name.dict" >>"$work/dictionary"
[[ -f $work/dictionary ]] && dictionary=(-dict="$work/dictionary")
cp -r "$work/seeds/." "$work/corpus/"
cp -r "$kept/." "$work/corpus/"
if ((${#as_user[@]} > 0)); then
  chown -R "$user:$(id -g "$user")" "$work"
  chmod 755 "$work"
fi

cores=$(nproc 2>/dev/null || echo 2)
jobs=${FUZZ_JOBS:-$((cores / 2))}
((jobs < 1)) && jobs=1
((jobs > 8)) && jobs=8

shopt -s nullglob
earlier=("$findings"/{crash,leak,timeout,oom}-*)
before=${#earlier[@]}
shopt -u nullglob

echo "fuzzing $name for ${seconds}s with $jobs process(es) as $(if ((${#as_user[@]} > 0)); then echo "$user"; else id -un; fi); findings go to $findings, the log to $log"
status=0
(cd "$work" && TMPDIR="$work/tmp" ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "${as_user[@]}" "$target" -fork="$jobs" -max_total_time="$seconds" -ignore_crashes=0 -ignore_timeouts=0 \
  -ignore_ooms=0 -timeout=30 -rss_limit_mb=2048 -max_len="$max_len" "${dictionary[@]}" \
  -artifact_prefix="$work/found/" -print_final_stats=1 \
  "$work/corpus" >"$log" 2>&1) || status=$?
cp -r "$work/found/." "$findings/"

grep -E '^#[0-9]+: cov' "$log" | tail -1 || true
grep -E 'ERROR|WARNING|SUMMARY|runtime error|Test unit written|differs' "$log" | head -40 || true
if ((status != 0)); then
  echo "fuzzing $name found a failure (status $status); the end of its log:"
  tail -60 "$log"
  exit 1
fi
shopt -s nullglob
found=("$findings"/{crash,leak,timeout,oom}-*)
if ((${#found[@]} > before)); then
  echo "fuzzing $name left findings: ${found[*]}"
  exit 1
fi
shopt -u nullglob

# The merge, by edges alone (-use_counters=0), so that the corpus stays small
# enough to replay in a few seconds: into a copy of the seeds and of the
# corpus's hand-made seeds (seed_*), the inputs of the corpus and of this run
# that reach edges those do not, each the smallest that reaches its edges.
# The corpus becomes its hand-made seeds and those inputs.
if [[ ${FUZZ_MERGE:-1} != 0 ]]; then
  mkdir -p "$work/merged" "$work/kept"
  cp -r "$work/seeds/." "$work/merged/"
  find "$kept" -maxdepth 1 -type f -name 'seed_*' -exec cp {} "$work/merged/" \;
  ls "$work/merged" | sort >"$work/had"
  find "$kept" -maxdepth 1 -type f ! -name 'seed_*' -exec cp {} "$work/kept/" \;
  ((${#as_user[@]} > 0)) && chown -R "$user:$(id -g "$user")" "$work/merged" "$work/kept"
  if (cd "$work" && TMPDIR="$work/tmp" "${as_user[@]}" "$target" -merge=1 -use_counters=0 -timeout=30 -rss_limit_mb=2048 \
    -max_len="$max_len" "$work/merged" "$work/kept" "$work/corpus" >>"$log" 2>&1); then
    find "$kept" -maxdepth 1 -type f ! -name 'seed_*' -delete
    while read -r file; do
      cp "$work/merged/$file" "$kept/"
    done < <(ls "$work/merged" | sort | comm -13 "$work/had" -)
    echo "fuzz/corpus/$name/ now holds $(ls "$kept" | wc -l) inputs"
  else
    echo "merging the corpus of $name failed (see $log); fuzz/corpus/$name/ is as it was"
  fi
fi
echo "fuzzing $name found nothing"
