#!/usr/bin/env bash
# No line ends a session at a real terminal (tmux) by surprise, in either
# build: a line that would end it (neither a command nor a query, or an
# INSERT that would be rejected) is held with a warning on standard error
# that says why, whether or not work is unsaved, and runs when it is entered
# again; EXIT and Ctrl-D with unsaved work ask first, and end the session at
# once without; an OPEN stops before a line of its file that would end the
# session, and the lines before it keep their effects.
# Usage: guard.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

if [[ $editline == ON ]]; then
  rerun='Press Enter again to run it as it is, or edit it.'
else
  rerun='Press Enter on the empty line to run it as it is, or type it corrected.'
fi

start_program
enter_line 'CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;' 2
enter_line 'INSERT INTO Meals VALUES FROM ( 7 , "Soup" ) ;' 3

# A keyword in lower case: held, explained, and corrected into a statement that runs.
enter_line 'show Meals ;' 4 "$(held 'show Meals ;')"
wait_for_text "dbms: \"show\" is not a statement keyword (keywords are upper case: SHOW). Running this line ends the session with status 1, and 2 statements since the session began are lost. $rerun"
[[ $(count_text 'Not a valid command or query.') == 0 ]] || fail "the held line ran"
# The next prompt follows the warning at once, without an empty line between.
# line_after TEXT: the line of the screen after the one that holds TEXT.
line_after() { screen_text | grep -A1 -F -- "$1" | tail -n 1; }
[[ $(line_after 'dbms: "show" is not a statement keyword') == "$prompt$(held ' show Meals ;')" ]] ||
  fail "the prompt does not follow the warning at once"
if [[ $editline == ON ]]; then
  press Home
  press -N 4 Delete
  type_text 'SHOW'
  press Enter
else
  enter_line 'SHOW Meals ;' 5
fi
wait_for_prompts 5
wait_for_text 'Soup'

# An INSERT that would be rejected: held; entered again unchanged, it runs and ends the run.
enter_line 'INSERT INTO Meals VALUES FROM ( 8 ) ;' 6 "$(held 'INSERT INTO Meals VALUES FROM ( 8 ) ;')"
wait_for_text 'dbms: a value is missing: ")" stands where attribute dish (VARCHAR(20)) wants its value; Meals takes 2 values (id INTEGER, dish VARCHAR(20)). Running this line ends the session with status 1, and 2 statements since the session began are lost.'
[[ $(count_text 'Incorrect type matching') == 0 ]] || fail "the held INSERT ran"
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after the INSERT entered again, expected 1"
wait_for_text 'Incorrect type matching. Tried to insert integer.'
wait_for_text 'dbms: hint: a value is missing: ")" stands where attribute dish (VARCHAR(20)) wants its value'

# With nothing unsaved, the first line of a session is held all the same.
start_program
enter_line 'help ;' 2 "$(held 'help ;')"
wait_for_text "dbms: \"help\" is not a statement: man dbms describes the statements (INSERT, CREATE, DELETE, UPDATE, SHOW, EXIT, OPEN, SAVE, CLOSE), and EXIT ; ends the session. Running this line ends the session with status 1. $rerun"
# So is a typo right after a SAVE, and one after a SHOW.
if [[ $editline == ON ]]; then press C-u; fi
enter_line 'SAVE kitchen ;' 3
enter_line 'SHOW Food ;' 4
enter_line 'SELECT * FROM Food ;' 5 "$(held 'SELECT * FROM Food ;')"
wait_for_text 'dbms: "SELECT" is not a statement keyword'
[[ $(count_text 'Not a valid command or query.') == 0 ]] || fail "a held line ran"
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after SELECT entered again, expected 1"
wait_for_text 'Not a valid command or query.'

# EXIT with unsaved work asks first, and ends the session when entered again.
start_program
enter_line 'CREATE TABLE T ( a INTEGER ) ;' 2
enter_line 'EXIT ;' 3
wait_for_text 'dbms: 1 statement since the session began is not saved (SAVE name ; saves them); EXIT ; or Ctrl-D again ends the session'
[[ -s $work/status ]] && fail "EXIT with unsaved work ended the session at once"
[[ $(line_after 'is not saved (SAVE name ; saves them)') == "$prompt" ]] ||
  fail "the prompt does not follow the question at once"
type_text 'EXIT ;'
press Enter
status=$(wait_for_status)
[[ $status == 0 ]] || fail "exit status $status after EXIT entered again, expected 0"

# Once the work is saved, EXIT and Ctrl-D end the session at once.
start_program
enter_line 'CREATE TABLE T ( a INTEGER ) ;' 2
enter_line 'SAVE t ;' 3
type_text 'EXIT ;'
press Enter
status=$(wait_for_status)
[[ $status == 0 ]] || fail "exit status $status after EXIT with the work saved, expected 0"
[[ $(count_text 'not saved') == 0 ]] || fail "EXIT asked although the work was saved"
start_program
status=$(end_with_ctrl_d)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D with nothing unsaved, expected 0"

# An OPEN stops before a line of its file that would end the session, also
# in a file that it opens, and says which line of which file and why.
printf '%s\n' 'CREATE TABLE A ( a INTEGER ) ;' 'OPEN inner ;' 'CREATE TABLE Never ( a INTEGER ) ;' >"$work/outer.txt"
printf '%s\n' 'CREATE TABLE B ( b INTEGER ) ;' 'INSERT INTO B VALUES FROM ( 1 ) ;' 'Hello world ;' \
  'CREATE TABLE Never ( a INTEGER ) ;' >"$work/inner.txt"
printf '%s\n' 'CREATE TABLE C ( c INTEGER ) ;' 'EXIT ;' 'CREATE TABLE Never ( a INTEGER ) ;' >"$work/leaves.txt"
start_program
enter_line 'OPEN outer ;' 2
wait_for_text 'dbms: "OPEN outer ;" stopped before line 3 of inner.txt, opened by line 2 of outer.txt, which would end the session: "Hello" is not a statement keyword'
wait_for_text 'the 2 lines before it keep their effects'
enter_line 'OPEN leaves ;' 3
wait_for_text 'dbms: "OPEN leaves ;" stopped before line 2 of leaves.txt, which would end the session: EXIT ends the session; the line before it keeps its effects'
enter_line 'X <- A * B ;' 4
enter_line 'Y <- X * C ;' 5
enter_line 'SHOW Y ;' 6
[[ $(count_text 'FAILURE TO FIND') == 0 ]] || fail "a relation made before the stops is missing"
[[ $(count_text 'Command: EXIT') == 0 ]] || fail "the EXIT of leaves.txt ran"
enter_line 'SHOW Never ;' 7
wait_for_text 'dbms: hint: no relation is named "Never"'
echo "lines that would end the session were held, EXIT and Ctrl-D asked, and OPEN stopped before them"
