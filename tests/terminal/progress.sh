#!/usr/bin/env bash
# The progress line at a real terminal, in tmux, in either build: a product
# and a SAVE that run past a second show one line on standard error that says
# how far they are and that Ctrl-C cancels; it is erased when they end (no
# trace of it stays on the screen or in its history), and the cancel message
# takes its place after a Ctrl-C. A short statement shows no line.
# To make the work outlast the second on any machine, the test slows the
# program down, holding it still (SIGSTOP) most of the time.
# Usage: progress.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

# A product of 24 million tuples (A of 6000 rows, B of 4000), and C, whose
# product with A is quick.
{
  product_operands
  echo 'CREATE TABLE C ( c INTEGER ) ;'
  for ((i = 0; i < 10; i++)); do echo "INSERT INTO C VALUES FROM ( $i ) ;"; done
} >"$work/big.txt"
mkfifo "$work/slow.txt"

start_program
prompts=1
prompts=$((prompts + 1))
enter_line 'OPEN big ;' $prompts
reset_screen
prompts=1

# Twice the usual waits: the long statements here take long on purpose (three
# times as long again in the sanitizer build, whose usual wait is longer).
patience=$((patience * 2))
# Runs the statement and, once it is at work, holds the program still for
# longer than the line waits, lets it go on and waits for the progress
# line, which goes to $line; the program is then held still until resume.
# Usage: enter_and_wait_for_line TARGET QUERY, for TARGET <- QUERY. On a
# machine so fast that the statement ends before it is seen at work, it is
# tried again with TARGET2, then TARGET3; $typed is the statement that drew.
enter_and_wait_for_line() {
  local pid attempt deadline target=$1
  pid=$(<"$work/pid")
  for attempt in 1 2 3; do
    typed="$target <- $2"
    type_text "$typed"
    target=$1$((attempt + 1))
    press Enter
    if wait_until_busy; then
      kill -STOP "$pid"
      sleep 1.5
      kill -CONT "$pid"
      deadline=$((SECONDS + patience))
      while ((SECONDS < deadline)); do
        kill -STOP "$pid"
        line=$(screen_text | grep -F 'Ctrl-C cancels') && return 0
        kill -CONT "$pid"
        [[ $(screen_text | tail -n 1) == "$prompt" ]] && break
        sleep 0.02
      done
    fi
    prompts=$((prompts + 1))
    wait_for_prompts $prompts
  done
  fail "no progress line was seen in three tries of $1 <- $2"
}
resume() { kill -CONT "$(<"$work/pid")"; }
# The lines of the screen, history included, that the progress line left.
progress_left() { screen_text | grep -cE 'dbms: (product|SAVE):'; }
# A short product: no line.
prompts=$((prompts + 1))
enter_line 'Q <- A * C ;' $prompts
(($(progress_left) == 0)) || fail "a short product drew the progress line"

# A long product: the line, with its figures, then nothing of it once it ends.
enter_and_wait_for_line P 'A * B ;'
resume
[[ $line =~ ^dbms:\ product:\ [0-9]+\ of\ 24000000\ tuples\ \([0-9]+%\)\;\ Ctrl-C\ cancels$ ]] ||
  fail "the progress line of the product was: $line"
prompts=$((prompts + 1))
wait_for_prompts $prompts
(($(progress_left) == 0)) || fail "the progress line of the product stayed on the screen"
[[ $(screen_text | tail -n 3) == "$prompt $typed"$'\n''Passing query to dbEngine.'$'\n'"$prompt" ]] ||
  fail "the product's output did not follow its line as it does without the progress line"

# Ctrl-C while the line is shown: the cancel message replaces it.
enter_and_wait_for_line R 'A * B ;'
# Held still, it takes the Ctrl-C when it goes on.
press C-c
sleep 0.2
resume
wait_for_text "dbms: cancelled \"$typed\": nothing was changed"
prompts=$((prompts + 1))
wait_for_prompts $prompts
(($(progress_left) == 0)) || fail "the progress line stayed after the cancel message"
# Erased in place: no empty line where it was.
[[ $(screen_text | grep -B1 -F 'dbms: cancelled' | head -n 1) == 'Passing query to dbEngine.' ]] ||
  fail "the cancel message did not follow the statement's output"
reset_screen
prompts=1

# A long SAVE into a FIFO whose reader takes its bytes slowly.
{
  sleep 1.5
  while [[ $(dd bs=65536 count=4 iflag=fullblock 2>/dev/null | wc -c) -gt 0 ]]; do sleep 0.2; done
} <"$work/slow.txt" &
reader=$!
type_text 'SAVE slow ;'
press Enter
wait_for_text 'Ctrl-C cancels'
line=$(screen_text | grep -F 'dbms: SAVE:')
[[ $line =~ ^dbms:\ SAVE:\ [0-9]+\ of\ [0-9]+\ bytes\ written\ \([0-9]+%\)\;\ Ctrl-C\ cancels$ ]] ||
  fail "the progress line of SAVE was: $line"
wait_for_text 'dbms: saved '
prompts=$((prompts + 1))
wait_for_prompts $prompts
wait "$reader"
(($(progress_left) == 0)) || fail "the progress line of SAVE stayed on the screen"

status=$(end_with_ctrl_d)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D, expected 0"
echo "the progress line showed during the long product and SAVE and was erased after them"
