#!/usr/bin/env bash
# Hostile CSV inputs: each is refused with one clear message that places the
# fault (file, line and column) and nothing written, not even over an
# existing file with --force; or, for inputs that are large but sound (a
# 10 MB field, 100,000 columns), imported whole, opened by dbms, and
# exported unchanged.
# Usage: hostile_csv.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
cd "$work" || exit 1
small=$([[ ${DBMS_TEST_SANITIZED:-} == 1 || ${DBMS_TEST_SANITIZED:-} == ON ]] && echo 1 || echo 0)
columns=$((small ? 10000 : 100000))

field_of() { head -c "$1" /dev/zero | tr '\0' "$2"; }

# refused NAME EXPECTED_MESSAGE: imports NAME.csv, which must be refused with
# a message holding EXPECTED_MESSAGE; nothing may be written, neither as a
# new file nor over an old one.
refused() {
  local name=$1 expected=$2 status
  "$file" import "$name.csv" "$name" 2>"$name.err"
  status=$?
  [[ $status == 1 ]] || fail "$name: status $status, expected 1 (stderr: $(head -c 300 "$name.err"))"
  [[ $(wc -l <"$name.err") == 1 ]] || fail "$name: more than one line of message: $(head -c 600 "$name.err")"
  grep -qF -- "$expected" "$name.err" || fail "$name: the message is $(head -c 300 "$name.err"), expected $expected"
  grep -q 'nothing was written$' "$name.err" || fail "$name: the message does not say that nothing was written"
  [[ -e $name.txt ]] && fail "$name: $name.txt was written"
  echo 'CREATE TABLE Old ( a INTEGER ) ;' >"$name.txt"
  cp "$name.txt" "$name.before"
  "$file" import --force "$name.csv" "$name" 2>/dev/null && fail "$name: --force imported it"
  cmp -s "$name.txt" "$name.before" || fail "$name: the refused import with --force changed $name.txt"
  ls | grep -q "^\.$name" && fail "$name: a temporary file is left"
  echo "refused: $name: $(cut -c 1-110 "$name.err")"
}

printf 'a,b\n1,"open\n2,3\n' >unterminated.csv
refused unterminated 'unterminated.csv:2:3: the double quote that opens this field is never closed'
printf 'a,b,c\n1,2,3\n4,5\n' >ragged.csv
refused ragged 'ragged.csv:3:4: this record has 2 fields and the header 3'
printf 'a,b\n1,2,3\n' >ragged_long.csv
refused ragged_long 'ragged_long.csv:2:5: this record has 3 fields and the header 2'
: >empty.csv
refused empty 'empty.csv: the file is empty'
printf 'a,b\r\n' >header_only.csv
refused header_only 'header_only.csv: the header is the only record'
printf 'a,b\n1,x\0y\n' >nul.csv
refused nul 'nul.csv:2:4: field 2 (b): the value holds a NUL byte'
printf 'a,b\n1,caf\xe9\n' >latin1.csv
refused latin1 'latin1.csv:2:6: field 2 (b): the value holds bytes that are not UTF-8'
printf 'a,b\n1,\xed\xa0\x80\n' >surrogate.csv
refused surrogate 'surrogate.csv:2:3: field 2 (b): the value holds bytes that are not UTF-8'
printf 'a\xff,b\n1,2\n' >latin1_header.csv
refused latin1_header 'latin1_header.csv:1:1: the header name'
printf 'a,b\n1,x"y\n' >stray_quote.csv
refused stray_quote 'stray_quote.csv:2:4: a double quote inside a field that does not begin with one'
printf 'a,b\n1,"x"y\n' >after_quote.csv
refused after_quote 'after_quote.csv:2:6: text after the double quote that closes the field'
{ printf 'id,big\n1,'; field_of 10485760 x; printf ' \n'; } >blank_at_10mb.csv
refused blank_at_10mb "blank_at_10mb.csv:2:10485763: field 2 (big): the value \"xxxx"
{ for ((i = 1; i <= columns; i++)); do printf 'c%d,' "$i"; done; printf 'last\n'
  for ((i = 1; i < columns; i++)); do printf '%d,' "$i"; done; printf '%d\n' "$columns"; } >wide_ragged.csv
refused wide_ragged "this record has $columns fields and the header $((columns + 1))"

# imported NAME: large but sound; imported, opened by dbms and saved again,
# and the export gives the file back.
imported() {
  local name=$1
  "$file" import "$name.csv" "$name" 2>"$name.err" || fail "$name: refused: $(head -c 300 "$name.err")"
  printf 'OPEN %s ;\nSAVE %s_again ;\n' "$name" "$name" | "$dbms" >/dev/null || fail "$name: dbms failed to open it"
  cmp -s "$name.txt" "${name}_again.txt" || fail "$name: dbms did not rebuild what the file holds"
  "$file" show --format csv "${name}_again" | tr -d '\r' | cmp -s - "$name.csv" ||
    fail "$name: the export differs from the file imported"
  echo "imported: $name: $(wc -c <"$name.csv") bytes, opened by dbms, exported unchanged"
}
{ printf 'id,big\n1,'; field_of 10485760 x; printf '\n'; } >field_10mb.csv
imported field_10mb
{ for ((i = 1; i < columns; i++)); do printf 'c%d,' "$i"; done; printf 'c%d\n' "$columns"
  for ((i = 1; i < columns; i++)); do printf '%d,' "$i"; done; printf '%d\n' "$columns"; } >wide.csv
imported wide
