# Helpers of the tests of dbms-file, sourced by each: a scratch directory
# removed at exit, in which the test runs, and fail, which ends the test at
# the first failed check.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "FAILED: $*"
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}
