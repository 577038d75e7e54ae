# Helpers of the tests of dbms-file, sourced by each: a scratch directory
# removed at exit, in which the test runs, and fail, which ends the test at
# the first failed check. Each test goes into the scratch directory once it
# has made its arguments absolute.
set -u
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAILED: $*"
  exit 1
}

skip() {
  echo "SKIPPED: $*"
  exit 77
}
