#!/usr/bin/env bash
# Running out of memory, under a limit the test sets (ulimit -v): a product
# too large to build, and a line too long to hold, each write one message on
# standard error, change nothing, and the session goes on; the run then ends
# with status 2, at the end of input or at EXIT, as after a failed SAVE.
# Skipped in the sanitizer build, whose shadow memory needs more address
# space than any limit.
# Usage: memory_limit.sh PROGRAM
source "$(dirname "$0")/lib.sh"
if sanitized; then
  echo "skipped: a memory limit cannot be set under AddressSanitizer"
  exit 77
fi
limit_kib=300000

# after_prompt N FILE: what FILE holds between its N-th prompt and the next.
after_prompt() { awk -v RS='Enter DBMS Commands: ' -v n="$(($1 + 1))" 'NR == n { printf "%s", $0 }' "$2"; }

# C has 1296 tuples of 20 attributes; C * C would have 1,679,616 tuples, far
# more than 300 MB hold. C is shown before and after, and D must not exist.
cat >script <<'SCRIPT'
A <- Food * MoarFood ;
B <- A * A ;
C <- B * B ;
SHOW C ;
D <- C * C ;
SHOW C ;
SHOW D ;
E <- Food * MoarFood ;
SHOW E ;
SCRIPT
(ulimit -v "$limit_kib" && exec "$program") <script >out 2>err
expect_status "product run" 2 $?
expect_text "product run standard error" $'dbms: not enough memory to carry out the statement; nothing was changed\n' err
# The two displays of C follow the 4th and the 6th prompts.
after_prompt 4 out >c_before
after_prompt 6 out >c_after
[[ $(grep -c . c_before) -gt 26000 ]] || fail "SHOW C did not show 1296 tuples of 20 attributes"
expect_same "C after the failed product" c_before c_after
after_prompt 5 out >d_query
expect_text "the failed query" $'Passing query to dbEngine.\n' d_query
after_prompt 7 out >d_show
{
  command_echo SHOW
  printf 'FAILURE TO FIND: could not locate a Relation with this name.'
  food_display
} >expected
expect_same "SHOW D after the failed product" expected d_show
after_prompt 9 out >e_show
{
  command_echo SHOW
  startup_display | sed 's/^TEMP$/E/'
} >expected
expect_same "a product after the failed one" expected e_show
[[ $(tail -c 21 out) == "$prompt" ]] || fail "the product run does not end with a prompt"

# EXIT after a refused statement ends the run with status 2 too, also when a
# SAVE after it succeeded.
printf 'A <- Food * MoarFood ;\nB <- A * A ;\nC <- B * B ;\nD <- C * C ;\nSAVE db ;\nEXIT ;\n' >script
(ulimit -v "$limit_kib" && exec "$program") <script >out 2>err
expect_status "EXIT after a refused product" 2 $?
expect_text "EXIT after a refused product, standard error" $'dbms: not enough memory to carry out the statement; nothing was changed\n' err
[[ -f db.txt ]] || fail "EXIT after a refused product: db.txt was not saved"

# A line of 400 MB, streamed, between two statements that run.
{
  printf 'SHOW Food ;\n'
  head -c 400000000 /dev/zero | tr '\0' x
  printf ' ;\nSHOW MoarFood ;\n'
} | (ulimit -v "$limit_kib" && exec "$program") >out 2>err
expect_status "long line run" 2 $?
expect_text "long line run standard error" $'dbms: not enough memory to hold a line of the input; it was skipped\n' err
{
  startup_display
  printf '%s' "$prompt"; command_echo SHOW; food_display
  printf '%s' "$prompt"; command_echo SHOW; moarfood_display
  printf '%s' "$prompt"
} >expected
expect_same "long line run output" expected out
finish
