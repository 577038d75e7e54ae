#!/usr/bin/env bash
# Ctrl-C at a real terminal, in tmux, in either build: at the prompt it
# discards the line being typed; while a statement runs (a large product, a
# SHOW of a million tuples, an OPEN of a long file) or waits (an OPEN of a
# FIFO that no one writes, a SAVE into one that no one reads, an OPEN of a
# link to /dev/zero, which never ends a line) it stops it, says on standard
# error what was cancelled, and the session goes on with the registry as it
# was. Ctrl-C never ends the run; Ctrl-D on an empty line does, with status 0
# (nothing is unsaved after the SAVE: at once).
# Usage: cancel.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

# A of 6000 rows, and BD of 16000 rows of 5 attributes (B of 4000 rows and 4
# attributes times D of 4): the product of A and BD has 96 million tuples,
# which takes seconds to build even on many cores, long enough to be seen at
# work however loaded the machine is. C of 250
# rows makes a relation of a million tuples with A.
{
  product_operands
  echo 'CREATE TABLE D ( f INTEGER ) ;'
  for ((i = 0; i < 4; i++)); do echo "INSERT INTO D VALUES FROM ( $i ) ;"; done
  echo 'BD <- B * D ;'
  echo 'CREATE TABLE C ( c INTEGER ) ;'
  for ((i = 0; i < 250; i++)); do echo "INSERT INTO C VALUES FROM ( $i ) ;"; done
} >"$work/big.txt"
# Each replayed line writes its command echo to the screen, which takes the
# terminal long enough for a Ctrl-C to come in the middle.
for ((i = 0; i < 200000; i++)); do echo "INSERT INTO C VALUES FROM ( $i ) ;"; done >"$work/long.txt"

mkfifo "$work/silent.txt" "$work/deaf.txt"
ln -s /dev/zero "$work/zero.txt"

start_program
at_prompt_wait
prompts=1

# At the prompt: the line typed is discarded and a fresh prompt waits.
type_text 'SHOW Fo'
press C-c
prompts=$((prompts + 1))
wait_for_prompts $prompts
prompts=$((prompts + 1))
enter_line 'SHOW MoarFood ;' $prompts
[[ $(screen_text | sed -n "/^$prompt SHOW MoarFood ;\$/,\$p" | grep -c 'Ice Cream Sundae') == 1 ]] ||
  fail "SHOW MoarFood ; typed after Ctrl-C did not show MoarFood"

# Quietly (its echoes go to the screen, but it is quick), the relations.
prompts=$((prompts + 1))
enter_line 'OPEN big ;' $prompts

# Ctrl-C while a statement runs: it is cancelled and says so; the prompt follows.
# cancel STATEMENT MESSAGE [blocked|echoing]: runs the statement and presses
# Ctrl-C once it is at work (or, with "blocked", once it waits; with
# "echoing", once the screen shows the echo of a replayed INSERT: a replay
# that writes to the terminal waits on it as often as it runs).
cancel() {
  type_text "$1"
  press Enter
  if [[ ${3:-} == blocked ]]; then
    wait_until_blocked || fail "the program was not seen waiting on $1"
  elif [[ ${3:-} == echoing ]]; then
    wait_for_text 'Command: INSERT'
  else
    wait_until_busy || fail "the program was not seen at work on $1"
  fi
  press C-c
  wait_for_text "dbms: cancelled \"$1\": $2"
  wait_for_text "$prompt"
  # What was written before the Ctrl-C can be more than the history holds.
  sleep 0.2
  [[ $(screen_text | tail -n 1) == "$prompt" ]] || fail "no prompt after the cancelled $1"
  cancelled=$(screen_text | grep -F 'dbms: cancelled')
  reset_screen
  prompts=1
}
cancel 'P <- A * BD ;' 'nothing was changed'
# The product was not registered.
prompts=$((prompts + 1))
enter_line 'SHOW P ;' $prompts
wait_for_text 'dbms: hint: no relation is named "P"'

prompts=$((prompts + 1))
enter_line 'M <- A * C ;' $prompts
cancel 'SHOW M ;' 'nothing was changed'

cancel 'OPEN long ;' '' echoing
grep -qE '^dbms: cancelled "OPEN long ;": OPEN stopped after line [0-9]+ of long.txt; the lines replayed keep their effects$' \
  <<<"$cancelled" || fail "the cancelled OPEN did not say where it stopped: $cancelled"

# Statements that wait: for a FIFO's writer, for its reader, for a line end
# that /dev/zero never gives.
cancel 'OPEN silent ;' 'nothing was changed' blocked
cancel 'SAVE deaf ;' 'deaf.txt is as it was' blocked
cancel 'OPEN zero ;' 'OPEN stopped before line 1 of zero.txt; nothing was replayed'
# The session goes on, with what the cancelled OPEN of long.txt replayed.
prompts=$((prompts + 1))
enter_line 'SHOW A ;' $prompts
wait_for_text '5999'

# A cancelled statement changed nothing and left no line to save; the lines
# that the cancelled OPEN replayed stay, and so does what was typed.
prompts=$((prompts + 1))
enter_line 'SAVE uni ;' $prompts
wait_for_text 'dbms: saved '
grep -qxF 'M <- A * C ;' "$work/uni.txt" || fail "SAVE did not write the statement typed: M <- A * C ;"
grep -qxF 'INSERT INTO C VALUES FROM ( 0 ) ;' "$work/uni.txt" || fail "SAVE did not write what the cancelled OPEN replayed"
! grep -qF 'P <- A * B' "$work/uni.txt" || fail "SAVE wrote the cancelled product P <- A * BD ;"

# Ctrl-C never ends the run; Ctrl-D on the empty line does, with status 0.
press C-c
prompts=$((prompts + 1))
wait_for_prompts $prompts
status=$(end_with_ctrl_d)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D, expected 0"
echo "Ctrl-C discarded the line or cancelled the statement, and the session went on"
