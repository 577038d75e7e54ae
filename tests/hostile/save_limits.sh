#!/usr/bin/env bash
# Limits and special files are messages, not signals: a file-size limit
# (ulimit -f) and a full device fail a SAVE with a line on standard error and
# status 2, leaving the old file whole, on both the replacing and the
# in-place route; a FIFO is written as it is read, and one whose reader goes
# away fails the SAVE rather than ending the run; standard input that cannot
# be read ends the run with a message and status 2.
# Usage: save_limits.sh PROGRAM
source "$(dirname "$0")/lib.sh"

rows=20000
{
  printf 'CREATE TABLE T ( n INTEGER , word VARCHAR(20) ) ;\n'
  for ((i = 0; i < rows; i++)); do printf 'INSERT INTO T VALUES FROM ( %d , "word%d" ) ;\n' "$i" "$i"; done
} >statements
old=$'CREATE TABLE Old ( a INTEGER ) ;\n'

# ulimit -f 64: 64 blocks of 512 bytes, far less than the file. big.txt has
# one name (replaced), linked.txt two (written in place).
printf '%s' "$old" >big.txt
printf '%s' "$old" >linked.txt
ln linked.txt other.txt
{ cat statements; printf 'SAVE big ;\nSAVE linked ;\nSHOW Food ;\n'; } >script
# Standard output goes through a pipe, which the limit does not reach.
(ulimit -f 64 && no_profile && exec "$program") <script 2>err | cat >out
expect_status "file-size limit" 2 "${PIPESTATUS[0]}"

expect_text "file-size limit, standard error" \
  $'dbms: cannot save big.txt: File too large\ndbms: cannot save linked.txt: File too large\n' err
expect_text "file-size limit, the replaced file" "$old" big.txt
expect_text "file-size limit, the file written in place" "$old" linked.txt
grep -q '^Food$' out || fail "file-size limit: the statement after the failed SAVEs did not run"
ls -A | grep -q '^\.dbms-save-' && fail "file-size limit: a temporary file is left"

# A full device behind a link: the link stays, the run goes on.
ln -s /dev/full full.txt
printf 'CREATE TABLE A ( a INTEGER ) ;\nSAVE full ;\nEXIT ;\n' >script
"$program" <script >out 2>err
expect_status "full device" 2 $?
expect_text "full device, standard error" $'dbms: cannot save full.txt: No space left on device\n' err
[[ -L full.txt && $(readlink full.txt) == /dev/full ]] || fail "full device: full.txt is no longer the link"

# A FIFO: what a reader gets is the saved file, and the FIFO stays one.
mkfifo pipe.txt
{ cat statements; printf 'SAVE pipe ;\n'; } >script
timeout 60 cat pipe.txt >received &
reader=$!
timeout 60 "$program" <script >out 2>err
expect_status "FIFO" 0 $?
wait "$reader"
expect_same "FIFO, what the reader received" statements received
[[ -p pipe.txt ]] || fail "FIFO: pipe.txt is no longer a FIFO"

# A reader that takes one byte and goes: SAVE fails, the run goes on.
{ cat statements; printf 'SAVE pipe ;\nSHOW Food ;\n'; } >script
timeout 60 head -c 1 pipe.txt >/dev/null &
timeout 60 "$program" <script >out 2>err
expect_status "FIFO without its reader" 2 $?
expect_text "FIFO without its reader, standard error" $'dbms: cannot save pipe.txt: Broken pipe\n' err
grep -q '^Food$' out || fail "FIFO without its reader: the statement after the SAVE did not run"
wait

# Standard input that cannot be read: a directory, a descriptor open only for
# writing, a closed descriptor.
"$program" <. >out 2>err
expect_status "standard input a directory" 2 $?
expect_text "standard input a directory, standard error" $'dbms: cannot read standard input: Is a directory\n' err
"$program" 0>>written >out 2>err
expect_status "standard input open for writing" 2 $?
expect_text "standard input open for writing, standard error" \
  $'dbms: cannot read standard input: Bad file descriptor\n' err
"$program" <&- >out 2>err
expect_status "standard input closed" 2 $?
expect_text "standard input closed, standard error" $'dbms: cannot read standard input: Bad file descriptor\n' err
startup_display >expected
printf '%s' "$prompt" >>expected
expect_same "standard input closed, standard output" expected out
finish
