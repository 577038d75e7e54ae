#!/usr/bin/env bash
# dbms-file compare: each verdict (equal, missing, attributes, tuple count,
# the same tuples in another order as lists, multisets and sets), a script
# that ends its run early, files that cannot be read, the JSON report read
# by Python's json module, SAVE lines that write nothing, escaped control
# bytes, the command line, --help and the manual page, and the teacher's loop of docs/dbms-file.md.
# Usage: compare.sh DBMS_FILE README MANUAL_PAGE
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
readme=$(realpath "$2")
page=$(realpath "$3")
cd "$work" || exit 1

# compare STATUS ARGUMENTS...: runs dbms-file compare, output to last.out and
# last.err, and checks the status.
compare() {
  local expected=$1
  shift
  "$file" compare "$@" >last.out 2>last.err
  local status=$?
  [[ $status == "$expected" ]] || fail "compare $*: status $status, expected $expected; stderr: $(cat last.err)"
}
# has LINE: the report holds that line.
has() { grep -qxF -- "$1" last.out || fail "the report lacks \"$1\": $(cat last.out)"; }

create='CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;'
insert() { printf 'INSERT INTO Meals VALUES FROM ( %s , "%s" ) ;\n' "$1" "$2"; }
{
  echo "$create"
  insert 7 Pancakes
  insert 8 Waffles
  insert 8 Waffles
  echo 'CREATE TABLE Drinks ( name VARCHAR(10) ) PRIMARY KEY ( name ) ;'
  echo 'Both <- Meals + Meals ;'
} >ref.txt

# Equal: the reference against itself, by name and as a database name.
compare 0 ref.txt ref
has 'EXPECTED ref.txt, ACTUAL ref.txt: tuples compared as lists, in order'
has 'Meals: equal'
has 'Both: equal'
has '3 of 3 relations equal'

# The same tuples in another order: a difference as lists, equal as
# multisets and as sets; other repeats: equal only as sets.
{
  echo "$create"
  insert 8 Waffles
  insert 7 Pancakes
  insert 8 Waffles
} >order.txt
compare 1 ref order Meals
has 'Meals: tuples differ at tuple 1: EXPECTED (7, Pancakes), ACTUAL (8, Waffles)'
compare 0 --unordered ref order Meals
has 'EXPECTED ref.txt, ACTUAL order.txt: tuples compared as multisets (in any order, repeats counted)'
has 'Meals: equal'
compare 0 --set ref order Meals
has 'Meals: equal'
{
  echo "$create"
  insert 8 Waffles
  insert 7 Pancakes
  insert 7 Pancakes
} >repeats.txt
compare 1 --unordered ref repeats Meals
has 'Meals: tuples differ as multisets: only in EXPECTED (1 tuple): (8, Waffles); only in ACTUAL (1 tuple): (7, Pancakes)'
compare 0 --set ref repeats Meals
has 'EXPECTED ref.txt, ACTUAL repeats.txt: tuples compared as sets (in any order, repeats ignored)'

# Missing, attributes, count; and a relation only ACTUAL has, which is no difference.
{
  echo "$create"
  insert 7 Pancakes
  insert 8 Waffles
  echo 'CREATE TABLE Drinks ( name VARCHAR(12) ) PRIMARY KEY ( name ) ;'
  echo 'Scratch <- Meals * Drinks ;'
} >answer.txt
compare 1 ref answer
has 'Meals: tuple counts differ: EXPECTED 3, ACTUAL 2; first parting at tuple 3: EXPECTED (8, Waffles), ACTUAL has none'
has 'Drinks: attributes differ: EXPECTED (name VARCHAR(10)), ACTUAL (name VARCHAR(12))'
has 'Both: missing from ACTUAL'
has 'only in ACTUAL: Scratch'
has '0 of 3 relations equal'
compare 1 --unordered ref answer Meals
has 'Meals: tuple counts differ: EXPECTED 3, ACTUAL 2; only in EXPECTED (1 tuple): (8, Waffles); only in ACTUAL: none'
# Only the relations named are compared, the demonstration relations among them.
compare 0 ref answer Food MoarFood
has '2 of 2 relations equal'
compare 2 ref answer Nothing
[[ $(cat last.err) == 'dbms-file: no relation is named Nothing in EXPECTED ref.txt' && ! -s last.out ]] ||
  fail "a relation EXPECTED lacks: $(cat last.err)"

