#!/usr/bin/env bash
# A replayed file that saves itself: the SAVE rewrites the file in place
# (it has a second name), and the replay goes on with the lines the file held
# when its OPEN began, as replaying those lines gives; also with lines padded
# so that the reader's blocks end where the SAVE's lines end, and two such
# SAVEs, where reading the new text would go on longer; and a script on
# standard input that saves itself.
# Usage: replay_snapshot.sh PROGRAM
source "$(dirname "$0")/lib.sh"

# typed_session N: U made and filled with N tuples.
typed_session() {
  printf 'CREATE TABLE U ( y INTEGER ) ;\n'
  for ((i = 1; i <= $1; i++)); do printf 'INSERT INTO U VALUES FROM ( %d ) ;\n' "$i"; done
}

# check WHAT: a.txt (with its second name a2.txt) is opened after a typed
# session, and the history saved after the OPEN must hold the typed lines and
# every line a.txt held, less its SAVE lines, in order.
check() {
  local what=$1
  cp a.txt original
  ln -f a.txt a2.txt
  { typed_session 3000; printf 'OPEN a ;\nSAVE after ;\n'; } >script
  timeout 60 "$program" <script >out 2>err
  expect_status "$what" 0 $?
  expect_quiet "$what"
  { typed_session 3000; grep -v -x ' SAVE a ;' original; } >expected
  expect_same "$what, the history saved after the OPEN" expected after.txt
  [[ a.txt -ef a2.txt ]] || fail "$what: a.txt lost its second name, so it was not rewritten in place"
  # The first SAVE saw the typed session and the lines before it.
  { typed_session 3000; sed '/^ SAVE a ;$/q' original | grep -v -x ' SAVE a ;'; } >expected
  [[ $(grep -c -x ' SAVE a ;' original) == 1 ]] && expect_same "$what, the file the SAVE wrote" expected a.txt
}

# T made, 100 tuples, a SAVE of the file itself, 2,900 more.
{
  printf 'CREATE TABLE T ( x INTEGER ) ;\n'
  for ((i = 1; i <= 100; i++)); do printf 'INSERT INTO T VALUES FROM ( %d ) ;\n' "$i"; done
  printf ' SAVE a ;\n'
  for ((i = 101; i <= 3000; i++)); do printf 'INSERT INTO T VALUES FROM ( %d ) ;\n' "$i"; done
} >a.txt
check "a file that saves itself in place"

# padded_inserts FROM TO BYTES: INSERT lines, blanks before the ";" of the
# last one making them BYTES long in all.
padded_inserts() {
  local from=$1 to=$2 bytes=$3 text=""
  for ((i = from; i < to; i++)); do text+="INSERT INTO T VALUES FROM ( $i ) ;"$'\n'; done
  local last="INSERT INTO T VALUES FROM ( $to )"
  printf '%s%s%*s;\n' "$text" "$last" $((bytes - ${#text} - ${#last} - 2)) ''
}

# Each SAVE line ends at the end of a 64 KiB block, so that a reader that went
# on in the new text would start there on a line of its own.
{
  head='CREATE TABLE T ( x INTEGER ) ;'
  printf '%s\n' "$head"
  padded_inserts 1 1000 $((65536 - ${#head} - 1 - 10))
  printf ' SAVE a ;\n'
  padded_inserts 1001 2000 $((65536 - 10))
  printf ' SAVE a ;\n'
  for ((i = 2001; i <= 3000; i++)); do printf 'INSERT INTO T VALUES FROM ( %d ) ;\n' "$i"; done
} >a.txt
[[ $(head -c 65536 a.txt | tail -c 10) == ' SAVE a ;' && $(head -c 131072 a.txt | tail -c 10) == ' SAVE a ;' ]] ||
  fail "the padded file does not put its SAVE lines at the ends of blocks"
check "a file that saves itself in place twice, at the ends of blocks"

# The same for a script on standard input that saves itself in place: the
# run goes on with the statements the script held.
{
  typed_session 3000
  printf 'SAVE script ;\n'
  for ((i = 3001; i <= 6000; i++)); do printf 'INSERT INTO U VALUES FROM ( %d ) ;\n' "$i"; done
  printf 'SAVE after ;\n'
} >script.txt
cp script.txt original
ln -f script.txt script2.txt
timeout 60 "$program" <script.txt >out 2>err
expect_status "a script that saves itself in place" 0 $?
expect_quiet "a script that saves itself in place"
grep -v -x 'SAVE script ;' original | grep -v -x 'SAVE after ;' >expected
expect_same "a script that saves itself in place, the history saved at its end" expected after.txt
[[ script.txt -ef script2.txt ]] || fail "script.txt lost its second name, so it was not rewritten in place"
finish
