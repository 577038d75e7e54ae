#!/usr/bin/env bash
# The command line of dbms-file: --help and --version, the one line and
# status 2 of an unknown option or command, a missing operand or file; the
# statuses of import, show, list and check; --force; SAVE lines within a
# replayed file write nothing; the round trip of the README (import, OPEN in
# dbms, query, SAVE, show as a table and as SQL); and the manual page renders
# without warnings.
# Usage: command_line.sh DBMS_FILE DBMS MANUAL_PAGE
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
page=$(realpath "$3")
cd "$work" || exit 1

# status_of EXPECTED COMMAND...: runs it, standard error to last.err, and checks its status.
expect_status() {
  local expected=$1
  shift
  "$@" >last.out 2>last.err
  local status=$?
  [[ $status == "$expected" ]] || fail "$*: status $status, expected $expected; stderr: $(cat last.err)"
}

expect_status 0 "$file" --help
for word in import show run list check --tsv --key --blank-as --force --format --all pgcopy --empty-as-null \
  --max-width --limit --expanded --version Examples:; do
  grep -q -- "$word" last.out || fail "--help does not mention $word"
done
expect_status 0 "$file" show --help
expect_status 0 "$file" --version
grep -qx 'dbms-file [0-9.]*' last.out || fail "--version writes $(cat last.out)"

# Each of these gives one line on standard error and status 2.
while IFS='|' read -r expected arguments; do
  read -ra words <<<"$arguments"
  expect_status 2 "$file" "${words[@]}"
  [[ $(wc -l <last.err) == 1 && -z $(cat last.out) ]] || fail "$arguments: not one line on standard error: $(cat last.err)"
  grep -qF -- "$expected" last.err || fail "$arguments: the message is $(cat last.err), expected $expected"
done <<'CASES'
no subcommand|
unknown subcommand "frobnicate"|frobnicate
unknown option --bogus|--bogus
unknown option --tsv for show|show --tsv db
unknown format "xml"|show --format xml db
--format needs a value|show db --format
missing operand|import only.csv
too many operands|list a b
cannot open missing.csv: No such file or directory|import missing.csv db
cannot open nothere.txt: No such file or directory|show nothere
cannot open db.txt.txt: No such file or directory (NAME is given without ".txt")|list db.txt
cannot open no_script: No such file or directory|check no_script
cannot open no_script: No such file or directory|run no_script
--max-width takes a whole number of 0 or more, not "-3"|show --max-width -3 db
--limit takes a whole number of 0 or more, not "ten"|show --limit ten db
--max-width and --expanded go with the box format|show --format csv --expanded db
--limit goes with the box and markdown formats|show --format sql --limit 3 db
--empty-as-null goes with the sql and pgcopy formats|show --empty-as-null db
CASES

# The round trip of the README.
printf 'id,dish,meal\n7,Pancakes,Breakfast\n8,Fish and chips,Lunch\n' >meals.csv
expect_status 1 "$file" import meals.csv kitchen
grep -q 'meals.csv:3:7: field 2 (dish): the value "Fish and chips" holds a blank' last.err ||
  fail "the blank is not placed: $(cat last.err)"
expect_status 0 "$file" import --blank-as _ --key id meals.csv kitchen
[[ $(head -1 kitchen.txt) == 'CREATE TABLE kitchen ( id INTEGER , dish VARCHAR(14) , meal VARCHAR(9) ) PRIMARY KEY ( id ) ;' ]] ||
  fail "the CREATE TABLE line is $(head -1 kitchen.txt)"
expect_status 0 "$file" import --blank-as _ --key id - from_stdin <meals.csv
cmp -s <(tail -n +2 kitchen.txt) <(tail -n +2 from_stdin.txt | sed 's/from_stdin/kitchen/') ||
  fail "import from standard input differs"
