#!/usr/bin/env bash
# Checks the Debian package that make deb built in BUILD_DIR: its name
# dbms_<version>_<arch>.deb, its control fields, its files (the program, the
# compressed manual page and changelog, the copyright file and nothing
# else), the program's hardening (read-only relocations bound at start-up,
# fortified functions), the
# dependencies found for the program's shared libraries, and that the
# program it holds runs. With --install it also installs the package with
# dpkg -i, runs it and removes it with dpkg -r, checking that nothing of it
# is left (as root, on a machine where dbms is not installed).
# Usage: deb.sh SOURCE_DIR BUILD_DIR [--install]
source "$(dirname "$0")/lib.sh"
source=$1
build=$2
install=${3:-}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
arch=$(dpkg --print-architecture)
deb=$build/dbms_${version}_$arch.deb
[[ -n $version && -f $deb ]] || fail "no package $deb"

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == dbms ]] || fail "package name $(field Package)"
[[ $(field Version) == "$version" ]] || fail "version $(field Version), expected $version"
[[ $(field Architecture) == "$arch" ]] || fail "architecture $(field Architecture), expected $arch"
depends=$(field Depends)
for library in libc6 libstdc++6; do
  [[ $depends == *"$library "* ]] || fail "Depends lacks $library: $depends"
done
if grep -q '^EDITLINE_LIBRARY:FILEPATH=/' "$build/CMakeCache.txt"; then
  [[ $depends == *"libedit2 "* ]] || fail "Depends lacks libedit2: $depends"
fi

files=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort)
expected=$(printf '%s\n' ./usr/bin/dbms ./usr/bin/dbms-file ./usr/share/doc/dbms/changelog.gz \
  ./usr/share/doc/dbms/copyright ./usr/share/man/man1/dbms-file.1.gz ./usr/share/man/man1/dbms.1.gz | sort)
[[ $files == "$expected" ]] || fail "the package holds $files"$'\n'"expected $expected"
dpkg-deb -x "$deb" "$work/root"
gzip -dc "$work/root/usr/share/man/man1/dbms.1.gz" | cmp -s - "$source/man/dbms.1" ||
  fail "the package's manual page is not man/dbms.1"
gzip -dc "$work/root/usr/share/man/man1/dbms-file.1.gz" | cmp -s - "$source/man/dbms-file.1" ||
  fail "the package's manual page of dbms-file is not man/dbms-file.1"
"$work/root/usr/bin/dbms-file" --version | grep -qx "dbms-file $version" || fail "the packaged dbms-file does not run"
cmp -s "$work/root/usr/share/doc/dbms/copyright" "$source/packaging/copyright" ||
  fail "the package's copyright file is not packaging/copyright"
gzip -dc "$work/root/usr/share/doc/dbms/changelog.gz" | cmp -s - "$source/packaging/changelog" ||
  fail "the package's changelog is not packaging/changelog"
[[ $(dpkg-parsechangelog -l "$source/packaging/changelog" -S Version) == "$version" ]] ||
  fail "packaging/changelog does not describe version $version"
if command -v readelf >/dev/null; then
  readelf -d "$work/root/usr/bin/dbms" | grep -q 'BIND_NOW' || fail "the packaged program is not linked with -z now"
  readelf -lW "$work/root/usr/bin/dbms" | grep -q 'GNU_RELRO' || fail "the packaged program has no read-only relocations"
  readelf --dyn-syms -W "$work/root/usr/bin/dbms" | grep -q '__[a-z_]*_chk' ||
    fail "the packaged program calls no fortified function"
fi
[[ $(printf 'SHOW Food ;\nEXIT ;\n' | "$work/root/usr/bin/dbms" | grep -c 'Turkey Sandwich') == 3 ]] ||
  fail "the packaged program does not run"

if [[ $install == --install ]]; then
  dpkg -s dbms >/dev/null 2>&1 && fail "dbms is installed already; not touching it"
  dpkg -i "$deb" >"$work/dpkg.log" 2>&1 || fail "dpkg -i failed: $(cat "$work/dpkg.log")"
  printf 'EXIT ;\n' | /usr/bin/dbms >/dev/null || { dpkg -r dbms; fail "the installed program does not run"; }
  installed=$(dpkg -L dbms)
  dpkg -r dbms >"$work/dpkg.log" 2>&1 || fail "dpkg -r failed: $(cat "$work/dpkg.log")"
  dpkg -s dbms >/dev/null 2>&1 && fail "dbms is still known to dpkg after dpkg -r"
  for path in $installed; do
    [[ -f $path ]] && fail "$path is left after dpkg -r"
  done
  [[ -e /usr/share/doc/dbms ]] && fail "/usr/share/doc/dbms is left after dpkg -r"
  echo "dpkg -i installed the package and dpkg -r removed it whole"
fi
echo "$deb holds the programs, their manual pages, the changelog and the copyright file, hardened; Depends: $depends"
