# Helpers for the hostile-input tests, sourced by each of them: a scratch
# directory, checks that count failures, and the fixed texts of the program
# (the prompt, the command echo, the start-up display).
set -u
program=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Ends the test: status 0 when every check passed.
finish() {
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
  exit 0
}

# True in the sanitizer build, where tests scale their inputs down.
sanitized() { [[ ${DBMS_TEST_SANITIZED:-0} == 1 ]]; }

# In a coverage build, sends the profile, written at the end, where no limit
# on a file's size reaches (the limit would end the process with SIGXFSZ).
no_profile() { if [[ -n ${LLVM_PROFILE_FILE:-} ]]; then export LLVM_PROFILE_FILE=/dev/null; fi; }

# expect_status WHAT EXPECTED ACTUAL
expect_status() {
  [[ $3 == "$2" ]] || fail "$1: exit status $3, expected $2"
}

# expect_same WHAT EXPECTED_FILE ACTUAL_FILE: byte for byte.
expect_same() {
  if ! cmp -s "$2" "$3"; then
    fail "$1: $3 differs from $2 (first difference: $(cmp "$2" "$3" 2>&1 | head -1))"
  fi
}

# expect_ending WHAT: the file `out` ends with exactly the file `expected`
# (the part compared is left in `last`).
expect_ending() {
  tail -c "$(wc -c <expected)" out >last
  expect_same "$1" expected last
}

# expect_text WHAT EXPECTED_TEXT FILE: the file holds exactly the text.
expect_text() {
  printf '%s' "$2" >"$work/.expected"
  expect_same "$1" "$work/.expected" "$3"
}

# expect_clean_run WHAT SCRIPT: runs the program on SCRIPT, which must end with
# status 0, write exactly the file `expected` to standard output (kept in
# `out`) and nothing to standard error.
expect_clean_run() {
  "$program" <"$2" >out 2>err
  expect_status "$1" 0 $?
  expect_same "$1 output" expected out
  expect_quiet "$1"
}

# close_inherited_descriptors: closes every descriptor of the calling shell
# but standard input, output and error, so that a limit on descriptors
# (ulimit -n) leaves the program what it says, whatever the test's runner
# left open (/usr/bin/time -o FILE ctest ...). Call it in a subshell.
close_inherited_descriptors() {
  local path fd
  for path in /proc/"$BASHPID"/fd/*; do
    fd=${path##*/}
    if ((fd > 2)); then eval "exec $fd>&-"; fi
  done
}

# expect_quiet WHAT [FILE]: FILE (by default err), where standard error went,
# holds nothing but the notes of lines that lacked their ";" and did not run.
expect_quiet() {
  local other
  other=$(grep -avE '^dbms: line [0-9]+ did not run: .{1,410}$' "${2:-err}")
  if [[ -n $other ]]; then fail "$1 wrote to standard error: $(head -c 200 <<<"$other")"; fi
}

prompt='Enter DBMS Commands: '

# The command echo for a keyword.
command_echo() { printf '\nPassing the following arguments to dbEngine: \nCommand: %s\n' "$1"; }

# attribute_block NAME TYPE_LINE VALUE...
attribute_block() {
  local name=$1 type=$2
  shift 2
  printf -- '-------------\n%s\n%s\n\n' "$name" "$type"
  (($#)) && printf '%s\n' "$@"
  printf -- '-------------\n'
}

relation_ruler() { printf -- '--------------------------\n'; }

# The display of Food.
food_display() {
  relation_ruler
  printf 'Food\n'
  attribute_block Breakfast 'VARCHAR(20)' Pancakes Waffles Biscuits
  attribute_block Lunch 'VARCHAR(20)' 'Turkey Sandwich' 'Caesar Salad' Pizza
  attribute_block Dinner 'VARCHAR(20)' Steak Shrimp Ribs
  relation_ruler
}

# The display of MoarFood.
moarfood_display() {
  relation_ruler
  printf 'MoarFood\n'
  attribute_block Dessert 'VARCHAR(20)' 'Ice Cream Sundae' 'Chocolate Bar'
  attribute_block 'Midnight Snack' 'VARCHAR(20)' 'Hummus and Carrots' 'Potato Chips'
  relation_ruler
}

# What the program writes before its first prompt: the product of Food and MoarFood.
startup_display() {
  relation_ruler
  printf 'TEMP\n'
  attribute_block Breakfast 'VARCHAR(20)' Pancakes Pancakes Waffles Waffles Biscuits Biscuits
  attribute_block Lunch 'VARCHAR(20)' 'Turkey Sandwich' 'Turkey Sandwich' 'Caesar Salad' 'Caesar Salad' Pizza Pizza
  attribute_block Dinner 'VARCHAR(20)' Steak Steak Shrimp Shrimp Ribs Ribs
  attribute_block Dessert 'VARCHAR(20)' 'Ice Cream Sundae' 'Chocolate Bar' 'Ice Cream Sundae' 'Chocolate Bar' \
    'Ice Cream Sundae' 'Chocolate Bar'
  attribute_block 'Midnight Snack' 'VARCHAR(20)' 'Hummus and Carrots' 'Potato Chips' 'Hummus and Carrots' \
    'Potato Chips' 'Hummus and Carrots' 'Potato Chips'
  relation_ruler
}
