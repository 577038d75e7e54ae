#!/usr/bin/env bash
# At a real terminal (tmux), in the build with editline, on a system where
# the editline library cannot be loaded (a preloaded shim makes its dlopen
# fail): the start-up line says that line editing is off and why, and the
# session goes on through the terminal's own line discipline.
# Usage: noeditline.sh PROGRAM EDITLINE SHIM. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"
[[ $editline == ON ]] || skip "the program was built without editline, which it then never loads"
[[ ${DBMS_TEST_SANITIZED:-0} == 1 ]] && skip "a sanitizer's runtime must come first, before any preloaded library"
shim=$(realpath "$3")

# The program, run with the shim preloaded.
real_program=$program
program=$work/without-editline
printf '#!/bin/sh\nLD_PRELOAD=%q exec %q "$@"\n' "$shim" "$real_program" >"$program"
chmod +x "$program"

greeting='dbms: every statement ends with " ;", each token apart (SHOW Food ;); EXIT ; or Ctrl-D leaves; man dbms describes every statement; line editing is off: the editline library cannot be loaded (install libedit2)'
start_program stderr
before=$(count_text 'Midnight Snack')
enter_line 'SHOW MoarFood ;' 2
[[ $(count_text 'Midnight Snack') -gt $before ]] || fail "SHOW MoarFood ; showed nothing"
status=$(end_with_ctrl_d)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D, expected 0"
[[ $(<"$work/stderr") == "$greeting" ]] ||
  fail "standard error was:"$'\n'"$(<"$work/stderr")"$'\n'"expected:"$'\n'"$greeting"
