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
  --max-width --limit --expanded --version Examples: \
  --delimiter --collapse --comment --skip --header --pad --stanzas --encoding --map --as; do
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
--delimiter takes one byte|import --delimiter ;; a.csv db
--skip takes a number of lines|import --skip -1 a.csv db
--map takes blank=TEXT|show --map space=_ db
CASES

# What import says on standard error: notes that keep status 0, refusals
# with status 1; control bytes of a message as \xNN.
printf 'a,b\n1,2\n\n3\n4,5' >notes.csv
expect_status 0 "$file" import --pad notes.csv notes
[[ $(cat last.err) == "notes.csv:3: 1 empty line among the records skipped, the first on this line
notes.csv:4: 1 short record filled with empty values (--pad), the first on this line
notes.csv:5: the last record has no line end; if the file was still being written, it may be cut off" ]] ||
  fail "the notes of import are $(cat last.err)"
printf 'Breakfast\nx\n' >food.csv
expect_status 1 "$file" import food.csv Food
grep -qF 'the relation name Food is that of a relation dbms makes at start (Food, MoarFood)' last.err ||
  fail "the name of a demonstration relation is not refused: $(cat last.err)"
[[ ! -e Food.txt ]] || fail "a refused import wrote Food.txt"
expect_status 0 "$file" import --as Meals food.csv Food
printf 'OPEN Food ;\nSHOW Meals ;\nSHOW Food ;\n' | "$dbms" >food.out || fail "dbms cannot open Food.txt"
{ grep -q 'Pancakes' food.out && grep -q '^x' food.out; } || fail "Meals and Food are not both there: $(cat food.out)"
printf 'a\n"x\r\ny\r"\n' >control.csv
expect_status 1 "$file" import control.csv control
[[ $(cat last.err) == 'control.csv:2:3: field 1 (a): the value "x\x0d\x0ay\x0d" holds a carriage return, which ends a value in a statement; --map cr=TEXT writes each as TEXT, and show --map gives it back; nothing was written' ]] ||
  fail "the control bytes of a message are not shown as \\xNN: $(od -c last.err | head)"
# A value with blanks, tabs and line ends comes back whole through --map.
printf 'name,text\n"a b","one\ttwo\r\nthree"\n' >excel.csv
expect_status 0 "$file" import --map 'blank=~s,tab=~t,newline=~n,cr=~r' excel.csv excel
expect_status 0 "$file" show --format csv --map 'blank=~s,tab=~t,newline=~n,cr=~r' excel
cmp -s last.out <(printf 'name,text\r\na b,"one\ttwo\r\nthree"\r\n') || fail "the mapped export is $(od -c last.out)"
# Other encodings: named, or by a byte-order mark.
printf 'n\nd\xe9j\xe0\n' >latin.csv
expect_status 1 "$file" import latin.csv latin
grep -qF 'not UTF-8; --encoding E converts' last.err || fail "bytes not UTF-8 do not name --encoding: $(cat last.err)"
expect_status 0 "$file" import --encoding latin1 latin.csv latin
grep -qF '"déjà"' latin.txt || fail "latin1 is not converted: $(cat latin.txt)"
printf 'n\r\nd\xe9j\xe0\r\n' | iconv -f latin1 -t UTF-16 >utf16.csv
expect_status 0 "$file" import utf16.csv utf16
grep -qF 'utf16.csv is read as UTF-16, as its byte-order mark says' last.err || fail "no note of UTF-16: $(cat last.err)"
cmp -s <(tail -1 utf16.txt) <(tail -1 latin.txt | sed 's/latin/utf16/') || fail "UTF-16 is not converted: $(cat utf16.txt)"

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
    PAGER --help --version 'EXIT STATUS' EXAMPLES \
    --delimiter --collapse --comment --skip --header --pad --stanzas --encoding --map --as; do
    grep -q -- "$word" page.txt || fail "the manual page does not cover $word"
  done
else
  echo "SKIPPED the manual page: no groff (Debian package groff-base)"
fi
echo "the command line of dbms-file gives the statuses and messages it promises"
