#!/usr/bin/env bash
# Installs the Debian packages that a step needs when they are missing:
#   install-deps.sh build   what building the program needs
#   install-deps.sh test    ... and what the tests need
#   install-deps.sh deb     ... and what make deb needs
#   install-deps.sh arm64   ... and the cross build for arm64 (make test-arm64)
#   install-deps.sh ci      ... and what CI adds (fuzzing, benchmark smoke run, arm64)
# As root it runs apt-get; otherwise it names what is missing and goes on.
# With --check first it only names what is missing, as root too (make run
# does so after the build, where the name is seen).
set -euo pipefail
check_only=0
if [[ ${1:-} == --check ]]; then
  check_only=1
  shift
fi

build=(cmake g++ make)
# Line editing at a terminal.
build+=(libedit-dev)
# GoogleTest; tmux for the terminal test; groff for the manual-page test;
# setfacl, setfattr and mkfs.ext2 for the tests of what SAVE keeps of a file
# and of SAVE on a small file system.
test=(libgtest-dev tmux groff-base acl attr e2fsprogs)
# dpkg-shlibdeps and file, with which CPack finds the packages of the shared
# libraries that the program uses.
deb=(dpkg-dev file)
# clang with its sanitizer and libFuzzer runtimes; the sqlite3 shell and GNU
# time for the benchmark's smoke run; clang-format and clang-tidy for the
# checks of the sources; lintian for Debian's checks of the package.
ci=(clang libclang-rt-14-dev sqlite3 time clang-format clang-tidy lintian)
# Debian's cross compiler for arm64 and qemu-user to run what it builds;
# GoogleTest is built for arm64 from the sources of libgtest-dev.
arm64=(g++-aarch64-linux-gnu qemu-user libgtest-dev file)

case ${1:-build} in
  build) wanted=("${build[@]}") ;;
  test) wanted=("${build[@]}" "${test[@]}") ;;
  deb) wanted=("${build[@]}" "${deb[@]}") ;;
  arm64) wanted=("${build[@]}" "${test[@]}" "${arm64[@]}") ;;
  ci) wanted=("${build[@]}" "${test[@]}" "${deb[@]}" "${ci[@]}" "${arm64[@]}") ;;
  *) echo "usage: $0 build|test|deb|arm64|ci" >&2; exit 2 ;;
esac

command -v dpkg >/dev/null 2>&1 || exit 0
missing=()
for package in "${wanted[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
((${#missing[@]})) || exit 0

if ((check_only)); then
  echo "missing Debian packages: ${missing[*]} (the program was built without what they give; install them as root)" >&2
elif [[ $(id -u) == 0 ]] && command -v apt-get >/dev/null 2>&1; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "missing Debian packages (install them as root): ${missing[*]}" >&2
fi
