#!/usr/bin/env bash
# dbms-file when memory runs out, under an address-space limit (ulimit -v):
# check, show in every format and list of a database whose replay fills
# memory, and import of an endless or a huge input, each end with one
# `dbms-file: ` line on standard error and status 2, never by an abort and
# never with status 0 after output they could not finish. Skipped in the
# sanitizer build, whose shadow memory needs more address space than any limit.
# Usage: memory.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
cd "$work" || exit 1
if [[ ${DBMS_TEST_SANITIZED:-} == 1 || ${DBMS_TEST_SANITIZED:-} == ON ]]; then
  skip "a memory limit cannot be set under AddressSanitizer"
fi

# ends_for_memory WHAT KIB ARGUMENT...: runs dbms-file under KIB of address space.
ends_for_memory() {
  local what=$1 kib=$2 status
  shift 2
  (ulimit -v "$kib" && exec timeout -s KILL 100 "$file" "$@") >out 2>err
  status=$?
  [[ $status == 2 ]] || fail "$what: status $status, expected 2 (stderr: $(head -c 300 err))"
  [[ $(wc -l <err) == 1 ]] || fail "$what: not one line on standard error: $(head -c 600 err)"
  grep -q '^dbms-file: .*memory' err || fail "$what: the message is $(head -c 300 err)"
}

# 400 relations with a value of 100,000 characters each: about 80 MB replayed.
value=$(head -c 100000 /dev/zero | tr '\0' x)
for k in $(seq 400); do
  printf 'CREATE TABLE T%s ( v VARCHAR(9) ) ;\nINSERT INTO T%s VALUES FROM ( "%s" ) ;\n' "$k" "$k" "$value"
done >fill.txt
printf 'OPEN fill ;\n' >s.in
ends_for_memory "check of a replay that fills memory" 195312 check s.in
for format in box csv markdown sql; do
  ends_for_memory "show --format $format" 195312 show --format "$format" fill
done
ends_for_memory "list" 195312 list fill

# 100 values of 1 MB, under less memory than they take: the rows shown are
# not all the file makes, and the status says so.
{
  printf 'CREATE TABLE B ( v VARCHAR(9) ) ;\n'
  big=$(head -c 1000000 /dev/zero | tr '\0' y)
  for _ in $(seq 100); do printf 'INSERT INTO B VALUES FROM ( "%s" ) ;\n' "$big"; done
} >big.txt
ends_for_memory "show --format csv of 100 MB" 140000 show --format csv big

# An input that never ends a record, and a 3 GB one of NUL bytes (sparse: it
# takes no disk); nothing is written for either.
ends_for_memory "import of /dev/zero" 2000000 import /dev/zero zero
[[ -e zero.txt ]] && fail "import of /dev/zero wrote zero.txt"
truncate -s 3G sparse.csv
ends_for_memory "import of 3 GB" 2000000 import sparse.csv sparse
[[ -e sparse.txt ]] && fail "import of 3 GB wrote sparse.txt"
rm -f sparse.csv

echo "all checks passed"
