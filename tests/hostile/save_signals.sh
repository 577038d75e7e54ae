#!/usr/bin/env bash
# SAVE of a file with two names, written in place, while SIGTERM, SIGHUP or
# SIGINT reaches the piped run: the signal waits for the write to be done,
# then ends the run as it would have (status 128 + its number). After every
# signal both names hold the old text or the new one, never the new text's
# first part over the old: the two differ from their first line on.
# Usage: save_signals.sh PROGRAM
source "$(dirname "$0")/lib.sh"
# Job control: a background job of a script would start with SIGINT ignored.
set -m

rows=200000 kills=40
if sanitized; then rows=40000 kills=15; fi

# statements WORD: a relation of $rows rows, as a database file holds it.
statements() {
  printf 'CREATE TABLE T%s ( n INTEGER , word VARCHAR(20) ) ;\n' "$1"
  local i
  for ((i = 0; i < rows; i++)); do printf 'INSERT INTO T%s VALUES FROM ( %d , "%s%07d" ) ;\n' "$1" "$i" "$1" "$i"; done
}
statements old >old
statements new >new
{ cat new; printf 'SAVE db ;\n'; } >script
{ cat new; printf 'EXIT ;\n'; } >ingest

now() { date +%s%N; }

fresh_files() {
  rm -f db.txt second.txt
  cp old db.txt
  ln db.txt second.txt
}

fresh_files
start=$(now)
"$program" <ingest >/dev/null 2>&1
ingest_ns=$(($(now) - start))
start=$(now)
"$program" <script >/dev/null 2>&1
expect_status "the run without a signal" 0 $?
total_ns=$(($(now) - start))
expect_same "the file after the run without a signal" new second.txt

declare -A number=([TERM]=15 [HUP]=1 [INT]=2)
for signal in TERM HUP INT; do
  ended=0 saved=0
  for ((k = 1; k <= kills; k++)); do
    fresh_files
    # Spread over the SAVE, from a little before it starts.
    delay_ns=$((ingest_ns * 9 / 10 + (total_ns - ingest_ns * 9 / 10) * k / (kills + 1)))
    "$program" <script >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%09d' $((delay_ns / 1000000000)) $((delay_ns % 1000000000)))"
    kill -"$signal" "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    status=$?
    if ((status == 128 + number[$signal])); then
      ended=$((ended + 1))
    elif ((status != 0)); then
      fail "SIG$signal $k: exit status $status"
    fi
    if cmp -s new second.txt; then
      saved=$((saved + 1))
    elif ! cmp -s old second.txt; then
      fail "SIG$signal $k: the file holds neither the old text nor the new one"
      cp second.txt "torn.$signal.$k"
    fi
    [[ db.txt -ef second.txt ]] || fail "SIG$signal $k: db.txt is no longer the file second.txt names"
    [[ -z $(ls -A | grep '^\.dbms-save-') ]] || fail "SIG$signal $k: a temporary file is left"
  done
  echo "SIG$signal: $ended of $kills runs ended by the signal, $saved after the SAVE"
done
finish
