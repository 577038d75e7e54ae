#!/usr/bin/env bash
# Renders the manual page as man shows it and checks that the formatter gives
# no warning, that every section is there, and that each example statement,
# copied from the rendered page as a person would, runs without an error.
# Usage: render.sh PAGE PROGRAM. Exits 77, skipped, without groff or man.
set -u
page=$1
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

if command -v groff >/dev/null 2>&1; then
  groff -man -Tutf8 -ww -z "$page" 2>"$work/warnings"
  groff -man -Tutf8 -P-cbou "$page" >"$work/page.txt" 2>/dev/null
elif command -v man >/dev/null 2>&1; then
  LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>"$work/warnings" >/dev/null
  # Without a terminal man writes bold and underline by overstriking.
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>/dev/null | sed 's/.\x08//g' >"$work/page.txt"
else
  echo "SKIPPED: neither groff nor man is installed (Debian packages groff-base, man-db)"
  exit 77
fi
if [[ -s $work/warnings ]]; then
  echo "FAILED: the formatter warns about $page:"
  cat "$work/warnings"
  exit 1
fi

for section in NAME SYNOPSIS DESCRIPTION STATEMENTS 'INTERACTIVE USE' FILES 'EXIT STATUS'; do
  grep -qx "$section" "$work/page.txt" || fail "the rendered page has no section $section"
done
for key in Up Tab Ctrl-R Ctrl-D; do
  grep -q "^ *$key\b" "$work/page.txt" || fail "the section INTERACTIVE USE does not list the key $key"
done

# The example blocks of a section, in order, each line as a person would copy
# it: a block follows a paragraph that ends in ":" and holds statements only
# (the prompt before a statement of a terminal session left out). Each block
# goes to the file PREFIX.N.in, counting from 1.
extract_blocks() {
  local section=$1 prefix=$2
  sed -n "/^$section\$/,/^[A-Z][A-Z ]*\$/p" "$work/page.txt" | awk -v prefix="$prefix" '
    function flush() {
      if (n > 0 && statements == n) {
        blocks++
        for (i = 1; i <= n; i++) print line[i] > (prefix "." blocks ".in")
      }
      n = 0; statements = 0
    }
    /^$/ { flush(); if (opened) { armed = 1; opened = 0 } else armed = 0; next }
    armed && /^       [^ ]/ {
      text = substr($0, 8); sub(/^Enter DBMS Commands: /, "", text)
      line[++n] = text; if (text ~ / ;$/) statements++; next
    }
    { flush(); armed = 0; opened = ($0 ~ /:$/) }
    END { flush() }'
}
extract_blocks STATEMENTS "$work/statements"
extract_blocks EXAMPLES "$work/examples"
for ((block = 1; ; block++)); do
  [[ -f $work/statements.$block.in ]] || break
  cat "$work/statements.$block.in"
done >"$work/statements.in"

for keyword in CREATE INSERT SHOW UPDATE DELETE SAVE OPEN CLOSE EXIT; do
  grep -q "^$keyword " "$work/statements.in" || fail "STATEMENTS shows no example of $keyword"
done
grep -q '^[^ ]* <- [^ ]* [-+*] [^ ]* ;$' "$work/statements.in" || fail "STATEMENTS shows no example of a query"
[[ -f $work/examples.1.in && -f $work/examples.2.in ]] || fail "EXAMPLES shows no script and terminal session"

# Runs the statements of NAME.in in the directory DIR: the run must read every
# line, end with status 0 and answer no statement with an error message.
run_examples() {
  local name=$1 dir=$2
  mkdir -p "$dir"
  (cd "$dir" && "$program" <"$work/$name.in" >"$work/$name.out" 2>&1)
  local status=$? lines prompts
  local shown
  shown=$(printf '\n'; sed 's/^/    /' "$work/$name.in")
  [[ $status == 0 ]] || fail "the examples ended with status $status; they were:$shown"
  lines=$(wc -l <"$work/$name.in")
  prompts=$(grep -o 'Enter DBMS Commands: ' "$work/$name.out" | wc -l)
  ((prompts >= lines)) || fail "the run stopped before the last example; they were:$shown"
  if grep -nE 'Syntax error|Not a valid|ERROR!|FAILURE|Failure|Incorrect|Too many' "$work/$name.out"; then
    fail "an example is answered with an error (above); the examples were:$shown"
  fi
}
run_examples statements "$work/statements.run"
# The script of EXAMPLES saves the statements that built its relations; the
# terminal session after it opens them in the same directory.
run_examples examples.1 "$work/kitchen"
head -n 3 "$work/examples.1.in" | cmp -s - "$work/kitchen/kitchen.txt" ||
  fail "the script of EXAMPLES does not save its first three statements to kitchen.txt"
run_examples examples.2 "$work/kitchen"
grep -q '^Both$' "$work/examples.2.out" || fail "the session of EXAMPLES does not show Both"
echo "the manual page renders without warnings and its examples run"
