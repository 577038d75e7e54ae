#!/usr/bin/env bash
# Generated sessions saved and opened again: for each, SAVE, then OPEN in a
# fresh run, then SHOW of every relation name gives what SHOW gave before the
# SAVE. The sessions make, fill, close and make again relations, among them
# queries whose targets begin with a keyword (SHOWROOM, OPENORDERS, ...),
# and show relations; white space leads some lines of every kind, among them
# OPEN of a file (whose replayed lines are saved, not the OPEN) and SAVE of a
# backup (which reopening must not write again).
# Usage: save_round_trip.sh PROGRAM
source "$(dirname "$0")/lib.sh"

sessions=40 statements=60
RANDOM=20261224
names=(Meals SHOWROOM OPENORDERS SAVEDMEALS CLOSEDSET SHOWN Plain)
# The attribute lists a relation may be made with: INTEGER as i, text as s.
schemas=("i" "s" "i s" "s i" "i i s")

# What white space may lead a line with.
leads=("" "" " " $'\t' "  ")
lead() { printf '%s' "${leads[RANDOM % ${#leads[@]}]}"; }

# Opened, with white space before OPEN, by some sessions: its relation takes
# no part in the rest of the session.
printf 'CREATE TABLE Extra ( a INTEGER ) ;\n INSERT INTO Extra VALUES FROM ( 7 ) ;\n' >extra.txt

# The first relation of each name that CREATE made, by its schema; unset when
# the name is free or its first relation came from a query.
declare -A first

create() {
  local name=$1 schema=${schemas[RANDOM % ${#schemas[@]}]} k=0 attributes=() kind
  for kind in $schema; do
    k=$((k + 1))
    if [[ $kind == i ]]; then attributes+=("a$k INTEGER"); else attributes+=("a$k VARCHAR(12)"); fi
  done
  local IFS=,
  printf '%sCREATE TABLE %s ( %s ) PRIMARY KEY ( a1 ) ;\n' "$(lead)" "$name" "$(echo "${attributes[*]}" | sed 's/,/ , /g')"
  [[ -z ${first[$name]:-} && -z ${made[$name]:-} ]] && first[$name]=$schema
  made[$name]=1
}

insert() {
  local name=$1 values=() kind
  for kind in ${first[$name]}; do
    if [[ $kind == i ]]; then values+=("$((RANDOM % 100))"); else values+=("\"v$((RANDOM % 50))\""); fi
  done
  local IFS=,
  printf '%sINSERT INTO %s VALUES FROM ( %s ) ;\n' "$(lead)" "$name" "$(echo "${values[*]}" | sed 's/,/ , /g')"
}

session() {
  declare -A made=()
  first=()
  local s name other
  for ((s = 0; s < statements; s++)); do
    name=${names[RANDOM % ${#names[@]}]}
    other=${names[RANDOM % ${#names[@]}]}
    case $((RANDOM % 12)) in
      0 | 1) create "$name" ;;
      2 | 3 | 4) if [[ -n ${first[$name]:-} ]]; then insert "$name"; else create "$name"; fi ;;
      5) printf '%sCLOSE %s ;\n' "$(lead)" "$name"; unset "first[$name]" "made[$name]" ;;
      6) [[ -n ${made[$name]:-} ]] || { printf '%s%s <- %s %s %s ;\n' "$(lead)" "$name" "$other" "$(((RANDOM % 2)) && echo + || echo -)" "${names[RANDOM % ${#names[@]}]}"; made[$name]=1; } ;;
      7) [[ -n ${made[$name]:-} ]] || { printf '%s%s <- Food * MoarFood ;\n' "$(lead)" "$name"; made[$name]=1; } ;;
      8) printf 'SHOW %s ;\n' "$name" ;;
      9) printf '%s SHOW %s ;\n' "$(lead)" "$name" ;;
      10) printf '%s OPEN extra ;\n' "$(lead)" ;;
      11) printf '%s SAVE backup ;\n' "$(lead)" ;;
    esac
  done
}

shows() {
  printf 'no semicolon marks the displays\n'
  local name
  for name in "${names[@]}" Extra Food MoarFood; do printf 'SHOW %s ;\n' "$name"; done
}

for ((n = 1; n <= sessions; n++)); do
  rm -f db.txt backup.txt
  { session; printf 'SAVE db ;\n'; shows; } >typed
  { printf 'OPEN db ;\n'; shows; } >reopened
  "$program" <typed >before 2>err
  expect_status "session $n" 0 $?
  expect_quiet "session $n"
  [[ -f backup.txt ]] && cp backup.txt backup_before
  "$program" <reopened >after 2>err
  expect_status "session $n reopened" 0 $?
  expect_quiet "session $n reopened"
  if [[ -f backup.txt ]] && ! cmp -s backup.txt backup_before; then
    fail "session $n: reopening wrote backup.txt again"
    cp typed "session$n.in"
  fi
  sed '1,/ERROR! missing semicolon/d' before >shown_before
  sed '1,/ERROR! missing semicolon/d' after >shown_after
  [[ -s shown_before ]] || fail "session $n: no displays"
  if ! cmp -s shown_before shown_after; then
    fail "session $n: the relations differ after OPEN"
    cp typed "session$n.in"
  fi
done
finish
