#!/usr/bin/env bash
# OPEN counts nothing: opens of a missing file and of files that open
# nothing all run; a file as long as a session of more than 4,194,304 lines,
# saved and opened again by a replay, runs whole, and so do 2,000 failed
# SAVEs after it; a file that saves itself while another opens it again and
# again (the history doubling with every open), and a driver whose SAVEs
# double a file of long lines, run until memory runs out, within the time
# limit of the test (a hang check, not a timing); running out of memory is
# said once a statement however many replayed lines run out, with what the
# lines before kept, and ends the run with status 2; a line too long to hold
# is reported when its skipping begins, and so is a line longer than any
# database holds (1 GiB), before memory runs out.
# Usage: open_budgets.sh PROGRAM
source "$(dirname "$0")/lib.sh"

# 10,001 lines opening a missing file: each writes its command echo only.
yes 'OPEN e ;' | head -n 10001 >missing.txt
printf 'OPEN missing ;\n' >script
{
  startup_display
  printf '%s' "$prompt"
  command_echo OPEN
  for ((i = 0; i < 10001; i++)); do command_echo OPEN; done
  printf '%s' "$prompt"
} >expected
"$program" <script >out 2>err
expect_status "opens of a missing file" 0 $?
expect_same "opens of a missing file, standard output" expected out
[[ $(grep -c -x 'dbms: cannot open e.txt: No such file or directory' err) == 10001 ]] ||
  fail "opens of a missing file: expected 10,001 lines on standard error"

# 10,001 opens of one file that opens nothing, from a file, twice over.
printf 'CLOSE Nothing ;\n' >leaf.txt
yes 'OPEN leaf ;' | head -n 10001 >flat.txt
printf 'OPEN flat ;\nOPEN flat ;\n' >script
"$program" <script >out 2>err
expect_status "opens of a file that opens nothing" 0 $?
grep -q 'Failure to open' out && fail "opens of a file that opens nothing were refused: $(grep -m 1 'Failure to open' out)"
[[ $(grep -c -x 'Command: CLOSE' out) == 20002 ]] || fail "opens of a file that opens nothing: not every CLOSE ran"
expect_quiet "opens of a file that opens nothing"

# A session longer than 4,194,304 lines: a file that saves it and opens
# what it saved replays it whole. Blank lines are saved and replayed, and
# write nothing.
{
  printf 'CREATE TABLE T ( x INTEGER ) ;\n'
  head -c 4300000 /dev/zero | tr '\0' '\n'
  printf 'INSERT INTO T VALUES FROM ( 1 ) ;\nOPEN whole ;\nSHOW T ;\n'
} >script
printf 'SAVE copy ;\nOPEN copy ;\n' >whole.txt
timeout 100 "$program" <script >out 2>err
expect_status "a replay of the whole session" 0 $?
expect_quiet "a replay of the whole session"
{
  printf '%s' "$prompt"; command_echo SHOW
  relation_ruler; printf 'T\n'; attribute_block x INTEGER 1 1; relation_ruler
  printf '%s' "$prompt"
} >expected
expect_ending "a replay of the whole session, T"

# SAVEs that fail write nothing and cost nothing: 2,000 of them after the
# statement replayed what it saved, with a history of 600,000 lines.
{ head -c 600000 /dev/zero | tr '\0' '\n'; printf 'OPEN failing ;\n'; } >script
{ printf 'SAVE copy ;\nOPEN copy ;\n'; yes ' SAVE nodir/c ;' | head -n 2000; printf 'CREATE TABLE Last ( a INTEGER ) ;\n'; } >failing.txt
timeout 100 "$program" <script >out 2>err
expect_status "failed SAVEs within a replay" 2 $?
[[ $(grep -c -x 'dbms: cannot save nodir/c.txt: No such file or directory' err) == 2000 && $(wc -l <err) == 2000 ]] ||
  fail "failed SAVEs within a replay: expected 2,000 lines on standard error, each a failed SAVE"
{ command_echo CREATE; printf '%s' "$prompt"; } >expected
expect_ending "failed SAVEs within a replay, the last line"

if sanitized; then
  echo "the memory checks are skipped: a memory limit cannot be set under AddressSanitizer"
  finish
fi
limit_kib=300000

