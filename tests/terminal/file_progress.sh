#!/usr/bin/env bash
# dbms-file import at a real terminal, in tmux: an import that runs past a
# second shows one line on standard error with its stage, the bytes done of
# the input's size, the rows so far, the rate and the time left, and erases
# it when it ends; --quiet draws none, and neither does an import whose
# standard error is not a terminal. To make it outlast the second on any
# machine, the test holds the program still (SIGSTOP) most of the time.
# check shows the lines replayed of the script, and erases that line too;
# so do show into a file (not while its standard output is the terminal) and
# compare, which names the side it replays.
# Usage: file_progress.sh DBMS-FILE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh" "$1" OFF
# A build of dbms alone (make test-noedit) has no dbms-file to drive.
[[ -x $program ]] || skip "$program was not built"

# A sanitized build runs several times slower, so a quarter of the data
# still outlasts the second while the test, held still most of the time,
# takes a quarter as long.
scale=1
[[ ${DBMS_TEST_SANITIZED:-0} == 1 ]] && scale=4
rows=$((1200000 / scale)) script_lines=$((2000000 / scale))

# About 30 MB of CSV (a quarter of it when sanitized).
awk -v rows="$rows" 'BEGIN { print "id,name,city"; for (i = 0; i < rows; i++) printf "%d,name%d,city_of_%d\n", i, i, i % 977 }' \
  >"$work/big.csv"

# Runs dbms-file with the arguments in the pane (a shell keeps the pane
# open), with standard error to $work/stderr after the argument "stderr",
# standard output to $work/out after the argument "stdout";
# its process id goes to $work/pid, its status to $work/status. It starts
# held still, for throttle to let go: a run that had a head start could end
# within the second on a fast enough machine.
start_import() {
  local command redirect=
  if [[ $1 == stderr ]]; then
    redirect=" 2>$work/stderr"
    shift
  elif [[ $1 == stdout ]]; then
    redirect=" >$work/out"
    shift
  fi
  run_tmux kill-server >/dev/null 2>&1
  rm -f "$work/pid" "$work/status" "$work"/big*.txt
  printf -v command 'cd %q && LC_ALL=C sh -c %q; echo $? >%q; sleep 600' "$work" \
    "echo \$\$ >$work/pid; kill -STOP \$\$; exec $(printf '%q ' "$program" "$@")$redirect" "$work/status"
  run_tmux new-session -d -s dbms -x 120 -y 20 "$command" || fail "tmux could not start a session"
  local deadline=$((SECONDS + patience))
  while [[ ! -s $work/pid ]] && ((SECONDS < deadline)); do sleep 0.02; done
}
# Slows dbms-file down, holding it still most of the time, until it ends.
throttle() {
  local pid
  pid=$(<"$work/pid")
  while [[ ! -s $work/status ]] && kill -STOP "$pid" 2>/dev/null; do
    sleep 0.2
    kill -CONT "$pid" 2>/dev/null
    sleep 0.005
  done
}
lines_left() { screen_text | grep -c 'dbms-file: import:'; }
shape='^dbms-file: import: (reading|checking|writing) [0-9.]+ of [0-9.]+ MB \([0-9]+%\)(, [0-9]+ rows)?, [0-9.]+ MB/s, about [0-9]+ s left$'

start_import import big.csv big
throttle &
# Every line seen is whole; the stages follow each other.
seen=
while [[ ! -s $work/status ]]; do
  line=$(screen_text | grep -F 'dbms-file: import:')
  if [[ -n $line ]]; then
    [[ $line =~ $shape ]] || fail "the progress line of the import was: $line"
    seen+=" ${line#dbms-file: import: }"
  fi
  sleep 0.05
done
wait
[[ -n $seen ]] || fail "no progress line was seen"
[[ $(wait_for_status) == 0 ]] || fail "the import failed"
(($(lines_left) == 0)) || fail "the progress line stayed after the import"
[[ $(grep -c '^INSERT' "$work/big.txt") == "$rows" ]] || fail "the import did not write every row"

