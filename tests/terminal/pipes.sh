#!/usr/bin/env bash
# Every transcript again, with its script through a pipe and its standard
# output into a pipe: off the terminal the program writes the same bytes and
# ends with the same status as with redirected files, and standard error
# carries no hint, warning or other line meant for a person at a terminal.
# Usage: pipes.sh PROGRAM TRANSCRIPT_DIRECTORY
set -u
program=$(realpath "$1")
directory=$(realpath "$2")
failed=0
count=0
for script in "$directory"/*.in; do
  count=$((count + 1))
  if ! report=$(bash "$(dirname "$0")/../run_transcript.sh" --pipe "$program" "$script" 2>&1); then
    echo "FAILED through pipes: ${script##*/}"
    printf "%s\n" "$report" | head -40
    failed=1
  fi
done
((failed == 0)) && echo "all $count transcripts gave the same output through pipes"
exit $failed
