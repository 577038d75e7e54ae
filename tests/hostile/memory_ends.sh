#!/usr/bin/env bash
# Memory is the one limit, and the end of memory is said in whole lines: a
# replay that doubles the registry at every round ends by the memory limit
# (never by a signal), with the memory message and status 2, and the session
# goes on; a run whose every statement is refused for memory writes each
# refusal as one whole `dbms: ` line and ends with status 2, not by an abort.
# Both run under an address-space limit (ulimit -v), which the program reads
# at start. Skipped in the sanitizer build, whose shadow memory needs more
# address space than any limit.
# Usage: memory_ends.sh PROGRAM
source "$(dirname "$0")/lib.sh"
if sanitized; then
  echo "skipped: a memory limit cannot be set under AddressSanitizer"
  exit 77
fi

memory_message='^dbms: not enough memory to carry out '

# expect_whole_lines WHAT: every line of err is a line of the program's own,
# at least one of them the memory message.
expect_whole_lines() {
  if grep -qv '^dbms: ' err || grep -q 'dbms: dbms:\|terminate called' err; then
    fail "$1: standard error holds a line not of the program's own: $(grep -v '^dbms: ' err | head -c 200)"
  fi
  grep -q "$memory_message" err || fail "$1: no memory message on standard error"
}

# g.txt appends 100 KB to every relation named W; each round of drv.txt
# replays g.txt and saves it again, with the CREATE line that the replay
# recorded, so the relations named W double at every round. After the replay
# the session goes on: CLOSE W gives the memory back and SHOW Food runs.
value=$(head -c 100000 /dev/zero | tr '\0' x)
printf 'INSERT INTO W VALUES FROM ( "%s" ) ;\n' "$value" >g.txt
for _ in $(seq 100); do printf 'OPEN g ;\nSAVE g ;\n'; done >drv.txt
printf 'CREATE TABLE W ( v VARCHAR(9) ) ;\nOPEN drv ;\nCLOSE W ;\nSHOW Food ;\n' >script
(ulimit -v 1000000 && exec timeout -s KILL 100 "$program") <script >out 2>err
expect_status "doubling replay" 2 $?
expect_whole_lines "doubling replay"
{
  command_echo SHOW
  food_display
  printf '%s' "$prompt"
} >expected
expect_ending "SHOW Food after the doubling replay"

# 400 relations with a value of 100,000 characters each under 57 MiB of
# address space: most statements are refused, each with one whole line.
for k in $(seq 400); do
  printf 'CREATE TABLE T%s ( v VARCHAR(9) ) ;\nINSERT INTO T%s VALUES FROM ( "%s" ) ;\n' "$k" "$k" "$value"
done >fill.txt
(ulimit -v 58594 && exec timeout -s KILL 100 "$program") <fill.txt >out 2>err
expect_status "refused statements" 2 $?
expect_whole_lines "refused statements"
[[ $(tail -c 21 out) == "$prompt" ]] || fail "the refused statements do not end with a prompt"

finish
