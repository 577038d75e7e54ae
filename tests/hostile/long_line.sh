#!/usr/bin/env bash
# Lines of 10 MB: a value of 10 MB is stored, shown, saved and replayed
# unchanged, and a 10 MB line without ";" is only refused.
# Usage: long_line.sh PROGRAM
source "$(dirname "$0")/lib.sh"

size=10000000
value=$(head -c "$size" /dev/zero | tr '\0' x)
{
  printf 'CREATE TABLE Big ( v VARCHAR(20) ) ;\n'
  printf 'INSERT INTO Big VALUES FROM ( "%s" ) ;\n' "$value"
  printf 'SHOW Big ;\n'
  printf 'SAVE big ;\n'
  head -c "$size" /dev/zero | tr '\0' y
  printf '\n'
} >script

big_display() {
  relation_ruler
  printf 'Big\n'
  attribute_block v 'VARCHAR(20)' "$value"
  relation_ruler
}

{
  startup_display
  printf '%s' "$prompt"; command_echo CREATE
  printf '%s' "$prompt"; command_echo INSERT
  printf '%s' "$prompt"; command_echo SHOW; big_display
  printf '%s' "$prompt"; command_echo SAVE
  printf '%s' "$prompt"; printf 'ERROR! missing semicolon \n'
  printf '%s' "$prompt"
} >expected
expect_clean_run "first run" script
head -n 2 script >expected.txt
expect_same "saved file" expected.txt big.txt

printf 'OPEN big ;\nSHOW Big ;\n' >reopen
{
  startup_display
  printf '%s' "$prompt"; command_echo OPEN; command_echo CREATE; command_echo INSERT
  printf '%s' "$prompt"; command_echo SHOW; big_display
  printf '%s' "$prompt"
} >expected
expect_clean_run "reopening run" reopen
finish
