#!/usr/bin/env bash
# Replays that end are never refused, however large: a file that a replayed
# SAVE rewrote is opened again (in place or replaced, the new text holds no
# OPEN line); three save-and-reopen checkpoints of a 750,000-row table;
# a file of 16,800,000 lines three deep before a sibling; three files of
# 90,000 opens each three deep. A file that a SAVE failed to rewrite is
# still the same file and is refused, and so is the old text of a replaced
# file reached through /proc/self/fd, whose descriptor the replay keeps. A
# file that standard output appends to is replayed as it was when opened.
# Usage: open_finite.sh PROGRAM
source "$(dirname "$0")/lib.sh"

# The sanitizer build runs the large ones a tenth as large.
scale=1
sanitized && scale=10

# b.txt's SAVE rewrites a.txt, which is being replayed, to nothing (both
# lines it would write are OPEN lines): the OPEN after it replays nothing.
for route in replaced "in place"; do
  printf 'OPEN b ;\n' >a.txt
  [[ $route == "in place" ]] && ln -f a.txt a2.txt
  printf 'SAVE a ;\nOPEN a ;\nSHOW MoarFood ;\n' >b.txt
  printf 'OPEN a ;\n' >script
  {
    startup_display
    printf '%s' "$prompt"; command_echo OPEN; command_echo OPEN; command_echo SAVE; command_echo OPEN
    command_echo SHOW; moarfood_display
    printf '%s' "$prompt"
  } >expected
  "$program" <script >out 2>err
  expect_status "a file rewritten $route by a replayed SAVE" 0 $?
  expect_quiet "a file rewritten $route by a replayed SAVE"
  expect_same "a file rewritten $route by a replayed SAVE, standard output" expected out
  [[ ! -s a.txt ]] || fail "a file rewritten $route by a replayed SAVE: a.txt is not empty"
  rm -f a2.txt
done

# A SAVE that fails leaves the file as it was: the OPEN after it is refused.
printf 'OPEN b ;\n' >a.txt
printf 'SAVE a ;\nOPEN a ;\n' >b.txt
{ for ((i = 0; i < 40; i++)); do printf 'CREATE TABLE Padding%d ( a INTEGER ) ;\n' "$i"; done; printf 'OPEN a ;\n'; } >script
# Standard output is a pipe, which the limit of a file's size does not reach.
(ulimit -f 1 && no_profile && exec "$program") <script 2>err | cat >out
expect_status "a file that a SAVE failed to rewrite" 2 "${PIPESTATUS[0]}"
expect_text "a file that a SAVE failed to rewrite, standard error" $'dbms: cannot save a.txt: File too large\n' err
[[ $(grep -c -x -F 'Failure to open: a.txt opens itself again, directly or through other files.' out) == 1 ]] ||
  fail "a file that a SAVE failed to rewrite was not refused"

# The descriptor of a replayed file stays open after a SAVE of it: in place,
# /proc/self/fd/3 reaches the rewritten file, which replays; replaced, it
# reaches the old text, still being replayed, which is refused.
ln -s /proc/self/fd/3 p.txt
for route in "in place" replaced; do
  printf 'CREATE TABLE T ( a INTEGER ) ;\n SAVE a ;\nOPEN p ;\n' >a.txt
  [[ $route == "in place" ]] && ln -f a.txt a2.txt
  printf 'OPEN a ;\n' >script
  # Descriptor 3 is free, so that a.txt is opened as 3.
  "$program" <script >out 2>err 3<&-
  expect_status "a replayed file reached through /proc/self/fd, $route" 0 $?
  expect_quiet "a replayed file reached through /proc/self/fd, $route"
  creates=$(grep -c -x 'Command: CREATE' out)
  refusals=$(grep -c -x -F 'Failure to open: p.txt opens itself again, directly or through other files.' out)
  if [[ $route == "in place" ]]; then
    [[ $creates == 2 && $refusals == 0 ]] || fail "in place, /proc/self/fd/3 did not replay the rewritten file"
  else
    [[ $creates == 1 && $refusals == 1 ]] || fail "replaced, /proc/self/fd/3 was not refused as the old text"
  fi
  rm -f a2.txt
done
rm -f p.txt

