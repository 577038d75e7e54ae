#!/usr/bin/env bash
# Database files that open one another: a chain of distinct files stops at
# 100 deep, for that branch only; files that each open the next one twice,
# 2^30 replays if nothing stopped them, end with one refusal once the files
# opened from opened files have done their statement's work (an open counts
# 64 lines); 10,001 opens of one small file three deep all run; and each limit
# holds for one statement typed at the prompt only.
# Usage: open_nesting.sh PROGRAM
source "$(dirname "$0")/lib.sh"

# f1 .. f101: each adds its number to Count and opens the next.
for i in $(seq 1 101); do
  printf 'INSERT INTO Count VALUES FROM ( %d ) ;\nOPEN f%d ;\n' "$i" $((i + 1)) >"f$i.txt"
done
printf 'CREATE TABLE Count ( n INTEGER ) ;\nOPEN f1 ;\nOPEN f100 ;\nSHOW Count ;\n' >chain
{
  startup_display
  printf '%s' "$prompt"; command_echo CREATE
  printf '%s' "$prompt"; command_echo OPEN
  for i in $(seq 1 100); do command_echo INSERT; command_echo OPEN; done
  printf 'Failure to open: f101.txt would nest database files more than 100 deep.\n'
  printf '%s' "$prompt"; command_echo OPEN
  for i in 100 101; do command_echo INSERT; command_echo OPEN; done
  printf '%s' "$prompt"; command_echo SHOW
  relation_ruler; printf 'Count\n'
  attribute_block n INTEGER $(seq 1 100) 100 101
  relation_ruler
  printf '%s' "$prompt"
} >expected
"$program" <chain >out 2>err
expect_status "chain" 0 $?
expect_same "chain output" expected out
expect_text "chain standard error" $'dbms: cannot open f102.txt: No such file or directory\n' err

# A branch that nests too deep is refused alone: the sibling that f0 opens
# after it, at depth 2, runs.
printf 'OPEN f1 ;\nOPEN sibling ;\n' >f0.txt
printf 'OPEN leaf ;\n' >sibling.txt
printf 'INSERT INTO Count VALUES FROM ( 0 ) ;\n' >leaf.txt
printf 'CREATE TABLE Count ( n INTEGER ) ;\nOPEN f0 ;\nSHOW Count ;\n' >branches
"$program" <branches >out 2>err
expect_status "a sibling after a branch too deep" 0 $?
[[ $(grep -c -F 'would nest database files more than 100 deep.' out) == 1 ]] ||
  fail "a sibling after a branch too deep: expected one refusal"
grep -q 'already open one another' out && fail "a sibling after a branch too deep was refused"
{ relation_ruler; printf 'Count\n'; attribute_block n INTEGER $(seq 1 99) 0; relation_ruler; printf '%s' "$prompt"; } >expected
expect_ending "a sibling after a branch too deep, Count"

# 10,001 opens of c.txt from b.txt, opened from a.txt: three deep, and each
# open replays one line.
printf 'CREATE TABLE C ( n INTEGER ) ;\n' >c0.txt
printf 'INSERT INTO C VALUES FROM ( 1 ) ;\n' >c.txt
yes 'OPEN c ;' | head -n 10001 >b.txt
printf 'OPEN b ;\n' >a.txt
printf 'OPEN c0 ;\nOPEN a ;\n' >three
"$program" <three >out 2>err
expect_status "10,001 opens three deep" 0 $?
expect_quiet "10,001 opens three deep"
grep -q 'Failure to open' out && fail "10,001 opens three deep: $(grep -m 1 'Failure to open' out)"
[[ $(grep -c -x 'Command: INSERT' out) == 10001 ]] || fail "10,001 opens three deep: not every INSERT ran"

# g1 .. g30: each opens the one below twice; g0 closes nothing.
printf 'CLOSE Nothing ;\n' >g0.txt
for k in $(seq 1 30); do printf 'OPEN g%d ;\nOPEN g%d ;\n' $((k - 1)) $((k - 1)) >"g$k.txt"; done
printf 'OPEN g30 ;\nOPEN g2 ;\n' >lattice
timeout 60 "$program" <lattice >out 2>err
expect_status "lattice" 0 $?
expect_quiet "lattice"
opened=$(grep -c -x 'Command: OPEN' out)
# 2^24 lines of work at 64 a nested open, and the opens from the first two files.
((opened > 250000 && opened < 270000)) || fail "lattice: $opened OPEN statements ran, expected about 262,000"
refused=$(grep -c -F ': the database files of this statement already open one another too deep or too often.' out)
((refused == 1)) || fail "lattice: $refused refusals, expected one, which ends the statement"
# The second statement is not limited by the first: g2 replays whole.
{
  printf '%s' "$prompt"; command_echo OPEN
  for i in 1 2; do command_echo OPEN; command_echo OPEN; command_echo CLOSE; command_echo OPEN; command_echo CLOSE; done
  printf '%s' "$prompt"
} >expected
expect_ending "lattice, the statement after"

# h1 .. h60: the same, 60 levels deep; one refusal, and the run ends.
printf 'CLOSE Nothing ;\n' >h0.txt
for k in $(seq 1 60); do printf 'OPEN h%d ;\nOPEN h%d ;\n' $((k - 1)) $((k - 1)) >"h$k.txt"; done
printf 'OPEN h60 ;\n' >fanout
timeout 60 "$program" <fanout >out 2>err
expect_status "fan-out 60 deep" 0 $?
expect_quiet "fan-out 60 deep"
[[ $(grep -c -F 'Failure to open' out) == 1 ]] || fail "fan-out 60 deep: expected exactly one refusal"
grep -q -x 'Failure to open: h[0-9]*.txt: the database files of this statement already open one another too deep or too often.' out ||
  fail "fan-out 60 deep: the refusal is not the one expected"
finish
