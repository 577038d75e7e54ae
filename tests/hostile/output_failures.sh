#!/usr/bin/env bash
# Standard output that cannot be written: a full device or a closed descriptor
# ends the run with status 2 and one message on standard error, however the
# run ends, and as soon as the program would wait for input; a reader that goes away (a closed pipe) ends it quietly.
# Usage: output_failures.sh PROGRAM
source "$(dirname "$0")/lib.sh"

printf 'SHOW Food ;\n' >short
yes 'SHOW Food ;' | head -n 5000 >long  # far more output than one block of the buffer
printf 'SHOW Food ;\nEXIT ;\nSHOW Food ;\n' >exit
printf 'SHOW Food ;\nshow Food ;\nSHOW Food ;\n' >invalid

full=$'dbms: cannot write standard output: No space left on device\n'
for script in short long exit invalid; do
  "$program" <"$script" >/dev/full 2>err
  expect_status "$script script to /dev/full" 2 $?
  expect_text "$script script to /dev/full, standard error" "$full" err
done

# Output that fails while the program is about to wait for input ends the
# run then, not once the next line has come: the writer, which sends its
# line only after a pause, is not needed.
mkfifo slow
(sleep 2; : >late; echo 'SHOW Food ;') >slow 2>/dev/null &
writer=$!
"$program" <slow >/dev/full 2>err
status=$?
[[ -e late ]] && fail "output to /dev/full: the program waited for the next line before it ended"
expect_status "waiting input to /dev/full" 2 $status
expect_text "waiting input to /dev/full, standard error" "$full" err
wait "$writer" 2>/dev/null

"$program" <short >&- 2>err
expect_status "closed standard output" 2 $?
expect_text "closed standard output, standard error" $'dbms: cannot write standard output: Bad file descriptor\n' err

# A reader that takes the first line and goes: the program ends by SIGPIPE,
# without a message, long before its 5000 statements would have run out.
timeout 20 "$program" <long 2>err | head -n 1 >first
statuses=("${PIPESTATUS[@]}")
expect_status "closed pipe" 141 "${statuses[0]}"
expect_quiet "closed pipe"
expect_text "closed pipe, the line read" $'--------------------------\n' first
finish
