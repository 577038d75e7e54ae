#!/usr/bin/env bash
# Runs a terminal test, and once more when it fails: these tests wait on a
# tmux screen, and a machine busy enough can starve the pane past their
# patience. A fault of the program fails both runs; the first run's output
# stays in the log above the second's.
#   again.sh SCRIPT ARGS...
bash "$@"
status=$?
((status == 0 || status == 77)) && exit "$status"
echo "--- failed with status $status; once more"
bash "$@"
