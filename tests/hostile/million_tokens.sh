#!/usr/bin/env bash
# Lines of a million tokens: a relation of 333,334 attributes is created from
# one such line, filled from another and shown; SHOW with a million extra
# tokens and a million-token line without ";" are handled as short ones are.
# Usage: million_tokens.sh PROGRAM
source "$(dirname "$0")/lib.sh"

last=333333  # attributes a0 .. a333333: 3 tokens each, a million in all
{
  printf 'CREATE TABLE Wide ( '
  seq 0 "$last" | awk -v last="$last" '{ printf "a%d INTEGER%s", $1, ($1 == last ? " " : " , ") }'
  printf ') ;\n'
  printf 'INSERT INTO Wide VALUES FROM ( '
  seq 0 "$last" | awk -v last="$last" '{ printf "%d%s", $1 * 7, ($1 == last ? " " : " , ") }'
  printf ') ;\n'
  printf 'SHOW Wide ;\n'
  printf 'SHOW Food'
  yes ' extra' | head -n 1000000 | tr -d '\n'
  printf ' ;\n'
  yes 'x ' | head -n 1000000 | tr -d '\n'
  printf '\n'
} >script

tokens=$(head -n 1 script | wc -w)
((tokens > 1000000)) || fail "the CREATE TABLE line has only $tokens tokens"

{
  startup_display
  printf '%s' "$prompt"; command_echo CREATE
  printf '%s' "$prompt"; command_echo INSERT
  printf '%s' "$prompt"; command_echo SHOW
  relation_ruler
  printf 'Wide\n'
  seq 0 "$last" | awk '{ printf "-------------\na%d\nINTEGER\n\n%d\n-------------\n", $1, $1 * 7 }'
  relation_ruler
  printf '%s' "$prompt"; command_echo SHOW; printf 'Syntax error!\n'; food_display
  printf '%s' "$prompt"; printf 'ERROR! missing semicolon \n'
  printf '%s' "$prompt"
} >expected
expect_clean_run "the run" script
finish
