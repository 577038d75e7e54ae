#!/usr/bin/env bash
# Exports a database of several relations as SQL, loads it into the sqlite3
# shell, and compares what SELECT gives for every relation with the CSV
# export of the same relation; then the same with PostgreSQL, where a server
# can be started in a scratch directory. Both tools render the two sides the
# same way: each CSV is loaded into sqlite3 with .import and written again,
# so only the values count. Skipped without sqlite3.
# Usage: sqlite_round_trip.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
cd "$work" || exit 1
command -v sqlite3 >/dev/null || skip "no sqlite3 (Debian package sqlite3)"

cat >make.in <<'STATEMENTS'
CREATE TABLE Meals ( id INTEGER , dish VARCHAR(8) , note VARCHAR(4) ) PRIMARY KEY ( id ) ;
INSERT INTO Meals VALUES FROM ( 9 , "Fish,chips" , "it's" ) ;
INSERT INTO Meals VALUES FROM ( 7 , "say"hi"" , "été" ) ;
INSERT INTO Meals VALUES FROM ( -3 , "" , "a|b" ) ;
INSERT INTO Meals VALUES FROM ( 2147483647 , "(x)" , "'';" ) ;
CREATE TABLE Codes ( code INTEGER , n INTEGER ) ;
INSERT INTO Codes VALUES FROM ( 007 , 1 ) ;
INSERT INTO Codes VALUES FROM ( abc , -0 ) ;
CREATE TABLE Repeats ( k INTEGER , v VARCHAR(3) ) PRIMARY KEY ( k ) ;
INSERT INTO Repeats VALUES FROM ( 1 , "a" ) ;
INSERT INTO Repeats VALUES FROM ( 1 , "b" ) ;
CREATE TABLE Empty ( a INTEGER , b VARCHAR(2) ) ;
CREATE TABLE Gone ( a INTEGER ) ;
CLOSE Gone ;
Menu <- Food * MoarFood ;
SAVE db ;
STATEMENTS
"$dbms" <make.in >/dev/null || fail "dbms did not make the database"
relations=(Meals Codes Repeats Empty Menu)
[[ $("$file" list db | grep -c '^[A-Za-z]*: ') == "${#relations[@]}" ]] || fail "list gives $("$file" list db)"

"$file" show --format sql db >db.sql 2>sql.err || fail "show --format sql failed: $(cat sql.err)"
grep -q 'Repeats: its key repeats a value' sql.err || fail "no note that the key of Repeats repeats: $(cat sql.err)"
sqlite3 -bail loaded.db <db.sql || fail "sqlite3 does not load the SQL export"

# render CSV_FILE: the CSV as sqlite3 reads and writes it, header first, then the records sorted.
render() {
  rm -f render.db
  sqlite3 render.db ".import --csv $1 t" || fail "sqlite3 cannot import $1"
  sqlite3 -csv -header render.db 'SELECT * FROM t' | { IFS= read -r header; echo "$header"; LC_ALL=C sort; }
}

compare() {
  local source=$1
  for relation in "${relations[@]}"; do
    "$file" show --format csv db "$relation" >"$relation.csv" || fail "show --format csv db $relation failed"
    "$source" "$relation" >"$relation.from.csv"
    if [[ $relation == Empty ]]; then
      [[ $(wc -l <"$relation.csv") == 1 && ! -s $relation.from.csv ]] ||
        fail "$source: Empty is not empty on both sides"
      continue
    fi
    render "$relation.csv" >"$relation.expected"
    render "$relation.from.csv" >"$relation.got"
    cmp -s "$relation.expected" "$relation.got" ||
      fail "$source: SELECT of $relation differs from its CSV export:"$'\n'"$(diff "$relation.expected" "$relation.got")"
  done
}

from_sqlite() {
  sqlite3 -csv -header loaded.db "SELECT * FROM \"$1\""
}
compare from_sqlite
echo "sqlite3 loads the SQL export of ${#relations[@]} relations, and SELECT gives what the CSV export gives"

# PostgreSQL, when its server programs are installed.
start_postgres || exit 0
"${psql[@]}" -f db.sql >psql.log 2>&1 || fail "PostgreSQL does not load the SQL export: $(cat psql.log)"
from_postgres() {
  "${psql[@]}" -c "COPY (SELECT * FROM \"$1\") TO STDOUT WITH (FORMAT csv, HEADER)" | {
    # COPY writes the header of an empty table too; sqlite3 writes nothing then.
    IFS= read -r header
    if IFS= read -r first; then printf '%s\n%s\n' "$header" "$first"; cat; fi
  }
}
compare from_postgres
echo "PostgreSQL loads the SQL export, and SELECT gives what the CSV export gives"
