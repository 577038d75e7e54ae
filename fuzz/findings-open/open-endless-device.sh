#!/usr/bin/env bash
# OPEN of a file that never ends a line (a link to /dev/full or /dev/zero):
# the replay reads one line until memory runs out, says
# "dbms: not enough memory to hold a line of the input; it was skipped",
# then skips that line without end. Run here under a 1 GB address-space
# limit and a 20 s time-out; it ends by the time-out (status 124).
#   bash fuzz/findings-open/open-endless-device.sh build/dbms
set -uo pipefail
dbms=$(realpath "$1")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
ln -s /dev/full full.txt
(
  ulimit -v 1000000
  printf 'OPEN full ;\nSHOW Food ;\n' | timeout 20 "$dbms" >/dev/null 2>err.txt
  echo "status $?"
)
cat err.txt
