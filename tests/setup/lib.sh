# Helpers for the set-up tests, sourced by each of them: a scratch directory
# removed at exit, no jobserver of a make that runs the tests, and fail, which
# ends the test at the first failed check.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset MAKEFLAGS MAKELEVEL MFLAGS

fail() {
  echo "FAILED: $*"
  exit 1
}