# Standard output appended to the file being replayed: each line of x
# writes a line, which the replay does not read, so that it ends (the limit
# of a file's size keeps a replay that read them from filling the disk).
yes x | head -n 200000 >fed.txt
printf 'OPEN fed ;\nSHOW Food ;\n' >script
(ulimit -f 100000 && exec timeout 60 "$program") <script >>fed.txt 2>err
expect_status "a replayed file that standard output appends to" 0 $?
expect_quiet "a replayed file that standard output appends to"
# The start-up display, written before the OPEN was read, is replayed too.
errors=$(grep -c -x -F 'ERROR! missing semicolon ' fed.txt)
((errors > 200000 && errors < 200100)) ||
  fail "a replayed file that standard output appends to: $errors lines replayed, so the replay read what it wrote"
rm -f fed.txt

# runs_whole WHAT RELATION ATTRIBUTE: the script runs to its end, with status
# 0 and nothing on standard error, and its last statement, SHOW RELATION,
# shows RELATION with its one INTEGER attribute ATTRIBUTE and no tuple (only
# the end of standard output is kept: the replays echo every line).
runs_whole() {
  { command_echo SHOW; relation_ruler; printf '%s\n' "$2"; attribute_block "$3" INTEGER; relation_ruler; printf '%s' "$prompt"; } >expected
  "$program" <script 2>err | tail -c "$(wc -c <expected)" >last
  expect_status "$1" 0 "${PIPESTATUS[0]}"
  expect_quiet "$1"
  expect_same "$1, $2" expected last
}

# Three checkpoints of a table: each saves the history, closes T and opens
# what it saved, which holds everything before it. 750,000 rows (the issue's
# case has 1,000,000) replay 7 times as many lines from files that the SAVEs
# wrote, more than 4,194,304 beyond the rest of the history.
rows=$((750000 / scale))
{ printf 'CREATE TABLE T ( k INTEGER ) ;\n'; seq 1 "$rows" | sed 's/.*/INSERT INTO T VALUES FROM ( & ) ;/'; } >data.txt
{ printf 'OPEN data ;\n'; for k in 1 2 3; do printf 'SAVE s%d ;\nCLOSE T ;\nOPEN s%d ;\n' $k $k; done; printf 'CREATE TABLE Done ( ok INTEGER ) ;\n'; } >job3.txt
printf 'OPEN job3 ;\nSHOW Done ;\n' >script
runs_whole "three checkpoints of $rows rows" Done ok
[[ $(wc -l <s3.txt) == $((4 * rows + 7)) ]] || fail "three checkpoints of $rows rows: s3.txt holds $(wc -l <s3.txt) lines"
rm -f data.txt s1.txt s2.txt s3.txt

# top.txt opens mid.txt, which opens big.txt (16,800,000 lines of x, each a
# missing ";") and then small.txt, which makes Z.
printf 'OPEN mid ;\n' >top.txt
printf 'OPEN big ;\nOPEN small ;\n' >mid.txt
yes x | head -n $((16800000 / scale)) >big.txt
printf 'CREATE TABLE Z ( a INTEGER ) ;\n' >small.txt
printf 'OPEN top ;\nSHOW Z ;\n' >script
# Standard output is 26 bytes a line of big.txt: only its end is kept.
runs_whole "a large file three deep, then a sibling" Z a
rm -f big.txt

# m.txt opens p.txt, which opens s1, s2 and s3, three deep; s3 then makes
# Done. Each holds 90,000 opens of an empty file (the issue's case has
# 8,500,000 lines of CLOSE Z ;): more work than the files three deep could
# do under the old count, where an open counted 64 lines.
: >empty.txt
printf 'OPEN p ;\n' >m.txt
printf 'OPEN s1 ;\nOPEN s2 ;\nOPEN s3 ;\n' >p.txt
for k in 1 2 3; do yes 'OPEN empty ;' | head -n $((90000 / scale)) >"s$k.txt"; done
printf 'CREATE TABLE Done ( ok INTEGER ) ;\n' >>s3.txt
printf 'OPEN m ;\nSHOW Done ;\n' >script
runs_whole "three files of opens three deep" Done ok
rm -f s1.txt s2.txt s3.txt
finish
