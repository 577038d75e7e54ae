#!/usr/bin/env bash
# Runs one transcript test: feeds NAME.in to the program in a fresh working
# directory and compares, byte for byte, its standard output with the
# start-up display that every run begins with (startup.display, kept once
# beside the scripts) followed by NAME.out, and its exit status with
# NAME.status (0 when that file is missing).
# Optional: NAME.files/ is copied into the working directory first; every file
# under NAME.expect/ must afterwards exist there with the same bytes; each line
# of NAME.err is text that a line of standard error must contain, in the
# order of the lines; NAME.absent holds glob patterns,
# one a line, that must afterwards match nothing in the working directory.
# For what files cannot hold (links to devices, modes, hard links): NAME.setup,
# a bash script, runs in the working directory before the program, and
# NAME.check after it, where it must end with status 0 (what it writes is
# shown when it fails). With NAME.unprivileged, the setup, the program and the
# check run as an unprivileged user (nobody, through setpriv, when the test
# runs as root), so that permissions apply; the test is skipped (status 77)
# where that cannot be done.
#
#   run_transcript.sh PROGRAM NAME.in            check one transcript
#   run_transcript.sh --pipe PROGRAM NAME.in     the same through pipes
#   run_transcript.sh --update PROGRAM NAME.in...
#
# --pipe feeds the script through a pipe and reads standard output from one; then
# standard error must also hold nothing but the text of NAME.err, the
# program's own reports of files and memory ("dbms: cannot ...", "dbms: not
# enough ...") and its notes on the lines of the script ("dbms: line 4 did
# not run: ...", "dbms: line 7: ...; the run ends here (status 1)"): no hint
# or other line meant for a terminal.
#
# --update rewrites startup.display from a run on empty input (what the
# program writes before its first prompt), then runs each script and rewrites
# what it expects from what the program did: NAME.out (what follows the
# start-up display), NAME.status (removed when the status is 0) and every
# file already under NAME.expect/. It leaves NAME.err, NAME.absent and
# NAME.check alone and only reports when they no longer hold. Review the
# result with git diff.
set -u
update=0
pipe=0
if [[ ${1:-} == --update ]]; then
  update=1
  shift
elif [[ ${1:-} == --pipe ]]; then
  pipe=1
  shift
