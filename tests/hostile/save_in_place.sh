#!/usr/bin/env bash
# SAVE on small file systems and on names that cannot be replaced: a file
# written in place (it has a second name) keeps its old text byte for byte
# when the new text has no room, on ext2 (no fallocate) and on tmpfs, and
# holds exactly the new text when it fits, longer or shorter; a file that
# the new text fits in place of, but not beside, is written in place; a file
# bind-mounted over its name and a file in an append-only directory are
# written in place, with no temporary file left. Each part needs root (mount,
# chattr) and is skipped with its reason where the machine does not allow it.
# Usage: save_in_place.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/save_lib.sh"

# run_in DIRECTORY SCRIPT: the program on SCRIPT there; status in $status, standard error in $work/err.
run_in() {
  (cd "$1" && "$program" <"$2" >/dev/null 2>"$work/err")
  status=$?
}

# A file of two names on a full file system: a SAVE too large for it fails
# and leaves both names as they were; SAVEs that fit, longer and shorter
# than the old text, leave exactly their text under both names.
check_linked_file() {
  local what=$1 at=$2
  save_script 6000 word db >"$work/small"
  run_in "$at" "$work/small"
  expect_status "$what, first SAVE" 0 "$status"
  ln "$at/db.txt" "$at/other.txt"
  cp "$at/db.txt" "$work/old"
  save_script 40000 word db >"$work/huge"
  run_in "$at" "$work/huge"
  expect_status "$what, SAVE without room" 2 "$status"
  expect_text "$what, SAVE without room, standard error" \
    $'dbms: cannot save db.txt: No space left on device\n' "$work/err"
  expect_same "$what, SAVE without room" "$work/old" "$at/db.txt"
  expect_same "$what, SAVE without room, the other name" "$work/old" "$at/other.txt"
  for rows in 9000 100; do
    save_script "$rows" longerword db >"$work/fits"
    statements "$rows" longerword >"$work/expected-$rows"
    run_in "$at" "$work/fits"
    expect_status "$what, SAVE of $rows rows" 0 "$status"
    expect_same "$what, SAVE of $rows rows" "$work/expected-$rows" "$at/db.txt"
    expect_same "$what, SAVE of $rows rows, the other name" "$work/expected-$rows" "$at/other.txt"
  done
  no_temporary_file "$what" "$at"
}

# ext2 has no fallocate: the room is counted.
if ! command -v mkfs.ext2 >/dev/null; then
  skip "ext2" "mkfs.ext2 is missing (Debian package e2fsprogs)"
else
  truncate -s 2M ext2.img && mkfs.ext2 -q -F ext2.img >/dev/null 2>&1
  if try_mount "$work/ext2" -o loop ext2.img; then
    ran=$((ran + 1))
    check_linked_file "ext2" "$work/ext2"
  else
    skip "ext2" "cannot loop-mount a file system here: $(mount_error)"
  fi
fi

if try_mount "$work/tmpfs" -t tmpfs -o size=1m tmpfs; then
  ran=$((ran + 1))
  check_linked_file "tmpfs" "$work/tmpfs"
else
  skip "tmpfs" "cannot mount tmpfs here: $(mount_error)"
fi

# 1 MiB: the old text (about 560 KB) and the new one (about 590 KB) do not
# both fit, yet the new one fits in place of the old.
if try_mount "$work/full" -t tmpfs -o size=1m tmpfs; then
  ran=$((ran + 1))
  save_script 12000 w db >"$work/first"
  run_in "$work/full" "$work/first"
  expect_status "nearly full, first SAVE" 0 "$status"
  save_script 12000 wor db >"$work/second"
  statements 12000 wor >"$work/expected"
  run_in "$work/full" "$work/second"
  expect_status "nearly full, SAVE that fits in place" 0 "$status"
  expect_quiet "nearly full, SAVE that fits in place" "$work/err"
  expect_same "nearly full, SAVE that fits in place" "$work/expected" "$work/full/db.txt"
  no_temporary_file "nearly full" "$work/full"
  # Too large even in place: the file stays as it was.
  cp "$work/full/db.txt" "$work/old"
  save_script 30000 word db >"$work/huge"
  run_in "$work/full" "$work/huge"
  expect_status "nearly full, SAVE too large" 2 "$status"
  expect_same "nearly full, SAVE too large" "$work/old" "$work/full/db.txt"
  no_temporary_file "nearly full, SAVE too large" "$work/full"
else
  skip "nearly full" "cannot mount tmpfs here: $(mount_error)"
fi

# A file mounted over the name, as container runtimes mount single files.
mkdir bound
printf 'old\n' >source.txt
printf 'under\n' >bound/db.txt
if try_mount "$work/bound/db.txt" --bind source.txt; then
  ran=$((ran + 1))
  save_script 3 bound db >"$work/script"
  statements 3 bound >"$work/expected"
  run_in "$work/bound" "$work/script"
  expect_status "bind-mounted file" 0 "$status"
  expect_quiet "bind-mounted file" "$work/err"
  expect_same "bind-mounted file, through its name" "$work/expected" bound/db.txt
  expect_same "bind-mounted file, the mounted file" "$work/expected" source.txt
  no_temporary_file "bind-mounted file" bound
else
  skip "bind-mounted file" "cannot bind-mount here: $(mount_error)"
fi

# An append-only directory takes new names but neither renames over one nor
# removes one: a temporary name would stay for good.
mkdir growing
printf 'old\n' >growing/db.txt
if chattr +a growing 2>"$work/.chattr-error"; then
  ran=$((ran + 1))
  save_script 3 growing db >"$work/script"
  statements 3 growing >"$work/expected"
  run_in growing "$work/script"
  expect_status "append-only directory" 0 "$status"
  expect_quiet "append-only directory" "$work/err"
  expect_same "append-only directory" "$work/expected" growing/db.txt
  save_script 2 fresh new >"$work/script"
  statements 2 fresh >"$work/expected"
  run_in growing "$work/script"
  expect_status "append-only directory, a new file" 0 "$status"
  expect_same "append-only directory, a new file" "$work/expected" growing/new.txt
  [[ $(ls -A growing | tr '\n' ' ') == "db.txt new.txt " ]] ||
    fail "append-only directory: it holds $(ls -A growing | tr '\n' ' ')"
  chattr -a growing
else
  skip "append-only directory" "chattr +a is refused here: $(head -1 "$work/.chattr-error")"
fi

finish_parts
