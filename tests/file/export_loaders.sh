#!/usr/bin/env bash
# The SQL exports are data, never code, in every loader they are written
# for. Random values built from what a quoted literal must survive (quotes,
# comment and meta-command starts, control bytes, wide characters) are
# exported as SQL and loaded by the sqlite3 shell, by PostgreSQL's psql
# (and as a COPY body with --format pgcopy) and by DuckDB where each is at
# hand; what comes back must equal the CSV export, and the load must make
# no other table, database or file. Relations that a loader cannot take
# (a NUL byte, bytes that are not UTF-8, names alike once case is ignored
# or in their first 63 bytes) are left out with a note and status 1, and
# the rest loads without an error. Skipped without sqlite3.
# Usage: export_loaders.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
here=$(realpath "$(dirname "$0")")
modules=$(dirname "$file")/duckdb
cd "$work" || exit 1
command -v sqlite3 >/dev/null || skip "no sqlite3 (Debian package sqlite3)"

# The pieces of the values: no white space and no NUL, which no value holds.
pieces=("'" "''" '"' ';' '--' '/*' '*/' '\' '\.' '.' '.shell' '\!' ':v' ":'v'" '$$' 'ATTACH' "'x.db'"
  'char(39)' 'é' '日本' $'\x1b[2J' ',' '(' ')' 'a' 'Z' '0' 'COMMIT;' "');DROP"
  'TABLE' '\N' '\t' $'\xc2\x85' $'\xe2\x80\xa8' $'\xef\xbb\xbf')
# Every control byte but white space and NUL.
for byte in 01 02 03 04 05 06 07 08 0e 0f 10 11 12 13 14 15 16 17 18 19 1a 1b 1c 1d 1e 1f 7f; do
  pieces+=("$(printf "\\x$byte")")
