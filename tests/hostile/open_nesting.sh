#!/usr/bin/env bash
# Database files that open one another: a chain of distinct files stops at
# 100 deep; files that each open the next one twice, 2^30 replays if nothing
# stopped them, end after 10,000 nested opens; and both limits hold for one
# statement typed at the prompt only.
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

# g1 .. g30: each opens the one below twice; g0 closes nothing.
printf 'CLOSE Nothing ;\n' >g0.txt
for k in $(seq 1 30); do printf 'OPEN g%d ;\nOPEN g%d ;\n' $((k - 1)) $((k - 1)) >"g$k.txt"; done
printf 'OPEN g30 ;\nOPEN g2 ;\n' >lattice
timeout 60 "$program" <lattice >out 2>err
expect_status "lattice" 0 $?
expect_quiet "lattice"
opened=$(grep -c -x 'Command: OPEN' out)
((opened > 10000 && opened < 10100)) || fail "lattice: $opened OPEN statements ran, expected 10,000 nested ones and a few more"
refused=$(grep -c -F ': the database files of this statement already open one another too deep or too often.' out)
((refused >= 1 && refused <= 30)) || fail "lattice: $refused refusals, expected one for each OPEN line left in the open files"
# The second statement is not limited by the first: g2 replays whole.
{
  printf '%s' "$prompt"; command_echo OPEN
  for i in 1 2; do command_echo OPEN; command_echo OPEN; command_echo CLOSE; command_echo OPEN; command_echo CLOSE; done
  printf '%s' "$prompt"
} >expected
tail -c "$(wc -c <expected)" out >last
expect_same "lattice, the statement after" expected last
finish
