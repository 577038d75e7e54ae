#!/usr/bin/env bash
# No message or hint that nothing writes: every identifier of the message
# catalogue (store/io/Messages.h) is named by a source outside it, and every
# problem of the hints (parser/detail/Hints.h) is named outside the row of its hint
# in parser/detail/Hints.cpp, by the statement that reports it. A text left in a
# table after its writer has gone is found here.
# Usage: messages_used.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
source=$1
cd "$source" || fail "no source directory $source"

# The enumerators of enum class NAME in FILE, one a line.
enumerators() {
  sed -n "/^enum class $2 {/,/^};/p" "$1" | sed -n 's/^ *\([A-Z][A-Za-z0-9]*\),.*/\1/p'
}

mapfile -t sources < <(find store parser app -name '*.cpp' -o -name '*.h' | sort)
mapfile -t writers < <(printf '%s\n' "${sources[@]}" | grep -v '^store/io/Messages.h$')
messages=$(enumerators store/io/Messages.h Message)
problems=$(enumerators parser/detail/Hints.h Problem)
[[ $(wc -l <<<"$messages") -ge 20 && $(wc -l <<<"$problems") -ge 20 ]] ||
  fail "the enumerations were not found in store/io/Messages.h and parser/detail/Hints.h"

unused=()
for id in $messages; do
  grep -qw "Message::$id" "${writers[@]}" || unused+=("Message::$id")
done
for id in $problems; do
  uses=$(cat "${sources[@]}" | grep -ow "Problem::$id" | wc -l)
  ((uses >= 2)) || unused+=("Problem::$id")
done
((${#unused[@]} == 0)) || fail "named only in their own table: ${unused[*]}"
echo "every message of the catalogue and every problem of the hints is written somewhere"
