# Helpers for the scripts that drive the program at a real terminal in tmux.
# A script sources this file with the program and the EDITLINE setting of
# its build as $1 and $2, calls start_program, types, and reads the screen.
# Every wait polls the screen and gives up, failing, after $patience seconds.
# The scripts run against both builds: with editline (EDITLINE ON) and with
# the terminal's own line discipline (OFF), where a held line is not typed
# back after the prompt but runs on Enter on the empty line.
set -u
program=$(realpath "$1")
editline=$2

skip() {
  echo "SKIPPED: $*"
  exit 77
}
# needs_editline WHAT: skips a test of the line editor's own keys in the build without it.
needs_editline() { [[ $editline == ON ]] || skip "the program was built without editline, so it has no $*"; }
# The text a held line shows after the next prompt: the line itself with the
# line editor, nothing without it.
held() { [[ $editline == ON ]] && printf '%s' "$1"; }
command -v tmux >/dev/null 2>&1 || skip "tmux is not installed (Debian package tmux)"

patience=10
[[ ${DBMS_TEST_SANITIZED:-0} == 1 ]] && patience=30

work=$(mktemp -d)
socket=$work/tmux.socket
run_tmux() { tmux -S "$socket" -f "$work/tmux.conf" "$@"; }
cleanup() {
  run_tmux kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# The pane stays after the program ends so that its last screen can be read.
cat >"$work/tmux.conf" <<'CONF'
set -g remain-on-exit on
set -g history-limit 50000
CONF

prompt='Enter DBMS Commands:'

# Every line of the pane, history included, without trailing blanks and
# without the empty lines below the last one written.
screen_text() {
  run_tmux capture-pane -p -J -S - -E - -t dbms |
    sed 's/[[:space:]]*$//' |
    awk '{ line[NR] = $0; if ($0 != "") last = NR } END { for (i = 1; i <= last; i++) print line[i] }'
}

fail() {
  echo "FAILED: $*"
  echo "--- the last lines of the screen:"
  screen_text | tail -n 30
  exit 1
}

# Starts the program in the scratch directory, in the C locale; with the
# argument "stderr", its standard error goes to $work/stderr instead of the
# screen; further arguments are given to the program. Ctrl-C reaches the whole process group, so the shell around the
# program traps it (and the program, once exec'd, starts with the default
# action). The program's process id goes to $work/pid, its exit status to
# $work/status. A program that runs already is ended first.
start_program() {
  local command redirect= arguments=
  if [[ ${1:-} == stderr ]]; then
    redirect=" 2>$work/stderr"
    shift
  fi
  (($#)) && arguments=" $(printf '%q ' "$@")"
  run_tmux kill-server >/dev/null 2>&1
  rm -f "$work/pid" "$work/status" "$work/stderr"
  printf -v command 'trap : INT; cd %q && LC_ALL=C sh -c %q; echo $? >%q' "$work" \
    "echo \$\$ >$work/pid; exec $(printf %q "$program")$arguments$redirect" "$work/status"
  run_tmux new-session -d -s dbms -x 200 -y 50 "$command" || fail "tmux could not start a session"
  wait_for_prompts 1
}

# Types a line and Enter, and waits for the prompt number `count` (with the
# text `kept` typed after it when the editor keeps a line).
enter_line() {
  type_text "$1"
  press Enter
  wait_for_prompts "$2" "${3:-}"
}

prompts_seen() { screen_text | grep -c "^$prompt"; }

# Waits until the screen shows `count` prompt lines and the last of them
# waits for input with text (by default none) typed after it.
wait_for_prompts() {
  local count=$1 typed=${2:-}
  local deadline=$((SECONDS + patience))
  while ((SECONDS < deadline)); do
    if [[ $(prompts_seen) == "$count" && $(screen_text | tail -n 1) == "$prompt${typed:+ $typed}" ]]; then
      return 0
    fi
    sleep 0.05
  done
  fail "no prompt number $count waiting for input within $patience seconds"
}

# Waits until a line of the screen contains text.
wait_for_text() {
  local deadline=$((SECONDS + patience))
  while ((SECONDS < deadline)); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen did not show within $patience seconds: $1"
}

# Types text exactly, byte by byte (send-keys would take a final ";" as its
# own command separator).
type_text() { run_tmux send-keys -t dbms -H $(printf '%s' "$1" | od -An -v -tx1); }
press() { run_tmux send-keys -t dbms "$@"; }

# Waits until the program runs on a processor (a statement at work, not
# waiting for a key), seen twice 50 ms apart so that it is not the editor
# taking the Enter key: true when it does within $patience seconds.
wait_until_busy() {
  local pid deadline=$((SECONDS + patience))
  pid=$(<"$work/pid")
  # Any of its threads: a statement may share its work among several.
  running() { awk '{ print $3 }' "/proc/$pid"/task/*/stat 2>/dev/null | grep -qx R; }
  while ((SECONDS < deadline)); do
    if running; then
      sleep 0.05
      running && return 0
    fi
    sleep 0.01
  done
  return 1
}

# Waits until the program waits in the kernel elsewhere than where it waits
# for a line (the open of a FIFO, say), as /proc/PID/wchan tells: true when
# it does within $patience seconds. Call at_prompt_wait at the prompt first.
at_prompt_wait() {
  local pid deadline=$((SECONDS + patience))
  pid=$(<"$work/pid")
  while ((SECONDS < deadline)); do
    idle_wchan=$(<"/proc/$pid/wchan")
    [[ $idle_wchan != 0 && $(awk '{ print $3 }' "/proc/$pid/stat") == S ]] && return 0
    sleep 0.02
  done
  fail "the program was not seen waiting for a line at the prompt"
}
wait_until_blocked() {
  local pid deadline=$((SECONDS + patience)) wchan
  pid=$(<"$work/pid")
  while ((SECONDS < deadline)); do
    wchan=$(<"/proc/$pid/wchan")
    [[ $wchan != "$idle_wchan" && $wchan != 0 && $(awk '{ print $3 }' "/proc/$pid/stat") == S ]] && return 0
    sleep 0.02
  done
  return 1
}

# Waits for the program to end; prints its exit status.
wait_for_status() {
  local deadline=$((SECONDS + patience))
  while [[ ! -s $work/status ]] && ((SECONDS < deadline)); do sleep 0.05; done
  [[ -s $work/status ]] || fail "the program did not end within $patience seconds"
  cat "$work/status"
}

# Clears the screen and its history (Ctrl-L, for editline; without it, the
# pane is cleared and an empty line brings a fresh prompt) after a statement
# that wrote more than the history holds, so that prompts can be counted
# again: afterwards the screen shows one prompt.
reset_screen() {
  if [[ $editline == ON ]]; then
    press C-l
  else
    run_tmux send-keys -R -t dbms
    run_tmux clear-history -t dbms
    press Enter
  fi
  local deadline=$((SECONDS + patience))
  while ((SECONDS < deadline)); do
    # A cleared screen goes to the history first.
    run_tmux clear-history -t dbms
    # Without editline the cursor stays on its row: empty lines lead.
    [[ $(screen_text | sed '/./,$!d') == "$prompt" ]] && return 0
    sleep 0.05
  done
  fail "the screen was not cleared within $patience seconds"
}

# Ends the session with Ctrl-D: once when nothing is unsaved, twice when
# there is unsaved work (the first only asks); prints the exit status.
end_with_ctrl_d() {
  press C-d
  if [[ ${1:-} == unsaved ]]; then
    wait_for_text 'EXIT ; or Ctrl-D again ends the session'
    [[ -s $work/status ]] && fail "the first Ctrl-D ended the session with unsaved work"
    press C-d
  fi
  wait_for_status
}

# The lines of the screen that contain text, counted.
count_text() { screen_text | grep -cF -- "$1"; }

# Writes the relations of a long product: A of 6000 rows and B of 4000 rows
# of 4 attributes, whose product has 24 million tuples.
product_operands() {
  echo 'CREATE TABLE A ( a INTEGER ) ;'
  for ((i = 0; i < 6000; i++)); do echo "INSERT INTO A VALUES FROM ( $i ) ;"; done
  echo 'CREATE TABLE B ( b INTEGER , c INTEGER , d INTEGER , e INTEGER ) ;'
  for ((i = 0; i < 4000; i++)); do echo "INSERT INTO B VALUES FROM ( $i $i $i $i ) ;"; done
}