# runs_out_of_memory WHAT: script, which opens driver.txt, which opens and
# saves x.txt again and again, runs until memory runs out: one message for
# the line of x.txt that ran out first, no count stops it, and the session
# goes on to its end (the statements after it find no memory either).
runs_out_of_memory() {
  (ulimit -v 120000 -f 400000 && exec timeout 100 "$program") <script >out 2>err
  expect_status "$1" 2 $?
  [[ $(head -n 1 err) == 'dbms: not enough memory to carry out line '*' of x.txt, opened by line '*' of driver.txt, which changed nothing; '*', and the replay goes on' ]] ||
    fail "$1: the first line on standard error is not the replay's memory message: $(head -c 300 err)"
  grep -q 'OPEN stopped' err && fail "$1 was stopped by a count"
  [[ $(tail -c ${#prompt} out) == "$prompt" ]] || fail "$1: the session did not go on to its end"
}

# x.txt saves itself every time the driver opens it again, doubling the
# history with every one of the 40 opens: finite, and no file opens itself.
printf 'CREATE TABLE T ( a INTEGER ) ;\n' >x.txt
for ((i = 0; i < 40; i++)); do printf 'OPEN x ;\n SAVE x ;\n'; done >driver.txt
printf 'OPEN driver ;\nCREATE TABLE After ( a INTEGER ) ;\nSHOW After ;\n' >script
runs_out_of_memory "a file saving itself while opened again"

# x.txt is one line of 100 KB, saved again with all the history by every
# open the driver makes: 2^20 copies, which memory does not hold.
{ printf '%s' ' '; head -c 100000 /dev/zero | tr '\0' ' '; printf '\n'; } >x.txt
for ((i = 0; i < 20; i++)); do printf 'OPEN x ;\n SAVE x ;\n'; done >driver.txt
printf 'OPEN driver ;\nCREATE TABLE After ( a INTEGER ) ;\n' >script
runs_out_of_memory "a driver doubling long lines"
rm -f x.txt

# Replayed lines that each run out of memory: one message for the statement,
# and one for the typed statement after it.
printf 'A <- Food * MoarFood ;\nB <- A * A ;\nC <- B * B ;\nOPEN products ;\nD <- C * C ;\n' >script
yes 'D <- C * C ;' | head -n 5 >products.txt
(ulimit -v "$limit_kib" && exec "$program") <script >out 2>err
expect_status "replayed lines out of memory" 2 $?
expect_text "replayed lines out of memory, standard error" \
  $'dbms: not enough memory to carry out line 1 of products.txt, which changed nothing; no line was replayed before it, and the replay goes on\ndbms: not enough memory to carry out the statement; nothing was changed\n' err

# The lines before the one that runs out keep their effects, and the message says so.
printf 'E <- Food * MoarFood ;\nF <- Food * MoarFood ;\nD <- C * C ;\n' >products.txt
printf 'A <- Food * MoarFood ;\nB <- A * A ;\nC <- B * B ;\nOPEN products ;\nEXIT ;\n' >script
(ulimit -v "$limit_kib" && exec "$program") <script >out 2>err
expect_status "a replayed line out of memory, then EXIT" 2 $?
expect_text "a replayed line out of memory after two that ran, standard error" \
  $'dbms: not enough memory to carry out line 3 of products.txt, which changed nothing; the 2 lines replayed before it keep their effects, and the replay goes on\n' err

# A line that never ends: the message comes when the line cannot be held,
# and the file is read no further.
ln -s /dev/zero zero.txt
printf 'OPEN zero ;\nSHOW Food ;\n' >script
(ulimit -v "$limit_kib" && exec timeout 20 "$program") <script >out 2>err
expect_status "a line that never ends" 2 $?
expect_text "a line that never ends, standard error" \
  $'dbms: not enough memory to hold a line of the input; it was skipped, and the rest of zero.txt with it\n' err
grep -q '^Command: SHOW$' out || fail "the statement after an OPEN of a line that never ends did not run"

# With memory enough for it, the line is skipped, and the file with it, once
# it passes 1 GiB.
(ulimit -v 4000000 && exec timeout 20 "$program") <script >out 2>err
expect_status "a line that never ends, with memory" 2 $?
expect_text "a line that never ends, with memory, standard error" \
  $'dbms: zero.txt holds a line longer than 1073741824 bytes, more than any statement needs; it was skipped, and the rest of zero.txt with it\n' err
grep -q '^Command: SHOW$' out || fail "the statement after an OPEN of a 1 GiB line did not run"
finish
