#!/usr/bin/env bash
# OPEN stops only runaway replays: opens that replay no line count toward no
# limit, nor do files that open only files that open nothing; a file that
# saves itself while another opens it again and again (the history doubling
# with every open) ends its statement with one message, within the time
# limit of the test (a hang check, not a timing); running out of memory is
# said once a statement however many replayed lines run out, and a line too
# long to hold is reported when its skipping begins.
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

# x.txt saves itself every time the driver opens it again: without a limit
# the history would double with every one of the 40 opens.
printf 'CREATE TABLE T ( a INTEGER ) ;\n' >x.txt
for ((i = 0; i < 40; i++)); do printf 'OPEN x ;\n SAVE x ;\n'; done >driver.txt
printf 'OPEN driver ;\nCREATE TABLE After ( a INTEGER ) ;\nSHOW After ;\n' >script
timeout 100 "$program" <script >out 2>err
expect_status "a file saving itself while opened again" 0 $?
expect_text "a file saving itself while opened again, standard error" \
  $'dbms: OPEN stopped: the database files of this statement replayed or saved more than 4194304 lines of files that its own SAVEs wrote; the rest of the statement was not run\n' err
{
  command_echo SHOW
  relation_ruler
  printf 'After\n'
  attribute_block a INTEGER
  relation_ruler
  printf '%s' "$prompt"
} >expected
tail -c "$(wc -c <expected)" out >last
expect_same "a file saving itself while opened again, the statement after" expected last

if sanitized; then
  echo "the memory checks are skipped: a memory limit cannot be set under AddressSanitizer"
  finish
fi
limit_kib=300000

# Replayed lines that each run out of memory: one message for the statement,
# and one for the typed statement after it.
printf 'A <- Food * MoarFood ;\nB <- A * A ;\nC <- B * B ;\nOPEN products ;\nD <- C * C ;\n' >script
yes 'D <- C * C ;' | head -n 5 >products.txt
(ulimit -v "$limit_kib" && exec "$program") <script >out 2>err
expect_status "replayed lines out of memory" 0 $?
message=$'dbms: not enough memory to carry out the statement; nothing was changed\n'
expect_text "replayed lines out of memory, standard error" "$message$message" err

# A line that never ends: the message comes when the skipping begins.
ln -s /dev/zero zero.txt
printf 'OPEN zero ;\n' >script
(ulimit -v "$limit_kib" && exec timeout 3 "$program") <script >out 2>err
expect_status "a line that never ends (stopped by the test)" 124 $?
expect_text "a line that never ends, standard error" \
  $'dbms: not enough memory to hold a line of the input; it was skipped\n' err
finish
