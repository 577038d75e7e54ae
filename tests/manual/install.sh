#!/usr/bin/env bash
# Installs a build into a staging directory, as `make install` does with
# DESTDIR and PREFIX, and checks the program and its manual page there.
# Usage: install.sh CMAKE BUILD_DIR PAGE
set -u
cmake=$1
build=$2
page=$3
stage=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$stage" "$log"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

DESTDIR=$stage "$cmake" --install "$build" --prefix /opt/dbms-test >"$log" 2>&1 ||
  fail "cmake --install failed: $(cat "$log")"
root=$stage/opt/dbms-test
[[ -x $root/bin/dbms ]] || fail "no executable bin/dbms under the prefix"
cmp -s "$page" "$root/share/man/man1/dbms.1" || fail "share/man/man1/dbms.1 is not the manual page"
unexpected=$(cd "$stage" && find . -type f | grep -v -x -e ./opt/dbms-test/bin/dbms -e ./opt/dbms-test/share/man/man1/dbms.1)
[[ -z $unexpected ]] || fail "files installed besides the program and its page: $unexpected"
printf 'EXIT ;\n' | "$root/bin/dbms" >/dev/null || fail "the installed program does not run"
echo "installed bin/dbms and share/man/man1/dbms.1 under DESTDIR and the prefix"
