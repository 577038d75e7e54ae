#!/usr/bin/env bash
# Runs the program at a real terminal inside tmux and types as a person would:
# statements, the up arrow to recall one and edit it, Tab to complete keywords
# and relation names (and to list them when several fit), Ctrl-R to search
# back (and Ctrl-C to leave a search), Ctrl-D to end. Then compares what the screen shows with what the
# person must see.
# Usage: interactive.sh PROGRAM EDITLINE  (EDITLINE is ON when the program was
# built with the line editor). Exits 77, skipped, where it cannot run.
source "$(dirname "$0")/lib.sh"
needs_editline "line editor to test"

# The screen from the first prompt on: the start-up display comes before it.
session_text() { screen_text | sed -n "/^$prompt/,\$p"; }

expected_prompts=1
wait_for_prompt() { wait_for_prompts $expected_prompts; }
# Ends the line and waits for the statement to run and the next prompt.
enter() {
  press Enter
  expected_prompts=$((expected_prompts + 1))
  wait_for_prompt
}

# In the C locale, where editline alone would drop the è of Crème.
start_program

type_text 'CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;'
enter
type_text 'INSERT INTO Meals VALUES FROM ( 7 , "Crème" ) ;'
enter
# Recalls the INSERT, moves back over ` , "Crème" ) ;` (14 characters, è one
# of them) and changes the 7 into an 8.
press Up
press -N 14 Left
press BSpace
type_text '8'
enter
# Two relation names begin with M: Tab lists them and the line stays.
type_text 'SHOW M'
press Tab
expected_prompts=$((expected_prompts + 1))
type_text 'e'
press Tab
type_text ';'
enter
# Keyword and name; once Meals is closed, M completes to MoarFood alone.
type_text 'CL'
press Tab
type_text 'Me'
press Tab
type_text ';'
enter
type_text 'SHOW M'
press Tab
type_text ';'
enter
# Ctrl-R finds the CREATE line again and Enter runs it: Meals is back, empty.
press C-r
type_text 'CREATE'
enter
type_text 'SHOW Mea'
press Tab
type_text ';'
enter

expected=$(cat <<'SCREEN'
Enter DBMS Commands: CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;

Passing the following arguments to dbEngine:
Command: CREATE
Enter DBMS Commands: INSERT INTO Meals VALUES FROM ( 7 , "Crème" ) ;

Passing the following arguments to dbEngine:
Command: INSERT
Enter DBMS Commands: INSERT INTO Meals VALUES FROM ( 8 , "Crème" ) ;

Passing the following arguments to dbEngine:
Command: INSERT
Enter DBMS Commands: SHOW M
Meals     MoarFood
Enter DBMS Commands: SHOW Meals ;

Passing the following arguments to dbEngine:
Command: SHOW
--------------------------
Meals
-------------
id
INTEGER

7
8
-------------
-------------
dish
VARCHAR(20)

Crème
Crème
-------------
--------------------------
Enter DBMS Commands: CLOSE Meals ;

Passing the following arguments to dbEngine:
Command: CLOSE
Enter DBMS Commands: SHOW MoarFood ;

Passing the following arguments to dbEngine:
Command: SHOW
--------------------------
MoarFood
-------------
Dessert
VARCHAR(20)

Ice Cream Sundae
Chocolate Bar
-------------
-------------
Midnight Snack
VARCHAR(20)

Hummus and Carrots
Potato Chips
-------------
--------------------------
Enter DBMS Commands: CREATE TABLE Meals ( id INTEGER , dish VARCHAR(20) ) PRIMARY KEY ( id ) ;

Passing the following arguments to dbEngine:
Command: CREATE
Enter DBMS Commands: SHOW Meals ;

Passing the following arguments to dbEngine:
Command: SHOW
--------------------------
Meals
-------------
id
INTEGER

-------------
-------------
dish
VARCHAR(20)

-------------
--------------------------
Enter DBMS Commands:
SCREEN
)
actual=$(session_text)
if [[ $actual != "$expected" ]]; then
  echo "FAILED: the screen differs from what the person must see (< expected, > shown):"
  diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
  exit 1
fi

# After OPEN and SAVE, Tab completes the database files of the working
# directory, without ".txt"; after CREATE TABLE, where a new name belongs, it
# offers no relation name.
printf 'CREATE TABLE Uni ( a INTEGER ) ;\n' >"$work/university.txt"
: >"$work/unknown.md"
type_text 'OPEN un'
press Tab
type_text ';'
enter
wait_for_text "$prompt OPEN university ;"
type_text 'SAVE u'
press Tab
wait_for_prompts $expected_prompts 'SAVE university'
press C-u
type_text 'CREATE TABLE Mo'
press Tab
type_text 'x ( a INTEGER ) ;'
enter
wait_for_text "$prompt CREATE TABLE Mox ( a INTEGER ) ;"

# Ctrl-C within a Ctrl-R search leaves the search and the line, nothing
# else: no question about unsaved work, no end of the session; the next line
# is read afresh.
press C-r
type_text 'S'
sleep 0.3
press C-c
expected_prompts=$((expected_prompts + 1))
wait_for_prompt
[[ $(count_text 'not saved') == 0 ]] || fail "Ctrl-C in a search asked about unsaved work"
[[ -s $work/status ]] && fail "Ctrl-C in a search ended the session"
type_text 'SHOW Mox ;'
enter
wait_for_text "$prompt SHOW Mox ;"

# With unsaved work, the first Ctrl-D on the empty line asks; the second ends
# the run with status 0. The OPEN and the line it replayed are in
# university.txt, so they are not counted.
status=$(end_with_ctrl_d unsaved)
[[ $status == 0 ]] || fail "exit status $status after Ctrl-D, expected 0"
wait_for_text 'dbms: 6 statements since the session began are not saved (SAVE name ; saves them); EXIT ; or Ctrl-D again ends the session'
echo "the terminal session showed what was expected"