done
numbers=(0 -5 2147483647 2147483648 -9223372036854775808 9223372036854775807 12345678901)
RANDOM=2026
value() {
  local text="" count=$((RANDOM % 6 + 1))
  for ((i = 0; i < count; i++)); do text+=${pieces[RANDOM % ${#pieces[@]}]}; done
  printf '%s' "$text"
}
{
  echo 'CREATE TABLE Hostile ( n INTEGER , a VARCHAR(5) , b VARCHAR(5) ) ;'
  for ((row = 0; row < 300; row++)); do
    echo "INSERT INTO Hostile VALUES FROM ( ${numbers[RANDOM % ${#numbers[@]}]} , \"$(value)\" , \"$(value)\" ) ;"
  done
  echo 'CREATE TABLE Blanks ( k INTEGER , v VARCHAR(3) ) PRIMARY KEY ( k ) ;'
  for k in 1 2 3 4; do echo "INSERT INTO Blanks VALUES FROM ( $k , \"$( ((k % 2)) && echo x)\" ) ;"; done
  # Names with quotes and a control byte, which identifiers must hold too.
  printf 'CREATE TABLE Q"u\x27o\x01te ( a"b INTEGER , c\x27d VARCHAR(2) ) ;\n'
  printf 'INSERT INTO Q"u\x27o\x01te VALUES FROM ( 1 , "x" ) ;\n'
} >hostile.txt
odd=$'Q"u\'o\x01te'
relations=(Blanks Hostile "$odd")

# render CSV_FILE: the CSV as sqlite3 reads and writes it, header first, then the records sorted.
render() {
  rm -f render.db
  sqlite3 render.db ".import --csv $1 t" || fail "sqlite3 cannot import $1"
  sqlite3 -csv -header render.db 'SELECT * FROM t' | { IFS= read -r header; echo "$header"; LC_ALL=C sort; }
}
# compare LOADER DIR: each relation's CSV export against DIR/NAME.csv, which LOADER wrote.
compare() {
  for relation in "${relations[@]}"; do
    "$file" show --format csv hostile "$relation" >"$relation.csv" || fail "show --format csv hostile $relation"
    render "$relation.csv" >"$relation.expected"
    render "$2/$relation.csv" >"$relation.got"
    cmp -s "$relation.expected" "$relation.got" ||
      fail "$1: $relation differs from its CSV export:"$'\n'"$(diff "$relation.expected" "$relation.got" | cat -v | head)"
  done
}

"$file" show --format sql hostile >hostile.sql 2>sql.err || fail "show --format sql hostile: $(cat sql.err)"
grep -q '^(' hostile.sql || fail "no multi-row INSERT in $(head -5 hostile.sql)"
grep -q '"n" BIGINT' hostile.sql || fail "whole numbers past 32 bits are not BIGINT: $(head -2 hostile.sql)"
mkdir sqlite && cd sqlite || exit 1
ls -A >../before.ls
sqlite3 -bail loaded.db <../hostile.sql >../sqlite.out 2>&1 || fail "sqlite3 does not load the export: $(cat ../sqlite.out)"
ls -A | grep -vx loaded.db >../after.ls
cmp -s ../before.ls ../after.ls || fail "loading into sqlite3 made files: $(cat ../after.ls)"
[[ ! -s ../sqlite.out ]] || fail "sqlite3 wrote $(cat -v ../sqlite.out)"
[[ $(sqlite3 loaded.db "SELECT type, name FROM sqlite_schema ORDER BY name" | tr '\n' ' ') == "table|Blanks table|Hostile table|$odd " ]] ||
  fail "sqlite3 holds $(sqlite3 loaded.db 'SELECT type, name FROM sqlite_schema')"
[[ $(sqlite3 loaded.db "PRAGMA database_list" | wc -l) == 1 ]] || fail "sqlite3 attached $(sqlite3 loaded.db 'PRAGMA database_list')"
for relation in "${relations[@]}"; do
  sqlite3 -csv -header loaded.db "SELECT * FROM \"${relation//\"/\"\"}\"" >"$relation.csv"
done
cd .. || exit 1
compare sqlite3 sqlite
[[ $(sqlite3 sqlite/loaded.db 'SELECT typeof(n) FROM Hostile GROUP BY 1') == integer ]] || fail "BIGINT values are not integers in sqlite3"
# --empty-as-null: the empty values are NULL, and the key that holds one is no PRIMARY KEY.
"$file" show --format sql --empty-as-null hostile Blanks >nulls.sql 2>nulls.err || fail "--empty-as-null: $(cat nulls.err)"
grep -q 'Blanks: its key' nulls.err && fail "a key without empty values lost its PRIMARY KEY: $(cat nulls.err)"
sqlite3 -bail nulls.db <nulls.sql || fail "sqlite3 does not load the --empty-as-null export"
[[ $(sqlite3 nulls.db 'SELECT count(*) FROM Blanks WHERE v IS NULL') == 2 ]] || fail "--empty-as-null did not write NULL"
echo "sqlite3 loads 300 hostile tuples as they were, and nothing else"

# What a loader cannot take is left out with a note; the rest loads whole.
long=$(printf 'L%.0s' {1..63})
{
  echo 'CREATE TABLE Good ( a INTEGER ) ;'
  echo 'INSERT INTO Good VALUES FROM ( 1 ) ;'
  printf 'CREATE TABLE Nul ( v VARCHAR(3) ) ;\nINSERT INTO Nul VALUES FROM ( "a\x00b" ) ;\n'
  printf 'CREATE TABLE Latin ( v VARCHAR(3) ) ;\nINSERT INTO Latin VALUES FROM ( "caf\xe9" ) ;\n'
  echo 'CREATE TABLE T ( a INTEGER ) ;'
  echo 'CREATE TABLE t ( a INTEGER ) ;'
  echo 'CREATE TABLE Cols ( x INTEGER , X INTEGER ) ;'
  echo "CREATE TABLE ${long}_first ( a INTEGER ) ;"
  echo "CREATE TABLE ${long}_second ( a INTEGER ) ;"
} >mixed.txt
for format in sql pgcopy; do
  "$file" show --format $format mixed >mixed.$format 2>mixed.$format.err
  [[ $? == 1 ]] || fail "show --format $format mixed: status not 1"
done
while IFS='|' read -r format note; do
  grep -qF -- "$note" mixed.$format.err || fail "$format: no note \"$note\" in $(cat mixed.$format.err)"
done <<CASES
sql|relation Nul is left out: a value of v (tuple 1) holds a NUL byte
sql|relation Latin is left out: a value of v (tuple 1) holds bytes that are not UTF-8
sql|relation t is left out: T comes before it, and the two are one table to sqlite3 and DuckDB, which ignore the case of names
sql|relation Cols is left out: its attributes x and X are one column to sqlite3 and DuckDB
sql|relation ${long}_second is left out: ${long}_first comes before it, and the two are one table to PostgreSQL, which keeps the first 63 bytes of a name
pgcopy|relation Nul is left out
pgcopy|relation ${long}_second is left out
CASES
grep -q 'relation t is left out' mixed.pgcopy.err && fail "pgcopy left out t, which PostgreSQL tells from T"
sqlite3 -bail mixed.db <mixed.sql || fail "sqlite3 does not load what was left"
[[ $(sqlite3 mixed.db "SELECT name FROM sqlite_schema ORDER BY name" | tr '\n' ' ') == "Good ${long}_first T " ]] ||
  fail "sqlite3 holds $(sqlite3 mixed.db 'SELECT name FROM sqlite_schema')"
echo "sqlite3 loads what is left of relations it cannot take, without an error"

# DuckDB, where node and its package are at hand.
if ! command -v node >/dev/null; then
  echo "SKIPPED DuckDB: no node (Debian package nodejs)"
elif [[ ! -d $modules/node_modules/@duckdb/node-api ]]; then
  echo "SKIPPED DuckDB: @duckdb/node-api is not installed in $modules (bash bench/peers.sh --install-duckdb installs it)"
else
  mkdir duckdb
  node "$here/duckdb_load.js" "$modules" hostile.sql duckdb >duckdb.tables 2>duckdb.err ||
    fail "DuckDB does not load the export: $(cat duckdb.err)"
  [[ $(tr '\n' ' ' <duckdb.tables) == "Blanks Hostile $odd " ]] || fail "DuckDB holds $(cat -v duckdb.tables)"
  compare DuckDB duckdb
  mkdir duckdb_mixed
  node "$here/duckdb_load.js" "$modules" mixed.sql duckdb_mixed >/dev/null 2>duckdb.err ||
    fail "DuckDB does not load what was left: $(cat duckdb.err)"
  echo "DuckDB loads the hostile tuples as they were"
fi

# PostgreSQL, when its server programs are installed: the SQL export and the COPY body.
start_postgres || exit 0
"$file" show --format pgcopy hostile >hostile.pgcopy || fail "show --format pgcopy hostile"
grep -qx 'COPY "Hostile" ("n", "a", "b") FROM stdin;' hostile.pgcopy || fail "no COPY in $(head -3 hostile.pgcopy)"
for format in sql pgcopy; do
  "${psql[@]}" -c 'DROP SCHEMA public CASCADE; CREATE SCHEMA public;' >/dev/null 2>&1 || fail "psql cannot reset"
  "${psql[@]}" -f hostile.$format >psql.log 2>&1 || fail "PostgreSQL does not load the $format export: $(cat psql.log)"
  [[ ! -s psql.log ]] || fail "psql wrote $(cat -v psql.log)"
  [[ $("${psql[@]}" -At -c "SELECT string_agg(table_name, ' ' ORDER BY table_name COLLATE \"C\") FROM information_schema.tables WHERE table_schema = 'public'") == "Blanks Hostile $odd" ]] ||
    fail "PostgreSQL holds other tables after the $format export"
  mkdir -p pg_$format
  for relation in "${relations[@]}"; do
    "${psql[@]}" -c "COPY (SELECT * FROM \"${relation//\"/\"\"}\") TO STDOUT WITH (FORMAT csv, HEADER)" >"pg_$format/$relation.csv"
  done
  compare "PostgreSQL ($format)" pg_$format
  "${psql[@]}" -f mixed.$format >psql.log 2>&1 || fail "PostgreSQL does not load what was left of $format: $(cat psql.log)"
done
"${psql[@]}" -c 'DROP SCHEMA public CASCADE; CREATE SCHEMA public;' >/dev/null 2>&1
"$file" show --format pgcopy --empty-as-null hostile Blanks >nulls.pgcopy || fail "pgcopy --empty-as-null"
"${psql[@]}" -f nulls.pgcopy >psql.log 2>&1 || fail "PostgreSQL does not load nulls.pgcopy: $(cat psql.log)"
[[ $("${psql[@]}" -At -c 'SELECT count(*) FROM "Blanks" WHERE v IS NULL') == 2 ]] || fail "pgcopy --empty-as-null did not write \\N"
echo "PostgreSQL loads the hostile tuples as they were, from INSERTs and from COPY"
