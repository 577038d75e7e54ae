#!/usr/bin/env bash
# SAVE killed with SIGKILL at many moments: a run makes a large relation and
# then saves it again and again, one tuple more each time, and is killed at
# moments spread over its SAVEs. After every kill db.txt must hold one whole
# version (the one before the run or one that a SAVE wrote): a run of whole
# lines from the start of the full history; and no other file may hold a
# part of one.
# Usage: save_kill.sh PROGRAM
source "$(dirname "$0")/lib.sh"

rows=50000 saves=20 kills=30
if sanitized; then rows=10000 kills=20; fi

# The statements, and every line a database file can hold, in order.
{
  printf 'CREATE TABLE T ( n INTEGER , word VARCHAR(20) ) ;\n'
  for ((i = 0; i < rows + saves; i++)); do printf 'INSERT INTO T VALUES FROM ( %d , "w%07d" ) ;\n' "$i" "$i"; done
} >full
head -n $((rows + 1)) full >base
{
  cat base
  for ((j = 0; j < saves; j++)); do
    sed -n "$((rows + 2 + j))p" full
    printf 'SAVE db ;\n'
  done
} >script
base_size=$(wc -c <base)
{ cat base; printf 'EXIT ;\n'; } >ingest

now() { date +%s%N; }

# check_whole WHAT: db.txt is one whole version; no other file holds a part.
check_whole() {
  local size
  size=$(wc -c <db.txt)
  if ((size < base_size)) || ! cmp -s -n "$size" db.txt full || [[ $(tail -c 1 db.txt | od -An -c | tr -d ' ') != '\n' ]]; then
    fail "$1: db.txt is not a whole version ($size bytes)"
    cp db.txt "broken.$1"
  fi
  local other
  for other in $(ls -A); do
    case $other in full | base | script | ingest | db.txt | out | err | broken.*) ;;
      .dbms-save-*)
        # Only a whole copy, linked just before it took the name, may be left by a kill.
        size=$(wc -c <"$other")
        cmp -s -n "$size" "$other" full && ((size > base_size)) || fail "$1: $other holds part of a version"
        rm -f "$other"
        ;;
      *) fail "$1: an unexpected file $other is left" ;;
    esac
  done
}

# The full run, timed, and the ingest alone: the kills fall between the two ends.
cp base db.txt
start=$(now)
"$program" <ingest >/dev/null 2>err
ingest_ns=$(($(now) - start))
start=$(now)
"$program" <script >/dev/null 2>err
expect_status "the run without a kill" 0 $?
total_ns=$(($(now) - start))
expect_same "the file after the run without a kill" full db.txt
check_whole "no kill"

declare -A seen=()
for ((k = 1; k <= kills; k++)); do
  cp base db.txt
  delay_ns=$((ingest_ns + (total_ns - ingest_ns) * k / (kills + 1)))
  "$program" <script >/dev/null 2>err &
  pid=$!
  sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
  kill -KILL "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  check_whole "kill $k"
  seen[$(($(wc -l <db.txt) - rows - 1))]=1
done
echo "versions found after the kills (tuples past the base): ${!seen[*]}"
finish
