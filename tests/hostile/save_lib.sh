# Helpers for the SAVE tests that need the machine's help (mounts, chattr,
# another user), sourced after lib.sh: statements of a given size, mounts
# that are undone at the end, and parts that are skipped with their reason.
skipped=0 ran=0
mounts=()
trap 'for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do umount "${mounts[m]}" 2>/dev/null; done; rm -rf "$work"' EXIT

# skip PART REASON: a part of the test that this machine cannot run.
skip() {
  echo "skipped: $1: $2"
  skipped=$((skipped + 1))
}

# Ends the test as finish does, or with 77 when no part could run.
finish_parts() {
  if ((ran == 0 && skipped > 0)); then
    echo "no part of this test can run here"
    exit 77
  fi
  finish
}

# statements ROWS WORD: a CREATE TABLE and ROWS INSERTs, as a database file holds them.
statements() {
  printf 'CREATE TABLE T ( n INTEGER , word VARCHAR(30) ) ;\n'
  local i
  for ((i = 0; i < $1; i++)); do printf 'INSERT INTO T VALUES FROM ( %d , "%s%d" ) ;\n' "$i" "$2" "$i"; done
}

# save_script ROWS WORD NAME: a session that makes those statements and saves them as NAME.
save_script() {
  statements "$1" "$2"
  printf 'SAVE %s ;\n' "$3"
}

# try_mount DIRECTORY MOUNT-ARGUMENT...: mounts and remembers the mount; false when not allowed.
try_mount() {
  local directory=$1
  shift
  [[ -e $directory ]] || mkdir -p "$directory"
  mount "$@" "$directory" 2>"$work/.mount-error" || return 1
  mounts+=("$directory")
}

mount_error() { head -1 "$work/.mount-error"; }

# no_temporary_file WHAT DIRECTORY: no .dbms-save-* was left there.
no_temporary_file() {
  if ls -A "$2" | grep -q '^\.dbms-save-'; then fail "$1: a temporary file is left in $2"; fi
}
