#!/usr/bin/env bash
# make run, as the README gives it: runs the program of BUILD_DIR on what
# standard input holds, and the status the program ends with is not reported
# as a failed build: make prints no error of its own and succeeds after an
# invalid statement (status 1) as after EXIT.
# Usage: run.sh SOURCE_DIR BUILD_DIR
source "$(dirname "$0")/lib.sh"
source=$1
build=$2

# check NAME INPUT LAST_LINE: make run on INPUT must succeed, print no make
# error, show the start-up display and end with LAST_LINE.
check() {
  local name=$1 input=$2 last=$3
  printf '%s\n' "$input" | make -s -C "$source" run BUILD="$build" >"$work/$name.out" 2>"$work/$name.err"
  local status=$?
  ((status == 0)) || fail "make run on \"$input\" ended with status $status: $(cat "$work/$name.err")"
  if grep -q 'make.*\(Error\|\*\*\*\)' "$work/$name.err"; then
    fail "make run on \"$input\" reports an error: $(cat "$work/$name.err")"
  fi
  grep -qx 'TEMP' "$work/$name.out" || fail "make run on \"$input\" did not run the program: $(cat "$work/$name.out" "$work/$name.err")"
  [[ $(tail -n 1 "$work/$name.out") == "$last" ]] ||
    fail "make run on \"$input\" ends with \"$(tail -n 1 "$work/$name.out")\", expected \"$last\""
}

check exit 'EXIT ;' 'Command: EXIT'
check invalid 'bogus ;' 'Enter DBMS Commands: Not a valid command or query.'

# Typed as the README gives it, in the checkout: make says nothing of the
# directories its builds enter, and CMake nothing of the tests, which make
# run does not build.
(cd "$source" && printf 'EXIT ;\n' | make run BUILD="$build" >"$work/plain.out" 2>&1) ||
  fail "make run in the checkout failed: $(cat "$work/plain.out")"
if grep -E 'Entering directory|Leaving directory|GTest|GoogleTest' "$work/plain.out"; then
  fail "make run printed the lines above"
fi
echo "make run ran the program quietly and reported no failed build for its status"
