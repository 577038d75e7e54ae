#!/usr/bin/env bash
# dbms-file check says what dbms does at OPEN, at the script's line: a file
# that opens itself again (refused), a missing file and one that cannot be
# read, each exactly when dbms writes its line for it; and where a SAVE of
# the script (or of a file it replays) would have written a file that a
# later OPEN replays, that it cannot tell what that OPEN replays, rather
# than predict from the file as it is. A script whose OPENs all replay says
# nothing.
# Usage: check_open.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
dbms=$(realpath "$2")
cd "$work" || exit 1

# case NAME SCRIPT EXPECTED_FINDINGS DBMS_PATTERN: the script in NAME.txt;
# check must give exactly the findings, and dbms, run on the script, must
# write a line matching DBMS_PATTERN on one of its streams exactly when a
# finding is expected ("" for none).
case_of() {
  local name=$1 script=$2 expected=$3 pattern=$4
  printf '%s' "$script" >"$name.txt"
  "$file" check "$name.txt" >findings 2>&1
  local status=$?
  [[ $(cat findings) == "$expected" ]] || fail "$name: check says '$(cat findings)', expected '$expected'"
  [[ $status == $([[ -n $expected ]] && echo 1 || echo 0) ]] || fail "$name: check ends with status $status"
  [[ -z $pattern ]] && return
  "$dbms" <"$name.txt" >dbms.out 2>&1
  grep -q -x -- "$pattern" dbms.out || fail "$name: dbms does not write '$pattern'"
}

case_of self $'SHOW MoarFood ;\nOPEN self ;\n' \
  'self.txt:2: Failure to open: self.txt opens itself again, directly or through other files.' \
  'Failure to open: self.txt opens itself again, directly or through other files.'
printf 'OPEN b ;\n' >a.txt
printf 'OPEN a ;\n' >b.txt
case_of through $'OPEN a ;\n' \
  'through.txt:1: Failure to open: a.txt opens itself again, directly or through other files.' \
  'Failure to open: a.txt opens itself again, directly or through other files.'
case_of missing $'CREATE TABLE T ( a INTEGER ) ;\nOPEN nowhere ;\n' \
  'missing.txt:2: cannot open nowhere.txt: No such file or directory' \
  'dbms: cannot open nowhere.txt: No such file or directory'
mkdir folder.txt
case_of unreadable $'OPEN folder ;\n' \
  'unreadable.txt:1: cannot read folder.txt: Is a directory' \
  'dbms: cannot read folder.txt: Is a directory'

# A SAVE before the OPEN: of a file that exists, of a new one named
# otherwise, and within a file that the script replays.
printf 'CREATE TABLE Old ( a INTEGER ) ;\n' >old.txt
case_of saved_old $'CREATE TABLE T ( a INTEGER ) ;\nSAVE old ;\nOPEN old ;\n' \
  'saved_old.txt:3: cannot tell what OPEN replays from old.txt: a SAVE before it would have written the file, and here SAVE writes nothing' ''
case_of saved_new $'CREATE TABLE T ( a INTEGER ) ;\nSAVE fresh ;\nOPEN ./fresh ;\n' \
  'saved_new.txt:3: cannot tell what OPEN replays from ./fresh.txt: a SAVE before it would have written the file, and here SAVE writes nothing' ''
[[ ! -e fresh.txt ]] || fail "check wrote fresh.txt"
printf 'SAVE inner ;\n' >saver.txt
case_of saved_within $'OPEN saver ;\nOPEN inner ;\n' \
  'saved_within.txt:2: cannot tell what OPEN replays from inner.txt: a SAVE before it would have written the file, and here SAVE writes nothing' ''

# OPENs that replay: nothing to say, also where a file is opened from two
# files, or saved only after it is opened.
printf 'OPEN leaf ;\n' >left.txt
printf 'OPEN leaf ;\n' >right.txt
printf 'CLOSE Nothing ;\n' >leaf.txt
case_of replays $'OPEN left ;\nOPEN right ;\nSAVE leaf ;\n' '' ''
echo "check predicts OPEN as dbms does it"
