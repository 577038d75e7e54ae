#!/usr/bin/env bash
# A history of a million lines: saved whole by SAVE, replayed by OPEN in a
# second run (which saves it again unchanged), with the relation it builds
# intact. Prints the peak memory of both runs when /usr/bin/time is there.
# The sanitizer build uses 100,000 lines.
# Usage: million_history.sh PROGRAM
source "$(dirname "$0")/lib.sh"

lines=1000000
sanitized && lines=100000
rows=$((lines - 2))  # the CREATE TABLE and SAVE lines are not INSERTs
{
  printf 'CREATE TABLE T ( id INTEGER , name VARCHAR(20) ) PRIMARY KEY ( id ) ;\n'
  seq 0 $((rows - 1)) | awk '{ printf "INSERT INTO T VALUES FROM ( %d , \"n%d\" ) ;\n", $1, $1 }'
  printf 'SAVE db ;\n'
} >script

# run NAME INPUT: runs the program, with its peak memory in NAME.peak when it can be measured.
run() {
  if [[ -x /usr/bin/time ]]; then
    /usr/bin/time -o "$1.peak" -f '%M' "$program" <"$2" >"$1.out" 2>"$1.err"
  else
    "$program" <"$2" >"$1.out" 2>"$1.err"
  fi
}

# The output of the INSERT lines: typed after a prompt each, or replayed.
inserts() {
  yes "$1"$'\nPassing the following arguments to dbEngine: \nCommand: INSERT' | head -n $((3 * rows))
}

{
  startup_display
  printf '%s' "$prompt"; command_echo CREATE
  inserts "$prompt"
  printf '%s' "$prompt"; command_echo SAVE
  printf '%s' "$prompt"
} >expected
run save script
expect_status "saving run" 0 $?
expect_same "saving run output" expected save.out
head -n -1 script >expected.txt
expect_same "saved file" expected.txt db.txt

printf 'OPEN db ;\nSAVE again ;\nSHOW T ;\n' >reopen
{
  startup_display
  printf '%s' "$prompt"; command_echo OPEN; command_echo CREATE
  inserts ''
  printf '%s' "$prompt"; command_echo SAVE
  printf '%s' "$prompt"; command_echo SHOW
  relation_ruler
  printf 'T\n'
  printf -- '-------------\nid\nINTEGER\n\n'
  seq 0 $((rows - 1))
  printf -- '-------------\n-------------\nname\nVARCHAR(20)\n\n'
  seq 0 $((rows - 1)) | sed 's/^/n/'
  printf -- '-------------\n'
  relation_ruler
  printf '%s' "$prompt"
} >expected
run reopen reopen
expect_status "reopening run" 0 $?
expect_same "reopening run output" expected reopen.out
expect_same "file saved after reopening" db.txt again.txt
for name in save reopen; do
  expect_quiet "the $name run" "$name.err"
  [[ -f $name.peak ]] && echo "peak memory of the $name run ($lines lines): $(($(tail -n 1 "$name.peak") / 1024)) MiB"
done
finish
