#!/usr/bin/env bash
# Help where a newcomer looks for it, at a real terminal (tmux), in either
# build: one line on standard error before the first prompt says how
# statements are written, how to leave and where help is; arguments, which
# every run ignores, are answered there (man dbms, and OPEN name ; for a
# database file). A piped run with the same arguments writes what it writes
# without them, and the same answer on standard error. Without editline the
# start-up line says that line editing is off and how to turn it on. Ctrl-L
# clears the screen in either build.
# Usage: session.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

greeting='dbms: every statement ends with " ;", each token apart (SHOW Food ;); EXIT ; or Ctrl-D leaves; man dbms describes every statement'
[[ $editline == OFF ]] &&
  greeting+='; line editing is off: this dbms was built without editline (install libedit-dev, then build it again)'

printf 'CREATE TABLE U ( a INTEGER ) ;\n' >"$work/uni.txt"
start_program stderr --help --version uni.txt uni
status=$(end_with_ctrl_d)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D, expected 0"
expected=$(cat <<TEXT
dbms: arguments are ignored (--help --version uni.txt uni): dbms reads statements as they are typed, and man dbms describes them
dbms: uni.txt is a database file: OPEN uni ; opens it
dbms: uni.txt is a database file: OPEN uni ; opens it
$greeting
TEXT
)
[[ $(<"$work/stderr") == "$expected" ]] ||
  fail "standard error at start-up was:"$'\n'"$(<"$work/stderr")"$'\n'"expected:"$'\n'"$expected"

# Without arguments, the greeting alone, after the start-up display and before the first prompt.
start_program
[[ $(screen_text | grep -A1 -F -- "$greeting" | tail -n 1) == "$prompt" ]] ||
  fail "the greeting does not stand just before the first prompt"
[[ $(screen_text | grep -B1 -F -- "$greeting" | head -n 1) == '--------------------------' ]] ||
  fail "the greeting does not follow the start-up display"
[[ $(count_text 'arguments are ignored') == 0 ]] || fail "a run without arguments spoke of them"

# Ctrl-L clears the screen (without editline, once the line is entered), and
# a fresh prompt waits at the top.
start_program
enter_line 'SHOW Food ;' 2
press C-l
[[ $editline == OFF ]] && press Enter
deadline=$((SECONDS + patience))
visible() { run_tmux capture-pane -p -t dbms | sed 's/[[:space:]]*$//' | sed '/./,$!d' | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}'; }
until [[ $(visible) == "$prompt" ]]; do
  ((SECONDS < deadline)) || fail "Ctrl-L did not clear the screen; it shows: $(visible)"
  sleep 0.05
done

# Through pipes the arguments change nothing the run does; standard error
# answers them as at the terminal, without the start-up line.
(cd "$work" && printf 'SHOW Food ;\n' | "$program" --help uni.txt 2>"$work/piped.err" | cat >"$work/piped.out"
  echo "${PIPESTATUS[1]}" >"$work/piped.status")
(cd "$work" && printf 'SHOW Food ;\n' | "$program" 2>"$work/plain.err" | cat >"$work/plain.out")
cmp -s "$work/piped.out" "$work/plain.out" || fail "arguments changed what a piped run writes"
[[ $(<"$work/piped.status") == 0 ]] || fail "arguments changed the status of a piped run: $(<"$work/piped.status")"
expected=$(cat <<TEXT
dbms: arguments are ignored (--help uni.txt): dbms reads statements as they are typed, and man dbms describes them
dbms: uni.txt is a database file: OPEN uni ; opens it
TEXT
)
[[ $(<"$work/piped.err") == "$expected" ]] || fail "a piped run answered its arguments with:"$'\n'"$(<"$work/piped.err")"
[[ ! -s $work/plain.err ]] || fail "a piped run without arguments wrote to standard error: $(<"$work/plain.err")"
echo "the start-up line came at the terminal only, and the answer to arguments in either run"
