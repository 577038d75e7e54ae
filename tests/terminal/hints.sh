#!/usr/bin/env bash
# At a real terminal, in tmux, each terse message of the statement language
# is followed by one hint on standard error that names the token at fault
# and what was expected. Standard error goes to a file here, so that the
# hints are compared exactly and shown to be on standard error alone.
# Usage: hints.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

printf '%s\n' 'CREATE TABLE T2 ( a INTEGER ) ;' 'INSERT INTO T2 VALUE FROM ( 1 ) ;' >"$work/bad.txt"

start_program stderr
# SAVE first, so that nothing is unsaved and no line is kept.
lines=(
  'SAVE empty ;'
  'CREATE INDEX x ;'
  'CREATE TABLE T ( a INTEGER ) PRIMARY KEY (a);'
  'SHOW Food'
  'SHOW Food a b ;'
  'SHOW Fod ;'
  'X <- Food + Nothing ;'
  'X <- Food x MoarFood ;'
  'X <- Food + MoarFood ;'
  'OPEN bad ;'
  'SAVE kitchen ;'
)
prompts=1
for line in "${lines[@]}"; do
  prompts=$((prompts + 1))
  enter_line "$line" $prompts
done
type_text 'INSERT INTO T2 VALUES FROM ( "1" ) ;'
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after the rejected INSERT, expected 1"

expected=$(cat <<'HINTS'
dbms: hint: CREATE expects TABLE after it; found "INDEX"
dbms: hint: the ";" is glued to "(a);": put a blank before it, so that ";" is a token of its own
dbms: hint: a statement ends with the token ";" after a blank; this line ends with "Food"
dbms: hint: SHOW takes one name before ";" (SHOW name ;); it runs with "Food", and "a" and what follows are ignored
dbms: hint: no relation is named "Fod" (did you mean Food?); the first relation, Food, is shown instead
dbms: hint: "Nothing" names no relation (the relations are Food, MoarFood), so X was registered empty
dbms: hint: a query expects "+", "-" or "*" after Food; found "x", so X was registered empty
dbms: hint: Food has the attributes (Breakfast, Lunch, Dinner) and MoarFood has (Dessert, Midnight Snack): a union needs the same names in the same order, so X was registered as a copy of Food
dbms: hint: in line 2 of bad.txt: INSERT expects VALUES FROM ( ... ) after the relation name; found "VALUE"
dbms: hint: the value "1" for attribute a (INTEGER) is in double quotes; INTEGER values are written without them
HINTS
)
actual=$(sed 's/^\n//' "$work/stderr" | grep -v '^$')
if [[ $actual != "$expected" ]]; then
  echo "FAILED: standard error differs from the hints expected (< expected, > written):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  exit 1
fi
[[ $(count_text 'hint:') == 0 ]] || fail "a hint went to standard output"
wait_for_text 'Incorrect type matching. Tried to insert string.'
echo "every message was followed by its hint on standard error"
