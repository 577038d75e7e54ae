#!/usr/bin/env bash
# What dbms-file says when it cannot read its input or write its output, and
# what the SQL export leaves out or changes, with a note: each case a status,
# where standard input comes from and standard output goes, and the one line
# it writes on standard error.
# Usage: failures.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
cd "$work" || exit 1

printf 'a,b\n1,x\n' >t.csv
"$file" import --quiet t.csv t >/dev/null 2>&1 || fail "import t.csv failed"
# A file whose replay writes messages of its own (the OPEN of a missing file).
printf 'CREATE TABLE R ( a INTEGER ) ;\nOPEN missing ;\nINSERT INTO R VALUES FROM ( 1 ) ;\n' >noisy.txt
# Two relations of one name: SQL takes the first.
printf 'CREATE TABLE R ( a INTEGER ) ;\nCREATE TABLE R ( b INTEGER ) ;\n' >twice.txt
printf 'CREATE TABLE E ( ) ;\n' >bare.txt
printf 'CREATE TABLE N ( a\xffb INTEGER ) ;\n' >bytes.txt
printf 'CREATE TABLE K ( k VARCHAR(3) , v INTEGER ) PRIMARY KEY ( k ) ;\nINSERT INTO K VALUES FROM ( "" , 1 ) ;\n' \
  >emptykey.txt
printf 'Package: a\nVersion: 1\n\nPackage: b\nVersion: x y\n' >status.txt

while IFS='|' read -r expected input output message arguments; do
  read -ra words <<<"$arguments"
  timeout 10 "$file" "${words[@]}" <"$input" >"$output" 2>last.err
  status=$?
  [[ $status == "$expected" ]] || fail "$arguments: status $status, expected $expected; stderr: $(cat last.err)"
  [[ $(cat last.err) == "$message" ]] || fail "$arguments: standard error is $(cat -v last.err), expected $message"
done <<'CASES'
2|/dev/null|/dev/full|dbms-file: cannot write standard output: No space left on device|show t
2|/dev/null|/dev/full|dbms-file: cannot write standard output: No space left on device|list t
2|/dev/null|/dev/full|dbms-file: cannot write standard output: No space left on device|compare t.txt t.txt
2|/|/dev/null|dbms-file: cannot read EXPECTED from standard input: Is a directory|compare - t.txt
2|/dev/null|/dev/null|dbms-file: cannot read /proc/self/mem: Input/output error|import /proc/self/mem x
2|/dev/null|/dev/null|dbms-file: cannot write nodir/x.txt: No such file or directory|import t.csv nodir/x
2|/dev/null|/dev/null|dbms-file: cannot write nodir/x.txt: No such file or directory|import --force t.csv nodir/x
2|/dev/null|/dev/null|dbms-file: --map takes blank=TEXT, tab=TEXT, newline=TEXT and cr=TEXT, separated by commas, not "bogus"|import --map bogus t.csv y
1|/dev/null|/dev/null|status.txt:4: field 2 (Version): the value "x y" holds a blank, which ends a value in a statement; --blank-as C replaces each blank with C; nothing was written|import --stanzas status.txt s
1|/dev/null|/dev/null|dbms-file: relation R is left out: another of that name comes before it, and SQL needs one table a name|show --format sql twice
1|/dev/null|/dev/null|dbms-file: relation E is left out: it has no attributes, and an SQL table needs a column|show --format sql bare
0|/dev/null|/dev/null|dbms-file: relation K: its key has an empty value, which --empty-as-null makes NULL, so it is written without PRIMARY KEY|show --format sql --empty-as-null emptykey
CASES

# The attribute name of bytes that are not UTF-8, said as it is.
"$file" show --format sql bytes >last.out 2>last.err
[[ $? == 1 && $(cat last.err) == $'dbms-file: relation N is left out: the name of an attribute, a\xffb, holds bytes that are not UTF-8, which PostgreSQL refuses' ]] ||
  fail "show --format sql bytes says $(cat -v last.err)"
[[ $(cat last.out) == $'BEGIN;\nCOMMIT;' ]] || fail "show --format sql bytes writes $(cat -v last.out)"
# The notes of both sides of a comparison, which is still made.
"$file" compare noisy.txt noisy.txt >last.out 2>last.err || fail "compare noisy.txt noisy.txt: $(cat last.err)"
[[ $(cat last.err) == "dbms-file: replaying EXPECTED noisy.txt wrote messages of its own; dbms-file check noisy.txt lists them
dbms-file: replaying ACTUAL noisy.txt wrote messages of its own; dbms-file check noisy.txt lists them" ]] ||
  fail "compare noisy.txt noisy.txt says $(cat last.err)"
[[ $(tail -1 last.out) == "1 of 1 relation equal" ]] || fail "compare noisy.txt noisy.txt writes $(cat last.out)"
# Markdown shows a relation without attributes, and says so.
"$file" show --format markdown bare >last.out 2>last.err || fail "show --format markdown bare: $(cat last.err)"
[[ $(cat last.out) == $'### E\n\n(no attributes)' && ! -s last.err ]] || fail "show --format markdown bare writes $(cat last.out)"
echo "passed"
