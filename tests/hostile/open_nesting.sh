#!/usr/bin/env bash
# Database files that open one another: OPEN refuses only a file that is
# being replayed already, unchanged, for that branch alone; a chain of 900
# distinct files runs whole with a stack of 256 KiB, as replays iterate
# rather than recurse; 10,001 opens of one small file three deep all run;
# and files that each open the next one twice (2^30 replays, finite) run
# until memory runs out, which ends the run with status 2, the session going on.
# Usage: open_nesting.sh PROGRAM
source "$(dirname "$0")/lib.sh"

# f1 .. f900: each adds its number to Count and opens the next; f901 is missing.
depth=900
for i in $(seq 1 $depth); do
  printf 'INSERT INTO Count VALUES FROM ( %d ) ;\nOPEN f%d ;\n' "$i" $((i + 1)) >"f$i.txt"
done
printf 'CREATE TABLE Count ( n INTEGER ) ;\nOPEN f1 ;\nOPEN f899 ;\nSHOW Count ;\n' >chain
{
  startup_display
  printf '%s' "$prompt"; command_echo CREATE
  printf '%s' "$prompt"; command_echo OPEN
  for i in $(seq 1 $depth); do command_echo INSERT; command_echo OPEN; done
  printf '%s' "$prompt"; command_echo OPEN
  for i in 899 900; do command_echo INSERT; command_echo OPEN; done
  printf '%s' "$prompt"; command_echo SHOW
  relation_ruler; printf 'Count\n'
  attribute_block n INTEGER $(seq 1 $depth) 899 900
  relation_ruler
  printf '%s' "$prompt"
} >expected
(ulimit -s 256 && exec "$program") <chain >out 2>err
expect_status "a chain $depth deep" 0 $?
expect_same "a chain $depth deep, standard output" expected out
expect_text "a chain $depth deep, standard error" \
  $'dbms: cannot open f901.txt: No such file or directory\ndbms: cannot open f901.txt: No such file or directory\n' err

# A file that opens itself is refused for its branch alone: the sibling that
# f0 opens after it runs, and so does the rest of loop.txt.
printf 'OPEN loop ;\nOPEN sibling ;\n' >f0.txt
printf 'INSERT INTO Count VALUES FROM ( 1 ) ;\nOPEN loop ;\nINSERT INTO Count VALUES FROM ( 2 ) ;\n' >loop.txt
printf 'INSERT INTO Count VALUES FROM ( 0 ) ;\n' >sibling.txt
printf 'CREATE TABLE Count ( n INTEGER ) ;\nOPEN f0 ;\nSHOW Count ;\n' >branches
"$program" <branches >out 2>err
expect_status "a sibling after a refused branch" 0 $?
expect_quiet "a sibling after a refused branch"
[[ $(grep -c -x -F 'Failure to open: loop.txt opens itself again, directly or through other files.' out) == 1 ]] ||
  fail "a sibling after a refused branch: expected one refusal"
{ relation_ruler; printf 'Count\n'; attribute_block n INTEGER 1 2 0; relation_ruler; printf '%s' "$prompt"; } >expected
expect_ending "a sibling after a refused branch, Count"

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

if sanitized; then
  echo "the fan-out is skipped: a memory limit cannot be set under AddressSanitizer"
  finish
fi

# g1 .. g30: each opens the one below twice; g0 closes nothing. Finite, and
# no file opens itself, so nothing is refused: the history grows until memory
# runs out, which is said once, and the session goes on to its end.
printf 'CLOSE Nothing ;\n' >g0.txt
for k in $(seq 1 30); do printf 'OPEN g%d ;\nOPEN g%d ;\n' $((k - 1)) $((k - 1)) >"g$k.txt"; done
printf 'OPEN g30 ;\nSHOW Food ;\n' >lattice
(ulimit -v 100000 && exec timeout 100 "$program") <lattice >out 2>err
expect_status "a fan-out 30 deep" 2 $?
grep -q 'Failure to open' out && fail "a fan-out 30 deep: $(grep -m 1 'Failure to open' out)"
[[ $(head -n 1 err) == 'dbms: not enough memory to carry out line '*' of g'*', and the replay goes on' ]] ||
  fail "a fan-out 30 deep: the first line on standard error is not the replay's memory message: $(head -c 300 err)"
[[ $(tail -c ${#prompt} out) == "$prompt" ]] || fail "a fan-out 30 deep: the session did not go on to its end"
finish