# A script that ends its run early counts with what it made by then; the
# line and the hint of a terminal are on standard error. A last EXIT is no early end.
{
  echo "$create"
  insert 7 Pancakes
  echo 'SHOW Meals'
  echo 'FROB Meals ;'
  insert 8 Waffles
} >early.txt
compare 1 ref early Meals
has 'ACTUAL early.txt ended its run at early.txt:4 (status 1); compared what it had made by then'
has 'Meals: tuple counts differ: EXPECTED 3, ACTUAL 1; first parting at tuple 2: EXPECTED (8, Waffles), ACTUAL has none'
[[ $(wc -l <last.err) == 1 ]] || fail "not one line for the early end: $(cat last.err)"
grep -q '^dbms-file: early.txt:4: the line "FROB Meals ;" ended the run (status 1): "FROB" is not a statement keyword' last.err ||
  fail "the early end is not placed: $(cat last.err)"
{ cat ref.txt; echo 'EXIT ;'; echo; } >exits.txt
compare 0 ref exits
grep -q 'ended' last.out last.err && fail "a last EXIT is reported as an early end"
{ cat ref.txt; echo 'EXIT ;'; echo 'CREATE TABLE Late ( x INTEGER ) PRIMARY KEY ( x ) ;'; } >exits_early.txt
compare 0 exits_early ref
has 'EXPECTED exits_early.txt ended its run at exits_early.txt:7 (status 0); compared what it had made by then'
# An INSERT the engine rejects ends the run too, and so does one in a file
# that a line of the script opens.
printf '%s\nINSERT INTO Meals VALUES FROM ( "seven" , "Pancakes" ) ;\n' "$create" >rejected.txt
compare 1 ref rejected Meals
has 'ACTUAL rejected.txt ended its run at rejected.txt:2 (status 1); compared what it had made by then'
printf 'OPEN early ;\n' >opens.txt
compare 1 ref opens Meals
has 'ACTUAL opens.txt ended its run at opens.txt:1 (status 1, in a file its OPEN replayed); compared what it had made by then'
grep -qF 'opens.txt:1: the line "FROB Meals ;", which its OPEN replayed, ended the run (status 1)' last.err ||
  fail "the nested end is not named: $(cat last.err)"

# The command line, --help and the manual page.
"$file" --help >help.txt || fail "--help fails"
for word in 'compare [--unordered | --set] [--format text|json] [--quiet] EXPECTED ACTUAL' --unordered --set --quiet json; do
  grep -qF -- "$word" help.txt || fail "--help does not mention $word"
done
if command -v groff >/dev/null 2>&1; then
  groff -man -Tutf8 -P-cbou "$page" >page.txt 2>/dev/null
  for word in 'compare EXPECTED ACTUAL' --unordered --set '"only_in_expected"' 'all_equal'; do
    grep -qF -- "$word" page.txt || fail "the manual page does not cover $word"
  done
fi
while IFS='|' read -r expected arguments; do
  read -ra words <<<"$arguments"
  "$file" "${words[@]}" >last.out 2>last.err
  status=$?
  [[ $status == 2 && $(wc -l <last.err) == 1 && ! -s last.out ]] || fail "$arguments: status $status: $(cat last.err)"
  grep -qF -- "$expected" last.err || fail "$arguments: the message is $(cat last.err), expected $expected"