start_import import --quiet big.csv big
throttle &
while [[ ! -s $work/status ]]; do
  (($(lines_left) == 0)) || fail "import --quiet drew the progress line"
  sleep 0.05
done
wait
[[ $(wait_for_status) == 0 ]] || fail "the quiet import failed"

start_import stderr import big.csv big
throttle &
wait
[[ $(wait_for_status) == 0 ]] || fail "the import with standard error in a file failed"
[[ ! -s $work/stderr ]] || fail "the import wrote to standard error in a file: $(head -c 200 "$work/stderr")"
# check of a long script: two million lines (a quarter when sanitized), since a plain INSERT replays fast.
{
  echo 'CREATE TABLE T ( t INTEGER ) ;'
  awk -v lines="$script_lines" 'BEGIN { for (i = 0; i < lines; i++) printf "INSERT INTO T VALUES FROM ( %d ) ;\n", i }'
} >"$work/script.txt"
start_import check script.txt
throttle &
seen=
while [[ ! -s $work/status ]]; do
  line=$(screen_text | grep -F 'dbms-file: check:')
  if [[ -n $line ]]; then
    [[ $line =~ ^dbms-file:\ check:\ script\.txt:\ [0-9]+\ lines\ replayed,\ [0-9.]+\ of\ [0-9.]+\ MB\ \([0-9]+%\)$ ]] ||
      fail "the progress line of check was: $line"
    seen=yes
  fi
  sleep 0.05
done
wait
[[ -n $seen ]] || fail "check showed no progress line"
[[ $(wait_for_status) == 0 ]] || fail "the check found a problem"
(($(screen_text | grep -c 'dbms-file: check:') == 0)) || fail "the progress line stayed after the check"

# Watches the pane until dbms-file ends: each line that begins with prefix
# must match shape, and one must be seen, and none be left at the end.
watch_line() {
  local prefix=$1 shape=$2 what=$3 line seen=
  while [[ ! -s $work/status ]]; do
    line=$(screen_text | grep -F "$prefix")
    if [[ -n $line ]]; then
      [[ $line =~ $shape ]] || fail "the progress line of $what was: $line"
      seen=yes
    fi
    sleep 0.05
  done
  wait
  [[ -n $seen ]] || fail "$what showed no progress line"
  (($(screen_text | grep -cF "$prefix") == 0)) || fail "the progress line stayed after $what"
}
replayed='[0-9]+ lines? replayed, [0-9.]+ of [0-9.]+ MB \([0-9]+%\)$'

# show of a database file into a file: the OPEN's lines and bytes. An OPEN
# replays fast, so the file opens four times the script's lines; show writes S only.
tail -n +2 "$work/script.txt" >"$work/rows.txt"
{
  echo 'CREATE TABLE T ( t INTEGER ) ;'
  for _ in 1 2 3 4; do echo 'OPEN rows ;'; done
  echo 'CREATE TABLE S ( s INTEGER ) ;'
} >"$work/many.txt"
start_import stdout show --format csv many S
throttle &
watch_line 'dbms-file: show:' "^dbms-file: show: many\.txt: $replayed" "show into a file"
[[ $(wait_for_status) == 0 ]] || fail "show into a file failed"
[[ $(tr -d "\r" <"$work/out") == s ]] || fail "show into a file wrote: $(head -c 200 "$work/out")"

start_import stdout show --quiet --format csv many S
throttle &
while [[ ! -s $work/status ]]; do
  (($(screen_text | grep -c 'dbms-file: show:') == 0)) || fail "show --quiet drew the progress line"
  sleep 0.05
done
wait
[[ $(wait_for_status) == 0 ]] || fail "the quiet show failed"

# compare: each side in turn.
start_import compare script.txt script.txt
throttle &
watch_line 'dbms-file: compare:' "^dbms-file: compare: (EXPECTED|ACTUAL) script\.txt: $replayed" "compare"
[[ $(wait_for_status) == 0 ]] || fail "compare found the file unlike itself"

echo "the import, check, show into a file and compare showed their progress at the terminal and erased it; --quiet and a file showed none"
