#!/usr/bin/env bash
# A line that would end the session (neither a command nor a query, or an
# INSERT that would be rejected), typed at a real terminal in tmux while
# there is unsaved work: the editor keeps it for editing and says on
# standard error what is wrong and what running it would do; it runs when
# it is entered again unchanged. With no unsaved work it runs at once.
# Usage: guard.sh PROGRAM EDITLINE. Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"

start_program
enter_line 'CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) ;' 2
enter_line 'INSERT INTO Meals VALUES FROM ( 7 , "Soup" ) ;' 3

# A keyword in lower case: kept, explained, and edited into a statement that runs.
enter_line 'show Meals ;' 4 'show Meals ;'
wait_for_text 'dbms: "show" is not a statement keyword (keywords are upper case: SHOW). Running this line ends the session with status 1, and 2 statements since the session began are lost. Press Enter again to run it as it is, or edit it.'
[[ $(count_text 'Not a valid command or query.') == 0 ]] || fail "the kept line ran"
press Home
press -N 4 Delete
type_text 'SHOW'
press Enter
wait_for_prompts 5
wait_for_text 'Soup'

# An INSERT that would be rejected: kept; entered again unchanged, it runs and ends the run.
enter_line 'INSERT INTO Meals VALUES FROM ( 8 ) ;' 6 'INSERT INTO Meals VALUES FROM ( 8 ) ;'
wait_for_text 'dbms: a value is missing: ")" stands where attribute dish (VARCHAR(20)) wants its value; Meals takes 2 values (id INTEGER, dish VARCHAR(20)). Running this line ends the session with status 1, and 2 statements since the session began are lost.'
[[ $(count_text 'Incorrect type matching') == 0 ]] || fail "the kept INSERT ran"
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after the INSERT entered again, expected 1"
wait_for_text 'Incorrect type matching. Tried to insert integer.'
wait_for_text 'dbms: hint: a value is missing: ")" stands where attribute dish (VARCHAR(20)) wants its value'

# Once SAVE has saved the work, a typo runs at once, as without a terminal.
start_program
enter_line 'CREATE TABLE Meals ( id INTEGER ) ;' 2
enter_line 'SAVE kitchen ;' 3
enter_line 'SHOW Meals ;' 4
type_text 'HELP ;'
press Enter
status=$(wait_for_status)
[[ $status == 1 ]] || fail "exit status $status after HELP ; with the work saved, expected 1"
wait_for_text 'Not a valid command or query.'
wait_for_text 'dbms: hint: "HELP" is not a statement keyword'
[[ $(count_text 'Press Enter again') == 0 ]] || fail "a line was kept although the work was saved"
echo "lines that would end the session were kept while work was unsaved, and ran when entered again"
