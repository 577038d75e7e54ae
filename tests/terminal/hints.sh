#!/usr/bin/env bash
# At a real terminal, in tmux, in either build, each terse message of the
# statement language is followed by one hint on standard error that names
# the token at fault and what was expected (every glued token of the line
# at once); SAVE says what it wrote, and OPEN what it made again. A word
# typed alone to leave or for help is answered, a statement that needs a
# name says so, a line after one that lacked its ";" says that the line
# before did not run, and a control byte is quoted as \xNN. Standard
# error goes to a file here, so that the hints are compared exactly and
# shown to be on standard error alone.
# Usage: hints.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

printf '%s\n' 'CREATE TABLE T2 ( a INTEGER ) ;' 'INSERT INTO T2 VALUE FROM ( 1 ) ;' >"$work/bad.txt"

start_program stderr
lines=(
  'SAVE empty ;'
  'CREATE INDEX x ;'
  'CREATE TABLE T ( a INTEGER ) PRIMARY KEY (a);'
  'CREATE TABLE T ( a int ) ;'
  'CREATE TABLE T ( a integer ) ;'
  'held:INSERT INTO Food VALUES FROM ( "Grace Hopper" , "b" , "c" ) ;'
  'INSERT INTO Food VALUES FROM (5, "Barbara" );'
  'held:INSERT INTO Foods VALUES FROM ( 1 , "b" , "c" ) ;'
  'SHOW Food'
  'SHOW Food a b ;'
  'SHOW Fod ;'
  'X <- Food + Nothing ;'
  'X <- Food x MoarFood ;'
  'X <- Food + MoarFood ;'
  'OPEN bad ;'
  'OPEN bad ;'
  'OPEN bad.txt ;'
  'SAVE kitchen ;'
  'quit'
  'SHOW ;'
  'CLOSE ;'
  'DELETE FROM ;'
  'CREATE TABLE X ( a INTEGER )'
  'held:PRIMARY KEY ( a ) ;'
  # An escape in the line, as an arrow key puts there without editline (typed
  # here after Ctrl-V in either build), is quoted as \x1b.
  $'SHOW Food\x16\x1b[D'
)
prompts=1
for line in "${lines[@]}"; do
  prompts=$((prompts + 1))
  if [[ $line == held:* ]]; then
    # Would end the session: held, and dropped (a line of its own comes next).
    line=${line#held:}
    enter_line "$line" $prompts "$(held "$line")"
    [[ $editline == ON ]] && press C-u
  else
    enter_line "$line" $prompts
  fi
done
# Held first, as it would end the session; run on the next Enter.
enter_line 'INSERT INTO T2 VALUES FROM ( "1" ) ;' $((prompts + 1)) "$(held 'INSERT INTO T2 VALUES FROM ( "1" ) ;')"
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after the rejected INSERT, expected 1"

expected=$(cat <<'HINTS'
GREETING
dbms: saved 0 lines to empty.txt
dbms: hint: CREATE expects TABLE after it; found "INDEX"
dbms: hint: "(a);" is glued to punctuation: every token, "(", ",", ")" and ";" included, needs blanks around it
dbms: hint: the integer type is written INTEGER, in upper case; found "int" for attribute a
dbms: hint: the integer type is written INTEGER, in upper case; found "integer" for attribute a
dbms: the value Hopper" for attribute Lunch (VARCHAR(20)) needs double quotes, as in "Hopper"". A value cannot hold a blank: "Grace Hopper" was read as the two tokens ""Grace" and "Hopper"". Running this line ends the session with status 1, and 3 statements since the last SAVE are lost. RERUN
dbms: hint: "(5," and ");" are glued to punctuation: every token, "(", ",", ")" and ";" included, needs blanks around it
dbms: no relation is named "Foods" (did you mean Food?), so the values are tested against Food, the first relation: the value 1 for attribute Breakfast (VARCHAR(20)) needs double quotes, as in "1". Running this line ends the session with status 1, and 3 statements since the last SAVE are lost. RERUN
dbms: hint: a statement ends with the token ";" after a blank; this line ends with "Food"
dbms: hint: SHOW takes one name before ";" (SHOW name ;); it runs with "Food", and "a" and what follows are ignored
dbms: hint: no relation is named "Fod" (did you mean Food?); the first relation, Food, is shown instead
dbms: hint: "Nothing" names no relation (the relations are Food, MoarFood), so X was registered empty
dbms: hint: a query expects "+", "-" or "*" after Food; found "x", so X was registered empty
dbms: hint: Food has the attributes (Breakfast, Lunch, Dinner) and MoarFood has (Dessert, Midnight Snack): a union needs the same names in the same order, so X was registered as a copy of Food
dbms: hint: in line 2 of bad.txt: INSERT expects VALUES FROM ( ... ) after the relation name; found "VALUE"
dbms: hint: in line 2 of bad.txt: INSERT expects VALUES FROM ( ... ) after the relation name; found "VALUE"
dbms: hint: OPEN bad ; made relations that existed already: T2 (each name now has a relation more; CLOSE name ; removes every relation of a name)
dbms: cannot open bad.txt.txt: No such file or directory
dbms: hint: OPEN adds ".txt" to the name it is given: OPEN bad ; opens bad.txt
dbms: saved 12 lines to kitchen.txt
dbms: hint: "quit" is not a statement: EXIT ; leaves; man dbms describes every statement
dbms: hint: SHOW needs a name before ";" (SHOW name ;); the first relation, Food, is shown instead
dbms: hint: CLOSE needs a name before ";" (CLOSE name ;)
dbms: hint: DELETE needs a name before ";" (DELETE FROM name ;)
dbms: hint: a statement ends with the token ";" after a blank; this line ends with ")"
dbms: "PRIMARY" is not a statement keyword (the keywords are INSERT, CREATE, DELETE, UPDATE, SHOW, EXIT, OPEN, SAVE, CLOSE), and the line is no query, which has "<-" as its second token (target <- R + S ;). A statement fits on one line: the line before did not run, for it lacks its final ";". Running this line ends the session with status 1, and 2 statements since the last SAVE are lost. RERUN
dbms: hint: a statement ends with the token ";" after a blank; this line ends with "Food\x1b[D"
dbms: the value "1" for attribute a (INTEGER) is in double quotes; INTEGER values are written without them. Running this line ends the session with status 1, and 2 statements since the last SAVE are lost. RERUN
dbms: hint: the value "1" for attribute a (INTEGER) is in double quotes; INTEGER values are written without them
HINTS
)
if [[ $editline == ON ]]; then
  rerun='Press Enter again to run it as it is, or edit it.'
else
  rerun='Press Enter on the empty line to run it as it is, or type it corrected.'
fi
expected=${expected//RERUN/$rerun}
greeting='dbms: every statement ends with " ;", each token apart (SHOW Food ;); EXIT ; or Ctrl-D leaves; man dbms describes every statement'
[[ $editline == OFF ]] &&
  greeting+='; line editing is off: this dbms was built without editline (install libedit-dev, then build it again)'
expected=${expected/GREETING/$greeting}
actual=$(sed 's/^\n//' "$work/stderr" | grep -v '^$')
if [[ $actual != "$expected" ]]; then
  echo "FAILED: standard error differs from the hints expected (< expected, > written):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  exit 1
fi
[[ $(count_text 'hint:') == 0 ]] || fail "a hint went to standard output"
wait_for_text 'Incorrect type matching. Tried to insert string.'
echo "every message was followed by its hint on standard error"