cp kitchen.txt kitchen.before
expect_status 1 "$file" import meals.csv kitchen
grep -q 'kitchen.txt exists; --force replaces it' last.err || fail "an existing file is not refused: $(cat last.err)"
cmp -s kitchen.txt kitchen.before || fail "the refused import changed kitchen.txt"
printf 'OPEN kitchen ;\nBig <- kitchen * Food ;\nSAVE kitchen2 ;\n' | "$dbms" >/dev/null || fail "dbms failed"
expect_status 0 "$file" list kitchen2
[[ $(cat last.out) == "kitchen: 3 attributes, 2 tuples
  id INTEGER key
  dish VARCHAR(14)
  meal VARCHAR(9)
Big: 6 attributes, 6 tuples
  id INTEGER key
  dish VARCHAR(14)
  meal VARCHAR(9)
  Breakfast VARCHAR(20) key
  Lunch VARCHAR(20)
  Dinner VARCHAR(20)" ]] || fail "list kitchen2 gives $(cat last.out)"
expect_status 0 "$file" show kitchen2 Big
[[ $(sed -n 6p last.out) == '│       7 │ Pancakes       │ Breakfast  │ Pancakes    │ Turkey Sandwich │ Steak       │' ]] ||
  fail "the box of Big is $(cat last.out)"
expect_status 0 "$file" show --format sql kitchen2
grep -qx '(8, '"'"'Fish_and_chips'"'"', '"'"'Lunch'"'"');' last.out ||
  fail "the SQL export is $(cat last.out)"
expect_status 0 "$file" show --all --format csv kitchen2
[[ $(grep -c '^Breakfast,Lunch,Dinner' last.out) == 1 && $(grep -c '^id,' last.out) == 2 ]] ||
  fail "--all does not add the demonstration relations: $(cat last.out)"
# A relation made after CLOSE Food is the file's, the MoarFood left is a demonstration one.
printf 'CLOSE Food ;\nCREATE TABLE Food ( a INTEGER ) ;\n' >closed.txt
expect_status 0 "$file" list closed
[[ $(cat last.out) == $'Food: 1 attribute, 0 tuples\n  a INTEGER' ]] || fail "list closed gives $(cat last.out)"
expect_status 0 "$file" show --all --format csv closed
[[ $(tr -d '\r' <last.out) == $'Dessert,Midnight Snack\nIce Cream Sundae,Hummus and Carrots\nChocolate Bar,Potato Chips\n\na' ]] ||
  fail "show --all closed gives $(cat last.out)"
"$file" show kitchen2 >/dev/full 2>last.err
[[ $? == 2 ]] && grep -q 'cannot write standard output' last.err || fail "a full disk: $(cat last.err)"
mkdir directory.txt
expect_status 2 "$file" show directory
grep -q 'cannot open directory.txt: Is a directory' last.err || fail "a directory: $(cat last.err)"
expect_status 1 "$file" show kitchen2 Nothing
grep -q 'no relation is named Nothing' last.err || fail "a missing relation: $(cat last.err)"

# A replayed file that saves writes nothing; one that ends the run is shown up to that line.
printf 'CREATE TABLE T ( a INTEGER ) ;\nSAVE must_not_exist ;\nINSERT INTO T VALUES FROM ( 1 ) ;\nbad line ;\nCREATE TABLE U ( b INTEGER ) ;\n' >ends.txt
expect_status 1 "$file" show --format csv ends
[[ ! -e must_not_exist.txt ]] || fail "a SAVE within the replay wrote must_not_exist.txt"
[[ $(tr -d '\r' <last.out) == $'a\n1' ]] || fail "the relations before the line that ends the run: $(cat last.out)"
grep -q 'the line "bad line ;" ended the replay of ends.txt' last.err || fail "the end is not named: $(cat last.err)"

# check: findings on standard output, status 1; a clean script, status 0.
expect_status 1 "$file" check ends.txt
grep -qx 'ends.txt:4: Not a valid command or query.' last.out || fail "check gives $(cat last.out)"
grep -q '^ends.txt:4: hint: ' last.out || fail "check gives no hint: $(cat last.out)"
[[ ! -e must_not_exist.txt ]] || fail "a SAVE within check wrote must_not_exist.txt"
expect_status 0 "$file" check kitchen2.txt
[[ ! -s last.out ]] || fail "a clean script has findings: $(cat last.out)"

# The manual page.
if command -v groff >/dev/null 2>&1; then
  groff -man -Tutf8 -ww -z "$page" 2>page.warnings
  [[ ! -s page.warnings ]] || fail "the manual page warns: $(cat page.warnings)"
  groff -man -Tutf8 -P-cbou "$page" >page.txt 2>/dev/null
  for word in --tsv --key --blank-as --force --format --all pgcopy --empty-as-null --max-width --limit --expanded \
    PAGER --help --version 'EXIT STATUS' EXAMPLES; do
    grep -q -- "$word" page.txt || fail "the manual page does not cover $word"
  done
else
  echo "SKIPPED the manual page: no groff (Debian package groff-base)"
fi
echo "the command line of dbms-file gives the statuses and messages it promises"
