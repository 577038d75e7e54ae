#!/usr/bin/env bash
# show at a terminal (tmux, 40 columns by 12 lines): a table longer than the
# screen goes through $PAGER, a short one does not, and the default width
# of the box is the terminal's. Skipped without tmux.
# Usage: terminal_pager.sh DBMS_FILE DBMS
source "$(dirname "$0")/lib.sh"
file=$(realpath "$1")
cd "$work" || exit 1
command -v tmux >/dev/null || skip "no tmux (Debian package tmux)"
socket=$work/tmux.socket
trap 'tmux -S "$socket" kill-server 2>/dev/null; rm -rf "$work"' EXIT

{
  echo 'CREATE TABLE Long ( k INTEGER , v VARCHAR(60) ) ;'
  for k in $(seq 1 30); do echo "INSERT INTO Long VALUES FROM ( $k , \"$(printf 'v%.0s' {1..60})\" ) ;"; done
  echo 'CREATE TABLE Short ( k INTEGER ) ;'
  echo 'INSERT INTO Short VALUES FROM ( 1 ) ;'
} >db.txt

# at_terminal NAME ARGS...: runs dbms-file ARGS at the terminal with PAGER
# writing what it is given to NAME.paged, and waits for it to end.
at_terminal() {
  local name=$1
  shift
  tmux -S "$socket" new-session -d -x 40 -y 12 \
    "cd '$work' && PAGER='cat >$name.paged' '$file' $* >/dev/tty; echo \$? >$name.status; sleep 30"
  for _ in $(seq 100); do
    [[ -e $name.status ]] && break
    sleep 0.1
  done
  [[ $(cat "$name.status" 2>/dev/null) == 0 ]] || fail "dbms-file $* at a terminal: status $(cat "$name.status" 2>/dev/null)"
  tmux -S "$socket" capture-pane -p >"$name.screen"
  tmux -S "$socket" kill-server 2>/dev/null
}

at_terminal long show db Long
[[ -s long.paged ]] || fail "a table longer than the screen was not paged: $(cat long.screen)"
(($(LC_ALL=C.UTF-8 wc -L <long.paged) == 40)) || fail "the box is not 40 columns wide: $(cat long.paged)"
grep -q '…' long.paged || fail "no cell was cut at the terminal's width"
"$file" show db Long | grep -q 'vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv' ||
  fail "a piped run cut the cells"

at_terminal short show db Short
[[ ! -e short.paged ]] || fail "a table shorter than the screen was paged"
grep -q '│ 1 tuple\|1 tuple' short.screen || fail "the short table is not on the screen: $(cat short.screen)"
echo "show pages a table longer than the terminal and fits it to the terminal's width"