fi
if (($# < 2)); then
  echo "usage: $0 [--update] PROGRAM NAME.in..." >&2
  exit 2
fi
program=$(realpath "$1")
shift
startup=$(dirname "$1")/startup.display
prompt='Enter DBMS Commands: '
((update)) || (($# == 1)) || { echo "$0: one script at a time unless --update" >&2; exit 2; }

# run SCRIPT: runs it in a fresh directory, $work, leaving its standard
# output, standard error and status in $work/.stdout, .stderr and $status,
# and in as_user how to run a command as the user the program ran as. That
# user may not reach the checkout (under /root, in a directory of mode
# 0700), so the program and the scripts it runs are copies in a scratch
# directory of their own, $tools, which it can reach.
run() {
  local script=$1 base=${1%.in}
  work=$(mktemp -d)
  tools=
  setup_script=$base.setup
  check_script=$base.check
  run_program=$program
  [[ -d $base.files ]] && cp -R "$base.files/." "$work/"
  as_user=()
  if [[ -f $base.unprivileged && $(id -u) == 0 ]]; then
    tools=$(mktemp -d)
    chmod 755 "$tools"
    cp "$program" "$tools/dbms"
    run_program=$tools/dbms
    [[ -f $setup_script ]] && cp "$setup_script" "$tools/setup" && setup_script=$tools/setup
    [[ -f $check_script ]] && cp "$check_script" "$tools/check" && check_script=$tools/check
    chmod -R a+rX "$tools"
    if ! command -v setpriv >/dev/null; then
      echo "skipped: runs as root and setpriv (util-linux) is missing, so permissions cannot apply"
      exit 77
    fi
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    chown -R 65534:65534 "$work"
    if ! "${as_user[@]}" true 2>/dev/null; then
      echo "skipped: setpriv cannot run a command as the unprivileged user 65534 here"
      exit 77
    fi
  fi
  if [[ -f $setup_script ]] && ! (cd "$work" && "${as_user[@]}" bash "$(realpath "$setup_script")"); then
    echo "the setup $base.setup failed"
    exit 1
  fi
  if ((pipe)); then
    (cd "$work" && cat | "${as_user[@]}" "$run_program" 2>"$work/.stderr" | cat >"$work/.stdout"
      exit "${PIPESTATUS[1]}") <"$script"
    status=$?
  else
    (cd "$work" && "${as_user[@]}" "$run_program" >"$work/.stdout" 2>"$work/.stderr") <"$script"
    status=$?
  fi
}

# remove_work: removes $work, whatever its setup made read-only, and $tools.
remove_work() {
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
  if [[ -n $tools ]]; then rm -rf "$tools"; fi
}

# holds_in_order EXPECTED ACTUAL: every line of EXPECTED is part of a line of
# ACTUAL, each in a later line than the one before.
holds_in_order() {
  awk 'FILENAME == ARGV[1] { want[n++] = $0; next }
       i < n && index($0, want[i]) { i++ }
       END { exit i < n }' "$1" "$2"
}

# check_side_files BASE: the checks of NAME.err, NAME.absent and NAME.check.
check_side_files() {
  local base=$1 failed=0
  if [[ -f $base.err ]] && ! holds_in_order "$base.err" "$work/.stderr"; then
    echo "standard error lacks the lines of $base.err, in their order; it was:"
    head -20 "$work/.stderr"
    failed=1
  fi
  if [[ -f $base.absent ]]; then
    while IFS= read -r pattern; do
      [[ -z $pattern ]] && continue
      if found=$(cd "$work" && compgen -G "$pattern"); then
        echo "files that must not exist are there:" $found
        failed=1
      fi
    done <"$base.absent"
  fi
  local checked
  if [[ -f $check_script ]] && ! checked=$(cd "$work" && "${as_user[@]}" bash "$(realpath "$check_script")" 2>&1); then
    echo "the check $base.check failed:"
    printf '%s\n' "$checked" | head -20
    failed=1
  fi
  return $failed
}

check() {
  local script=$1 base=${1%.in} failed=0
  run "$script"
  local expected_status=0
  [[ -f $base.status ]] && expected_status=$(<"$base.status")
  local startup_size
  startup_size=$(wc -c <"$startup")
  if ! cmp -s -n "$startup_size" "$startup" "$work/.stdout"; then
    echo "standard output does not begin with the start-up display of $startup:"
    diff <(cat -A "$startup") <(head -c "$startup_size" "$work/.stdout" | cat -A) | head -40
    failed=1
  elif ! tail -c +$((startup_size + 1)) "$work/.stdout" | cmp -s - "$base.out"; then
    echo "standard output after the start-up display differs from $base.out:"
    diff <(cat -A "$base.out") <(tail -c +$((startup_size + 1)) "$work/.stdout" | cat -A) | head -40
    failed=1
  fi
  if [[ $status != "$expected_status" ]]; then
    echo "exit status $status, expected $expected_status"
    failed=1
  fi
  check_side_files "$base" || failed=1
  if ((pipe)); then
    local unexpected
    unexpected=$(grep -vxF -f <([[ -f $base.err ]] && cat "$base.err" || true) "$work/.stderr" |
      grep -vE '^dbms: (cannot|not enough|line [0-9]+( of |: | did not run: ))' || true)
    if [[ -n $unexpected ]]; then
      echo "standard error holds lines meant for a terminal only:"
      printf '%s\n' "$unexpected" | head -20
      failed=1
    fi
  fi
  if [[ -d $base.expect ]]; then
    while IFS= read -r -d '' file; do
      relative=${file#"$base.expect/"}
      if ! cmp -s "$file" "$work/$relative"; then
        echo "file $relative differs from $file"
        failed=1
      fi
    done < <(find "$base.expect" -type f -print0)
  fi
  remove_work
  return $failed
}

rewrite() {
  local script=$1 base=${1%.in} failed=0 startup_size
  run "$script"
  startup_size=$(wc -c <"$startup")
  if ! cmp -s -n "$startup_size" "$startup" "$work/.stdout"; then
    echo "$script: standard output does not begin with the start-up display; $base.out is left as it was"
    remove_work
    return 1
  fi
  tail -c +$((startup_size + 1)) "$work/.stdout" >"$base.out"
  if [[ $status == 0 ]]; then
    rm -f "$base.status"
  else
    echo "$status" >"$base.status"
  fi
  if [[ -d $base.expect ]]; then
    while IFS= read -r -d '' file; do
      relative=${file#"$base.expect/"}
      if [[ -f $work/$relative ]]; then
        cp "$work/$relative" "$file"
      else
        echo "$script: the program no longer makes $relative; $file is left as it was"
        failed=1
      fi
    done < <(find "$base.expect" -type f -print0)
  fi
  check_side_files "$base" || { echo "$script: the checks above need a change by hand"; failed=1; }
  remove_work
  return $failed
}

# The start-up display: what the program writes on empty input, before its prompt.
rewrite_startup() {
  local output size
  output=$(mktemp)
  "$program" </dev/null >"$output" 2>/dev/null
  size=$(($(wc -c <"$output") - ${#prompt}))
  if ((size < 0)) || [[ $(tail -c "${#prompt}" "$output") != "$prompt" ]]; then
    echo "on empty input the program does not end its output with the prompt; $startup is left as it was"
    rm -f "$output"
    return 1
  fi
  head -c "$size" "$output" >"$startup"
  rm -f "$output"
}

if ((update)); then
  rewrite_startup || exit 1
  failed=0
  for script in "$@"; do
    if [[ $script != *.in || ! -f $script ]]; then
      echo "$script: no such transcript script" >&2
      failed=1
      continue
    fi
    rewrite "$(realpath "$script")" || failed=1
  done
  exit $failed
fi
check "$(realpath "$1")"
