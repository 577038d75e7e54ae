#!/usr/bin/env bash
# What show, list, check and run do with files that would block, names with
# control bytes, and the options that bound a table for people: a FIFO or a
# device named as a database file or script, or reached by a replayed OPEN,
# is refused at once (status 2); list writes control bytes as \xNN; run
# shows what a script makes, from a file or standard input; --max-width,
# --limit and --expanded; wide characters keep the box's border in place.
# Usage: show_options.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
cd "$work" || exit 1

# expect STATUS COMMAND...: runs it within 10 seconds (a read that waits
# for ever is a failure), standard output to last.out, standard error to last.err.
expect() {
  local expected=$1
  shift
  timeout 10 "$@" >last.out 2>last.err </dev/null
  local status=$?
  [[ $status == "$expected" ]] || fail "$*: status $status, expected $expected; stderr: $(cat last.err)"
}

mkfifo pipe.txt
ln -s /dev/zero zero.txt
printf 'CREATE TABLE T ( a INTEGER ) ;\nOPEN pipe ;\n' >opens_pipe.txt
printf 'CREATE TABLE S ( a INTEGER ) ;\nOPEN opens_pipe ;\n' >opens_nested.txt
printf 'OPEN zero ;\n' >zero_opener
while IFS='|' read -r expected arguments; do
  read -ra words <<<"$arguments"
  expect 2 "$file" "${words[@]}"
  [[ $(wc -l <last.err) == 1 && ! -s last.out ]] || fail "$arguments: not one line on standard error: $(cat last.err)"
  grep -qF -- "$expected" last.err || fail "$arguments: the message is $(cat last.err), expected $expected"
done <<'CASES'
pipe.txt is a FIFO, not a database file: reading it could wait for ever|show pipe
pipe.txt is a FIFO, not a database file: reading it could wait for ever|list pipe
zero.txt is a character device, not a database file|show zero
pipe.txt is a FIFO, not a script: reading it could wait for ever|check pipe.txt
pipe.txt is a FIFO, not a script|run pipe.txt
line 2 of opens_pipe.txt opens pipe.txt, which is a FIFO, not a file: the replay would wait there for ever; nothing was run|show opens_pipe
line 2 of opens_pipe.txt opens pipe.txt, which is a FIFO|list opens_nested
line 2 of opens_pipe.txt opens pipe.txt, which is a FIFO|check opens_nested.txt
line 1 of zero_opener opens zero.txt, which is a character device|run zero_opener
CASES

# list and the notes write control bytes of names as \xNN.
printf 'CREATE TABLE E\x1b[31m ( b\x07 INTEGER ) ;\n' >escapes.txt
expect 0 "$file" list escapes
[[ $(cat last.out) == $'E\\x1b[31m: 1 attribute, 0 tuples\n  b\\x07 INTEGER' ]] || fail "list escapes gives $(cat -v last.out)"

# run: a script from standard input or a file, shown as show shows a file.
printf 'CREATE TABLE Q ( a INTEGER , b VARCHAR(3) ) ;\nINSERT INTO Q VALUES FROM ( 1 , "x" ) ;\nR <- Q * Food ;\n' >query.in
timeout 10 "$file" run --format csv - R <query.in >run.out 2>run.err || fail "run - failed: $(cat run.err)"
[[ $(head -1 run.out | tr -d '\r') == 'a,b,Breakfast,Lunch,Dinner' && $(wc -l <run.out) == 4 ]] ||
  fail "run - R gives $(cat run.out)"
expect 0 "$file" run --format csv query.in
[[ $(grep -c $'^a,b' last.out) == 2 ]] || fail "run query.in shows $(cat last.out)"
printf 'CREATE TABLE Q ( a INTEGER ) ;\nbad line ;\n' >ends.in
expect 1 "$file" run ends.in
grep -q 'the line "bad line ;" ended the run of ends.in' last.err || fail "run ends.in says $(cat last.err)"
expect 1 "$file" run ends.in Nothing
grep -q 'no relation is named Nothing after the run of ends.in' last.err || fail "run ends.in Nothing: $(cat last.err)"

# A table for people: wide characters and combining marks take their
# columns; --max-width cuts cells with …; --limit; --expanded.
printf 'CREATE TABLE W ( k INTEGER , v VARCHAR(3) ) ;\nINSERT INTO W VALUES FROM ( 1 , "日本語" ) ;\nINSERT INTO W VALUES FROM ( 2 , "e\xcc\x81t\xc3\xa9" ) ;\nINSERT INTO W VALUES FROM ( 3 , "a_rather_long_value" ) ;\n' >wide.txt
expect 0 "$file" show wide
[[ $(sed -n 6,8p last.out) == "│       1 │ 日本語              │
│       2 │ $(printf 'e\xcc\x81t\xc3\xa9')                 │
│       3 │ a_rather_long_value │" ]] || fail "the box of wide characters is $(cat last.out)"
expect 0 "$file" show --max-width 22 --limit 2 wide
[[ $(cat last.out) == "W
┌─────────┬──────────┐
│ k       │ v        │
│ INTEGER │ VARCHAR… │
├─────────┼──────────┤
│       1 │ 日本語   │
│       2 │ $(printf 'e\xcc\x81t\xc3\xa9')      │
└─────────┴──────────┘
3 tuples, the first 2 shown" ]] || fail "--max-width 22 --limit 2 gives $(cat last.out)"
expect 0 "$file" show --max-width 18 wide
# wc -L measures lines in the columns of a terminal (wcwidth).
(($(LC_ALL=C.UTF-8 wc -L <last.out) == 18)) || fail "--max-width 18 gives lines of other widths: $(cat last.out)"
grep -qF '│      3 │ a_ra… │' last.out || fail "--max-width 18 does not cut with …: $(cat last.out)"
expect 0 "$file" show --expanded --limit 1 wide
[[ $(cat last.out) == "W
─[ tuple 1 ]─
k │ 1
v │ 日本語
3 tuples, the first 1 shown" ]] || fail "--expanded gives $(cat last.out)"
# A piped run is never paged, whatever PAGER says.
PAGER=false expect 0 "$file" show wide
[[ $(wc -l <last.out) == 10 ]] || fail "a piped run with PAGER set: $(cat last.out)"
echo "show, list, check and run refuse blocking files, escape names and bound tables"
