#!/usr/bin/env bash
# Runs one transcript test: feeds NAME.in to the program in a fresh working
# directory and compares, byte for byte, its standard output with NAME.out and
# its exit status with NAME.status (0 when that file is missing).
# Optional: NAME.files/ is copied into the working directory first; every file
# under NAME.expect/ must afterwards exist there with the same bytes; NAME.err
# holds text that standard error must contain; NAME.absent holds glob patterns,
# one a line, that must afterwards match nothing in the working directory.
set -u
program=$1
script=$2
base=${script%.in}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

[[ -d $base.files ]] && cp -R "$base.files/." "$work/"
expected_status=0
[[ -f $base.status ]] && expected_status=$(<"$base.status")

(cd "$work" && "$program" <"$script" >"$work/.stdout" 2>"$work/.stderr")
status=$?
failed=0
if ! cmp -s "$work/.stdout" "$base.out"; then
  echo "standard output differs from $base.out:"
  diff <(cat -A "$base.out") <(cat -A "$work/.stdout") | head -40
  failed=1
fi
if [[ $status != "$expected_status" ]]; then
  echo "exit status $status, expected $expected_status"
  failed=1
fi
if [[ -f $base.err ]] && ! grep -qF -f "$base.err" "$work/.stderr"; then
  echo "standard error lacks the text of $base.err; it was:"
  head -20 "$work/.stderr"
  failed=1
fi
if [[ -d $base.expect ]]; then
  while IFS= read -r -d '' file; do
    relative=${file#"$base.expect/"}
    if ! cmp -s "$file" "$work/$relative"; then
      echo "file $relative differs from $file"
      failed=1
    fi
  done < <(find "$base.expect" -type f -print0)
fi
if [[ -f $base.absent ]]; then
  while IFS= read -r pattern; do
    [[ -z $pattern ]] && continue
    if found=$(cd "$work" && compgen -G "$pattern"); then
      echo "files that must not exist are there:" $found
      failed=1
    fi
  done <"$base.absent"
fi
exit $failed
