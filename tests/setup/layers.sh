#!/usr/bin/env bash
# The layers of the source tree hold: no include runs back up. store/io
# includes nothing above it but the base of the exceptions, store/Exception.h;
# store/ nothing of parser/ or app/; parser/ nothing of app/; and the dbms
# program's app/ nothing of dbms-file's app/file/. An include that crosses
# is named with its file and line.
# Usage: layers.sh SOURCE_DIR
source "$(dirname "$0")/lib.sh"
source=$1
cd "$source" || fail "no source directory $source"

# crossing FILES... PATTERN: the project includes of FILES that match PATTERN, as file:line: text.
crossing() {
  local pattern=${*: -1}
  local files=("${@:1:$#-1}")
  ((${#files[@]} > 0)) || return 0
  grep -Hn '^#include "' "${files[@]}" | grep -E "$pattern" || true
}

sources_in() { find "$@" \( -name '*.cpp' -o -name '*.h' \) -print | sort; }

mapfile -t io < <(sources_in store/io)
mapfile -t store < <(sources_in store -path store/io -prune -o)
mapfile -t parser < <(sources_in parser)
mapfile -t program < <(sources_in app -path app/file -prune -o)
((${#io[@]} >= 10 && ${#store[@]} >= 10 && ${#parser[@]} >= 10 && ${#program[@]} >= 5)) ||
  fail "the sources were not found under store/io, store, parser and app"

found=$(
  crossing "${io[@]}" '#include "(parser|app)/|#include "store/(detail/|[A-Za-z]+\.h")' |
    grep -v '#include "store/Exception.h"'
  crossing "${store[@]}" '#include "(parser|app)/'
  crossing "${parser[@]}" '#include "app/'
  crossing "${program[@]}" '#include "app/file/'
)
[[ -z $found ]] || fail "includes that run back up a layer:"$'\n'"$found"
echo "no include runs back up a layer"
