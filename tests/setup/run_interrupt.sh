#!/usr/bin/env bash
# make run at a real terminal (tmux): a Ctrl-C typed at the program's prompt
# reaches the program alone, which discards the line; make reports no
# interrupt, and the shell goes on with the command after make run.
# Usage: run_interrupt.sh SOURCE_DIR BUILD_DIR. Exits 77 without tmux.
source "$(dirname "$0")/lib.sh"
source=$1
build=$2
command -v tmux >/dev/null 2>&1 || { echo "SKIPPED: tmux is not installed"; exit 77; }

socket=$work/tmux.socket
run_tmux() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }
trap 'run_tmux kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
printf 'set -g remain-on-exit on\n' >"$work/tmux.conf"
printf -v command 'cd %q && LC_ALL=C make -s run BUILD=%q JOBS=2 2>&1; echo "after make run: $?"' "$source" "$build"
run_tmux new-session -d -s run -x 200 -y 50 "$command" || fail "tmux could not start a session"
screen() { run_tmux capture-pane -p -J -S - -E - -t run; }
wait_for() {
  local deadline=$((SECONDS + 120))
  while ((SECONDS < deadline)); do
    screen | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen did not show: $1"$'\n'"$(screen | tail -20)"
}
wait_for 'Enter DBMS Commands:'
run_tmux send-keys -t run 'SHOW Fo'
run_tmux send-keys -t run C-c
sleep 0.3
run_tmux send-keys -t run C-c
sleep 0.3
run_tmux send-keys -t run C-d
wait_for 'after make run: 0'
if screen | grep -q 'Interrupt\|\*\*\*'; then
  fail "make reported the Ctrl-C typed at the program's prompt: $(screen | tail -10)"
fi
[[ $(screen | grep -c '^Enter DBMS Commands:') -ge 3 ]] || fail "Ctrl-C did not bring fresh prompts: $(screen | tail -10)"
echo "a Ctrl-C at the prompt under make run reached the program alone, and make ended as the program did"