done <<'CASES'
--unordered and --set exclude each other|compare --set ref ref --unordered
unknown format "box" for compare (text or json)|compare --format box ref ref
missing operand (dbms-file compare|compare ref
unknown option --all for compare|compare --all ref ref
CASES

# A script that opens itself is stopped by OPEN's guard, as when it is fed
# to dbms: its OPEN replays it once (a second Meals, and a second tuple
# in each), and the OPEN within that replay is refused.
{ echo "$create"; insert 7 Pancakes; echo 'OPEN loop ;'; } >loop.txt
timeout 60 "$file" compare loop ref Meals >last.out 2>last.err
[[ $? == 1 ]] || fail "a script that opens itself: $(cat last.err)"
has 'Meals: tuple counts differ: EXPECTED 2, ACTUAL 3; first parting at tuple 2: EXPECTED (7, Pancakes), ACTUAL (8, Waffles)'
has 'Meals (number 2 of that name): missing from ACTUAL'

# Files that cannot be read: one line, status 2, no report.
mkdir folder
: >empty.txt
mkfifo pipe.txt
printf 'OPEN pipe ;\n' >opens_pipe.txt
chmod 000 answer.txt
while IFS='|' read -r expected arguments; do
  read -ra words <<<"$arguments"
  compare 2 "${words[@]}"
  [[ $(wc -l <last.err) == 1 && ! -s last.out ]] || fail "$arguments: not one line: $(cat last.err)"
  grep -qF -- "$expected" last.err || fail "$arguments: the message is $(cat last.err), expected $expected"
done <<CASES
cannot open ACTUAL nothere: No such file or directory (nor is there nothere.txt)|ref nothere
cannot open EXPECTED folder: Is a directory|folder ref
EXPECTED and ACTUAL cannot both be standard input (-)|- -
EXPECTED empty.txt makes no relation to compare|empty ref
cannot read ACTUAL /proc/self/mem: Input/output error|ref /proc/self/mem
EXPECTED pipe.txt is a FIFO, not a file: reading it could wait for ever|pipe ref
; nothing was compared|ref opens_pipe
CASES
printf 'OPEN pipe ;\n' | "$file" compare ref - >last.out 2>last.err
[[ $? == 2 && $(wc -l <last.err) == 1 ]] || fail "an OPEN of a FIFO on standard input: $(cat last.err)"
if [[ $(id -u) != 0 ]]; then
  compare 2 ref answer
  grep -qF 'dbms-file: cannot open ACTUAL answer.txt: Permission denied' last.err || fail "unreadable: $(cat last.err)"
fi
chmod 644 answer.txt

# Standard input for one side; SAVE within a replay writes nothing.
{ cat ref.txt; echo 'SAVE written ;'; } | "$file" compare - ref >last.out 2>last.err || fail "from standard input: $(cat last.err)"
has 'EXPECTED -, ACTUAL ref.txt: tuples compared as lists, in order'
[[ ! -e written.txt ]] || fail "a SAVE within a replay wrote its file"

# Control bytes of a compared file are escaped.
printf 'CREATE TABLE Odd ( v VARCHAR(9) ) PRIMARY KEY ( v ) ;\nINSERT INTO Odd VALUES FROM ( "a\033[2Jb" ) ;\n' >odd1.txt
printf 'CREATE TABLE Odd ( v VARCHAR(9) ) PRIMARY KEY ( v ) ;\nINSERT INTO Odd VALUES FROM ( "c\007" ) ;\n' >odd2.txt
compare 1 odd1 odd2
has 'Odd: tuples differ at tuple 1: EXPECTED (a\x1b[2Jb), ACTUAL (c\x07)'
compare 1 --format json odd1 odd2
grep -q $'[\x01-\x08\x0b-\x1f]' last.out && fail "a control byte reaches the JSON report"

# The JSON report, read by Python's json module.
if command -v python3 >/dev/null 2>&1; then
  compare 1 --format=json --unordered ref answer
  python3 - last.out <<'PY' || fail "the JSON report: $(cat last.out)"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
assert report["order"] == "multiset" and report["all_equal"] is False, report
assert report["expected"] == {"file": "ref.txt", "ended": None}, report["expected"]
verdicts = {r["relation"]: r for r in report["relations"]}
assert [r["relation"] for r in report["relations"]] == ["Meals", "Drinks", "Both"]
meals = verdicts["Meals"]
assert meals["verdict"] == "count" and (meals["expected_tuples"], meals["actual_tuples"]) == (3, 2), meals
assert meals["only_in_expected"] == {"tuples": 1, "distinct": 1, "shown": [{"tuple": ["8", "Waffles"], "count": 1}]}
assert verdicts["Drinks"]["actual_attributes"] == [{"name": "name", "type": "VARCHAR(12)"}]
assert verdicts["Both"]["verdict"] == "missing"
assert report["only_in_actual"] == ["Scratch"] and (report["compared"], report["equal"]) == (3, 0)
PY
  compare 1 --format json ref early Meals
  python3 - last.out <<'PY' || fail "the JSON report of an early end: $(cat last.out)"
import json, sys
report = json.load(open(sys.argv[1], encoding="utf-8"))
ended = report["actual"]["ended"]
assert (ended["line"], ended["status"], ended["statement"], ended["nested"]) == (4, 1, "FROB Meals ;", False), ended
assert "FROB" in ended["hint"]
meals = report["relations"][0]
assert (meals["position"], meals["expected_tuple"], meals["actual_tuple"]) == (2, ["8", "Waffles"], None), meals
PY
  printf 'CREATE TABLE Odd ( v VARCHAR(9) ) PRIMARY KEY ( v ) ;\nINSERT INTO Odd VALUES FROM ( "\377\033" ) ;\n' >odd3.txt
  compare 1 --format json odd3 odd2
  python3 -c 'import json, sys; r = json.load(open(sys.argv[1], encoding="utf-8")); assert r["relations"][0]["expected_tuple"] == ["\\xff\x1b"], r' last.out ||
    fail "bytes that are not UTF-8 in the JSON report: $(cat last.out)"
else
  echo "SKIPPED the JSON parse: no python3"
fi

# The teacher's loop of docs/dbms-file.md: a summary line a script.
mkdir handed_in
cp ref.txt handed_in/alice.txt
cp order.txt handed_in/bob.txt
summary=$(for script in handed_in/*.txt; do
  if "$file" compare --unordered ref.txt "$script" Meals >/dev/null 2>&1; then verdict=right; else verdict=wrong; fi
  echo "$(basename "$script" .txt): $verdict"
done 2>&1)
[[ $summary == "alice: right
bob: right" ]] || fail "the loop gives $summary"
# The example of the README, with the files it describes.
mkdir readme && cd readme || exit 1
create="CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;"
{ echo "$create"; insert 7 Pancakes; insert 8 Waffles; echo 'Cheap <- Meals - Meals ;'; } >reference.txt
{ echo "$create"; insert 8 Waffles; insert 7 Pancakes; echo; echo 'SHWO Meals ;'; echo 'Cheap <- Meals - Meals ;'; } >answer.txt
example() { sed -n "/^\$ dbms-file compare $1/,/^[\$\`]/p" "$readme" | sed '1d;$d'; }
[[ $("$file" compare reference.txt answer.txt 2>&1) == "$(example 'reference.txt answer.txt$')" ]] ||
  fail "the README's first example gives $("$file" compare reference.txt answer.txt 2>&1)"
[[ $("$file" compare --unordered reference.txt answer.txt Meals 2>/dev/null | tail -n 2) == "$(example '--unordered')" ]] ||
  fail "the README's second example differs"
cd .. || exit 1

echo "dbms-file compare gives each verdict, status and report it promises"
