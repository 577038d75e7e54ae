#!/usr/bin/env bash
# Installs a build through `make install` into staging directories, as the
# README says: under the default prefix and under PREFIX=/usr, each staged
# under DESTDIR, and checks that the programs dbms and dbms-file and their
# manual pages, and nothing else, are there and that the installed programs
# run; then that make uninstall, given the same settings, removes them and
# leaves the rest.
# Usage: install.sh SOURCE_DIR BUILD_DIR
source "$(dirname "$0")/lib.sh"
source=$1
build=$2
page=$source/man/dbms.1

# check NAME PREFIX MAKE_ARGUMENTS...
check() {
  local name=$1 prefix=$2
  shift 2
  local stage=$work/$name
  make -C "$source" install BUILD="$build" DESTDIR="$stage" "$@" >"$work/$name.log" 2>&1 ||
    fail "make install $* failed: $(cat "$work/$name.log")"
  local root=$stage$prefix
  [[ -x $root/bin/dbms ]] || fail "make install $*: no executable $prefix/bin/dbms"
  cmp -s "$page" "$root/share/man/man1/dbms.1" || fail "make install $*: $prefix/share/man/man1/dbms.1 is not the manual page"
  [[ -x $root/bin/dbms-file ]] || fail "make install $*: no executable $prefix/bin/dbms-file"
  cmp -s "$source/man/dbms-file.1" "$root/share/man/man1/dbms-file.1" ||
    fail "make install $*: $prefix/share/man/man1/dbms-file.1 is not the manual page of dbms-file"
  local unexpected
  unexpected=$(cd "$stage" && find . -type f | grep -v -x -e ".$prefix/bin/dbms" -e ".$prefix/share/man/man1/dbms.1" \
    -e ".$prefix/bin/dbms-file" -e ".$prefix/share/man/man1/dbms-file.1")
  [[ -z $unexpected ]] || fail "make install $*: files installed besides the program and its page: $unexpected"
  printf 'EXIT ;\n' | "$root/bin/dbms" >/dev/null || fail "make install $*: the installed program does not run"
  "$root/bin/dbms-file" --version >/dev/null || fail "make install $*: the installed dbms-file does not run"

  # Something else installed beside it stays; the directory of the pages
  # goes with them when they were all it held, and stays when it holds more.
  touch "$root/bin/other"
  local others=".$prefix/bin/other"
  if [[ $name == usr ]]; then
    touch "$root/share/man/man1/other.1"
    others+=$'\n'".$prefix/share/man/man1/other.1"
  fi
  make -C "$source" uninstall BUILD="$build" DESTDIR="$stage" "$@" >"$work/$name.log" 2>&1 ||
    fail "make uninstall $* failed: $(cat "$work/$name.log")"
  local left
  left=$(cd "$stage" && find . -type f | sort)
  [[ $left == "$others" ]] || fail "make uninstall $* left: $left"
  if [[ $name != usr && -d $root/share/man/man1 ]]; then fail "make uninstall $* left the empty share/man/man1"; fi
}

check default /usr/local
check usr /usr PREFIX=/usr
echo "make install put bin/dbms, bin/dbms-file and their pages under DESTDIR and the prefix (/usr/local, /usr), and make uninstall removed them"
