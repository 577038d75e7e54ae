#!/usr/bin/env bash
# make test where the checkout lives in a directory that an unprivileged user
# cannot reach (under /root, or made by mktemp -d, mode 0700): the transcript
# that runs as that user, directly and through pipes, still passes, as the
# program and its scripts run from scratch space of their own. A copy of the
# test runner, the transcript and the program is put in such a directory.
# Usage: private_checkout.sh PROGRAM SOURCE_DIR
source "$(dirname "$0")/lib.sh"
program=$1
source=$2

private=$work/private
mkdir -p "$private/tests/transcripts"
chmod 700 "$work" "$private"
cp "$source/tests/run_transcript.sh" "$private/tests/"
cp -R "$source/tests/transcripts/startup.display" "$source/tests/transcripts/save_read_only".* "$private/tests/transcripts/"
cp "$program" "$private/dbms"
for mode in "" --pipe; do
  report=$(bash "$private/tests/run_transcript.sh" $mode "$private/dbms" "$private/tests/transcripts/save_read_only.in" 2>&1)
  status=$?
  ((status == 77)) && { echo "SKIPPED: $report"; exit 77; }
  ((status == 0)) || fail "save_read_only ${mode:-directly} failed in a directory of mode 0700: $report"
done
echo "the transcript that runs as an unprivileged user passed from a checkout in a directory of mode 0700"
