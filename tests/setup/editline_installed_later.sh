#!/usr/bin/env bash
# make run on a machine where libedit-dev arrives after the first configure:
# a scratch build directory is configured, then its cache is made to say
# what a configure without libedit-dev leaves (editline not found); make run
# must configure again, find the library and link it. And a package that is
# missing is named after the build, where the person sees it (dpkg and
# apt-get are stand-ins here, which report libedit-dev missing and install
# nothing).
# Usage: editline_installed_later.sh SOURCE_DIR. Exits 77, skipped, where
# libedit-dev is not installed.
source "$(dirname "$0")/lib.sh"
source=$1

if ! dpkg -s libedit-dev >/dev/null 2>&1; then
  echo "SKIPPED: libedit-dev is not installed"
  exit 77
fi
build=$work/build
cmake -S "$source" -B "$build" >"$work/configure.log" 2>&1 || fail "the configure failed: $(cat "$work/configure.log")"
sed -i -e 's|^EDITLINE_LIBRARY:FILEPATH=.*|EDITLINE_LIBRARY:FILEPATH=EDITLINE_LIBRARY-NOTFOUND|' \
  -e 's|^EDITLINE_INCLUDE_DIR:PATH=.*|EDITLINE_INCLUDE_DIR:PATH=EDITLINE_INCLUDE_DIR-NOTFOUND|' "$build/CMakeCache.txt"

mkdir "$work/bin"
real_dpkg=$(command -v dpkg)
cat >"$work/bin/dpkg" <<STUB
#!/bin/sh
[ "\$1" = -s ] && [ "\$2" = libedit-dev ] && exit 1
exec $real_dpkg "\$@"
STUB
printf '#!/bin/sh\nexit 0\n' >"$work/bin/apt-get"
chmod +x "$work/bin/dpkg" "$work/bin/apt-get"

printf 'EXIT ;\n' | PATH=$work/bin:$PATH make -s -C "$source" run BUILD="$build" JOBS=2 >"$work/run.log" 2>&1 ||
  fail "make run failed: $(tail -20 "$work/run.log")"
grep -q '^EDITLINE_LIBRARY:FILEPATH=/' "$build/CMakeCache.txt" ||
  fail "make run did not find libedit installed since the first configure: $(tail -20 "$work/run.log")"
# The program loads editline when a session at a terminal begins, by its name.
grep -aq 'libedit\.so\.[0-9]' "$build/dbms" || fail "the program make run built does not use libedit"
built=$(grep -n 'Built target dbms$' "$work/run.log" | tail -n 1 | cut -d: -f1)
named=$(grep -n 'missing Debian packages: libedit-dev' "$work/run.log" | tail -n 1 | cut -d: -f1)
[[ -n $built && -n $named ]] && ((named > built)) ||
  fail "make run did not name the missing package after the build: $(cat "$work/run.log")"
echo "make run found libedit installed since the first configure, and named a missing package after the build"
