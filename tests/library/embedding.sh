#!/usr/bin/env bash
# Runs the program of Embedding.cpp, which links the store and the parser
# libraries and knows nothing of flushOutput, once for each scenario, and
# checks its standard output byte for byte and its exit status: output is
# written when the program ends normally; EXIT, an invalid statement and a
# rejected INSERT end the process with their status after writing it (EXIT
# with 2 after a failed SAVE), unless the caller catches the end of the run,
# which then gets that status; the program's own output and the library's
# come out in the order they were made, also from a statement handler that
# the program calls itself; the token list converts to and from
# a list of strings.
# Usage: embedding.sh PROGRAM
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0

echo_of() { printf '\nPassing the following arguments to dbEngine: \nCommand: %s\n' "$1"; }
setup() { echo_of CREATE && echo_of INSERT; }
meals() {
  printf '%s\n' -------------------------- Meals ------------- id INTEGER '' 7 ------------- \
    ------------- dish 'VARCHAR(20)' '' Pancakes ------------- --------------------------
}

no_profile() { if [[ -n ${LLVM_PROFILE_FILE:-} ]]; then export LLVM_PROFILE_FILE=/dev/null; fi; }

# check SCENARIO STATUS [TEXT_OF_STANDARD_ERROR]: the expected output on standard input.
check() {
  local scenario=$1 expected_status=$2 error=${3:-}
  cat >"$work/$scenario.expected"
  (cd "$work" && "$program" "$scenario" >"$work/$scenario.out" 2>"$work/$scenario.err")
  local status=$?
  if ! cmp -s "$work/$scenario.out" "$work/$scenario.expected"; then
    echo "$scenario: standard output differs from what was expected:"
    diff <(cat -A "$work/$scenario.expected") <(cat -A "$work/$scenario.out") | head -20
    failed=1
  fi
  if [[ $status != "$expected_status" ]]; then
    echo "$scenario: exit status $status, expected $expected_status; standard error: $(cat "$work/$scenario.err")"
    failed=1
  fi
  if [[ -n $error ]] && ! grep -qF -- "$error" "$work/$scenario.err"; then
    echo "$scenario: standard error lacks \"$error\": $(cat "$work/$scenario.err")"
    failed=1
  fi
}

{ setup && meals; } | check display 0
{ setup && echo_of SHOW && meals; } | check tokens 0 "3 tokens: [SHOW] [Meals] [;]"
{ setup && echo_of EXIT; } | check exit 0
{ setup && echo 'Not a valid command or query.'; } | check invalid 1
{
  setup && echo_of INSERT
  printf 'Incorrect type matching. Tried to insert string.\nThe values should be: INTEGER\nVARCHAR(20)\n'
} | check insert 1
{ setup && echo_of SAVE && echo_of EXIT; } | check savefails 2 "cannot save missing/db.txt"
{ setup && echo_of EXIT && echo_of SHOW && meals; } | check caught 4 "caught the end of the run with status 0"
{ setup && echo_of SAVE && echo_of EXIT; } | check caughtsave 0 "caught the end of the run with status 2"

# Standard output and standard error on one pipe: the program's lines and
# the library's come out in the order they were made.
(cd "$work" && "$program" order >"$work/order.out" 2>&1)
status=$?
{
  setup && echo 'caller 1' && echo_of SHOW && meals && echo 'caller 2' && echo_of OPEN
  echo 'dbms: cannot open missing.txt: No such file or directory' && echo 'caller 3' && echo_of SHOW && meals
} >"$work/order.expected"
if [[ $status != 0 ]] || ! cmp -s "$work/order.out" "$work/order.expected"; then
  echo "order: exit status $status; output differs from what was expected:"
  diff <(cat -A "$work/order.expected") <(cat -A "$work/order.out") | head -20
  failed=1
fi

# Every public call that writes, the store's displays and messages as parse,
# comes out when it returns, between the program's own lines.
{
  setup && echo caller-1 && printf '%s\n' ------------- a INTEGER '' ------------- && echo caller-2 && echo caller-3
  echo_of CREATE && echo caller-4 && meals && echo caller-5
  printf 'FAILURE TO FIND: could not locate a Relation with this name.' && echo caller-6
} | check calls 0

# A statement handler that the program calls itself comes out when it
# returns, its message as its display.
{
  setup && echo caller-1 && meals && echo caller-2 && echo 'Syntax error! 1' && echo caller-3
  meals | sed 's/^Meals$/Both/' && echo caller-4
} | check handlers 0

# Under a file-size limit: a new file, a replaced one and one written in
# place (it has a second name) each fail as writes, whatever SIGXFSZ does.
printf 'old\n' >"$work/old.txt"
printf 'old\n' >"$work/linked.txt"
ln "$work/linked.txt" "$work/other.txt"
# A coverage build writes its profile at the end, which the limit would stop
# with SIGXFSZ: that run's profile goes to /dev/null, which no limit reaches.
(cd "$work" && ulimit -f 4 && no_profile && exec "$program" sizelimit) 2>"$work/limit.err" | cat >"$work/limit.out"
status=${PIPESTATUS[0]}
limit_errors=$'dbms: cannot save fresh.txt: File too large\ndbms: cannot save old.txt: File too large
dbms: cannot save linked.txt: File too large\nthe program went on after the SAVEs'
if [[ $status != 0 || $(cat "$work/limit.err") != "$limit_errors" ]]; then
  echo "sizelimit: exit status $status, standard error: $(cat "$work/limit.err")"
  failed=1
fi
for name in old linked other; do
  [[ $(cat "$work/$name.txt") == old ]] || { echo "sizelimit: $name.txt changed" && failed=1; }
done
[[ -e $work/fresh.txt ]] && echo "sizelimit: fresh.txt was made" && failed=1
ls -A "$work" | grep -q '^\.dbms-save-' && echo "sizelimit: a temporary file is left" && failed=1

# The end of the run reports standard output that cannot be written, as the program does.
if [[ -w /dev/full ]]; then
  "$program" exit >/dev/full 2>"$work/full.err"
  status=$?
  if [[ $status != 2 ]] || ! grep -q 'cannot write standard output' "$work/full.err"; then
    echo "exit with standard output on /dev/full: status $status, standard error: $(cat "$work/full.err")"
    failed=1
  fi
fi
exit $failed
