#!/usr/bin/env bash
# What a file is beyond its text, and where SAVE may and may not write: a
# replaced file keeps its ACL, extended attributes and inode flags (chattr),
# and gets no ACL from its directory; a file with an attribute that the user
# cannot list is written in place; in a sticky world-writable directory SAVE refuses exactly
# where the kernel refuses the shell's own `>` (fs.protected_symlinks,
# fs.protected_regular; the settings are read, never changed); links that the
# kernel follows to an open file (/dev/stderr to a pipe, /proc/self/fd/1 of
# a pipe, after what was printed before, /proc/self/fd/N of a deleted file)
# reach that file; a file of /proc takes the text without a
# false failure; a directory that may be written but not read, a process with
# few descriptors left, and a link swapped for a file and back while SAVE
# runs all save; a name with control bytes is escaped on standard error.
# Parts that need root or a tool are skipped with their reason.
# Usage: save_file_kinds.sh PROGRAM
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.sh"
source "$here/save_lib.sh"

save_script 3 kept db >script
statements 3 kept >expected

# run SCRIPT: the program on SCRIPT in the current directory; status in
# $status, standard error in $work/err.
run() {
  "$program" <"$1" >/dev/null 2>"$work/err"
  status=$?
}

# expect_saved WHAT FILE: the run saved without a word and FILE holds the text.
expect_saved() {
  expect_status "$1" 0 "$status"
  expect_quiet "$1" "$work/err"
  expect_same "$1" "$work/expected" "$2"
}

# ACLs and extended attributes.
if ! command -v setfacl >/dev/null || ! command -v setfattr >/dev/null; then
  skip "ACLs" "setfacl or setfattr is missing (Debian packages acl and attr)"
elif ! { printf 'old\n' >db.txt && chmod 640 db.txt && setfacl -m u:daemon:rw- db.txt &&
  setfattr -n user.note -v kept db.txt; } 2>"$work/.acl-error"; then
  skip "ACLs" "this file system takes no ACL or user attribute: $(head -1 "$work/.acl-error")"
else
  ran=$((ran + 1))
  getfacl -cp db.txt >acl-before 2>/dev/null
  run script
  expect_saved "file with an ACL" db.txt
  getfacl -cp db.txt >acl-after 2>/dev/null
  expect_same "file with an ACL, its ACL" acl-before acl-after
  [[ $(getfattr --only-values -n user.note db.txt 2>/dev/null) == kept ]] ||
    fail "file with an ACL: its attribute user.note is lost"
  [[ $(stat -c %a db.txt) == 660 ]] || fail "file with an ACL: mode $(stat -c %a db.txt), expected 660"
  # A directory's default ACL is for new files, not for a file that is rewritten.
  mkdir inherits
  setfacl -d -m u:daemon:rwx inherits
  printf 'old\n' >inherits/db.txt
  setfacl -b inherits/db.txt
  chmod 600 inherits/db.txt
  (cd inherits && run ../script)
  expect_saved "file without an ACL in a directory with a default ACL" inherits/db.txt
  [[ -z $(getfacl -cps inherits/db.txt 2>/dev/null) ]] ||
    fail "file without an ACL in a directory with a default ACL: it has one now"
  [[ $(stat -c %a inherits/db.txt) == 600 ]] || fail "file in a directory with a default ACL: mode changed"
  rm -f db.txt
fi

# The kernel's protections in a sticky world-writable directory, for a file
# and a link that another user (nobody) planted there.
if [[ $(id -u) != 0 ]] || ! command -v setpriv >/dev/null; then
  skip "link protections" "needs root and setpriv to plant files as another user"
else
  ran=$((ran + 1))
  chmod 711 "$work"
  mkdir -m 1777 sticky
  printf 'victim\n' >victim.txt
  as_nobody() { setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"; }
  for name in planted shell-planted; do as_nobody sh -c "printf 'old\n' >sticky/$name.txt"; done
  for name in link shell-link; do as_nobody ln -s ../victim.txt "sticky/$name.txt"; done
  # What the kernel says of the plain open, on the twins.
  (printf 'x\n' >sticky/shell-planted.txt) 2>/dev/null && regular=allowed || regular=refused
  cp victim.txt victim-copy.txt
  (printf 'x\n' >sticky/shell-link.txt) 2>/dev/null && symlinks=allowed || symlinks=refused
  cp victim-copy.txt victim.txt
  echo "fs.protected_regular=$(cat /proc/sys/fs/protected_regular 2>/dev/null) (the shell's open: $regular)," \
    "fs.protected_symlinks=$(cat /proc/sys/fs/protected_symlinks 2>/dev/null) (the shell's open: $symlinks)"
  save_script 3 kept sticky/planted >sticky-script
  run sticky-script
  if [[ $regular == allowed ]]; then
    expect_saved "file planted in a sticky directory" sticky/planted.txt
  else
    expect_status "file planted in a sticky directory" 2 "$status"
    expect_text "file planted in a sticky directory, standard error" \
      $'dbms: cannot save sticky/planted.txt: Permission denied\n' "$work/err"
    expect_text "file planted in a sticky directory" $'old\n' sticky/planted.txt
  fi
  save_script 3 kept sticky/link >sticky-script
  run sticky-script
  if [[ $symlinks == allowed ]]; then
    expect_saved "link planted in a sticky directory" victim.txt
  else
    expect_status "link planted in a sticky directory" 2 "$status"
    expect_text "link planted in a sticky directory, standard error" \
      $'dbms: cannot save sticky/link.txt: Permission denied\n' "$work/err"
    expect_text "link planted in a sticky directory" $'victim\n' victim.txt
  fi
  [[ -L sticky/link.txt ]] || fail "link planted in a sticky directory: it is no longer a link"

  # A directory that may be written but not read: saved, and synced without a word.
  mkdir -m 733 blind
  chown nobody blind
  cp "$program" dbms-copy
  chmod 755 dbms-copy
  save_script 3 kept blind/db >blind-script
  as_nobody ./dbms-copy <blind-script >/dev/null 2>"$work/err"
  status=$?
  expect_saved "directory that may be written but not read" blind/db.txt
  as_nobody ./dbms-copy <blind-script >/dev/null 2>"$work/err"
  status=$?
  expect_saved "directory that may be written but not read, replacing" blind/db.txt
fi

# Inode flags (chattr) go with the new file.
if ! { printf 'old\n' >flagged.txt && chattr +S +d +A flagged.txt; } 2>"$work/.chattr-error"; then
  skip "inode flags" "chattr +S +d +A is refused here: $(head -1 "$work/.chattr-error")"
else
  ran=$((ran + 1))
  flags_before=$(lsattr -d flagged.txt | cut -d' ' -f1)
  inode_before=$(stat -c %i flagged.txt)
  save_script 3 kept flagged >flagged-script
  run flagged-script
  expect_saved "file with inode flags" flagged.txt
  [[ $(lsattr -d flagged.txt | cut -d' ' -f1) == "$flags_before" ]] ||
    fail "file with inode flags: $(lsattr -d flagged.txt | cut -d' ' -f1), expected $flags_before"
  [[ $(stat -c %i flagged.txt) != "$inode_before" ]] || fail "file with inode flags: it was not replaced"
fi

# An attribute that the user cannot even list (trusted.*, root's alone): the
# file is written in place, and keeps it.
if [[ $(id -u) != 0 ]] || ! command -v setpriv >/dev/null || ! command -v setfattr >/dev/null; then
  skip "hidden attributes" "needs root, setpriv and setfattr"
elif ! setfattr -n trusted.note -v kept expected 2>"$work/.trusted-error"; then
  skip "hidden attributes" "this file system takes no trusted attribute: $(head -1 "$work/.trusted-error")"
else
  ran=$((ran + 1))
  setfattr -x trusted.note expected
  mkdir hidden
  for visible in none user; do
    printf 'old\n' >hidden/db.txt
    setfattr -n trusted.note -v kept hidden/db.txt
    [[ $visible == user ]] && setfattr -n user.note -v seen hidden/db.txt
    chown -R nobody:nogroup hidden
    inode_before=$(stat -c %i hidden/db.txt)
    (cd hidden && setpriv --reuid=nobody --regid=nogroup --clear-groups "$program" <../script >/dev/null 2>"$work/err")
    status=$?
    expect_saved "file with a hidden attribute (other attributes: $visible)" hidden/db.txt
    [[ $(getfattr --only-values -n trusted.note hidden/db.txt 2>/dev/null) == kept ]] ||
      fail "file with a hidden attribute (other attributes: $visible): trusted.note is lost"
    [[ $(stat -c %i hidden/db.txt) == "$inode_before" ]] ||
      fail "file with a hidden attribute (other attributes: $visible): it was replaced"
  done
  # Root lists it, and the file is replaced with it.
  (cd hidden && run ../script)
  expect_saved "file with a trusted attribute, saved by root" hidden/db.txt
  [[ $(getfattr --only-values -n trusted.note hidden/db.txt 2>/dev/null) == kept ]] ||
    fail "file with a trusted attribute, saved by root: trusted.note is lost"
fi

# Links that the kernel follows to an open file, whatever they read as.
if [[ ! -e /proc/self/fd ]]; then
  skip "links of /proc" "/proc is not mounted"
else
  ran=$((ran + 1))
  ln -s /dev/stderr stderr.txt
  save_script 3 kept stderr >stderr-script
  "$program" <stderr-script 2>&1 >/dev/null | cat >received
  expect_status "link to standard error, a pipe" 0 "${PIPESTATUS[0]}"
  expect_same "link to standard error, a pipe" expected received
  [[ -L stderr.txt ]] || fail "link to standard error: it is no longer a link"

  # Standard output itself: what was printed before the SAVE comes first.
  ln -s /proc/self/fd/1 stdout.txt
  save_script 3 kept stdout >stdout-script
  printf 'SHOW T ;\nEXIT ;\n' >>stdout-script
  mkdir reference-run
  (cd reference-run && "$program" <../stdout-script >../reference 2>&1)
  awk -v saved="$work/expected" '{ print } /^Command: SAVE$/ { while ((getline line <saved) > 0) print line }' \
    reference >expected-stdout
  "$program" <stdout-script 2>&1 | cat >received
  expect_same "link to standard output, a pipe" expected-stdout received

  ln -s /proc/self/fd/3 deleted.txt
  save_script 3 kept deleted >deleted-script
  exec 3>gone.log
  printf 'old text, longer than the new one: %0200d\n' 0 >&3
  rm gone.log
  run deleted-script 3>&3
  cat /proc/self/fd/3 >received 3>&3
  exec 3>&-
  expect_saved "link to a deleted file" received
  ls | grep -q 'gone.log' && fail "link to a deleted file: a file named after it was made"

  ln -s /proc/self/comm comm.txt
  printf 'SAVE comm ;\n' >comm-script
  run comm-script
  expect_status "link to /proc/self/comm" 0 "$status"
  expect_quiet "link to /proc/self/comm" "$work/err"
fi

# Few descriptors left: 5 leaves two beside the standard ones, 4 only one,
# which an open for writing needs.
limits=(5 4)
# The sanitizers' own checks need a descriptor of their own at -n 4, even in a
# run that saves nothing.
if sanitized; then
  limits=(5)
  skip "ulimit -n 4" "the sanitizer build needs more descriptors than that to start"
fi
for limit in "${limits[@]}"; do
  mkdir "few$limit"
  printf 'old\n' >"few$limit/db.txt"
  { statements 3 kept; printf 'SAVE db ;\nSAVE new ;\n'; } >few-script
  inode=$(stat -c %i "few$limit/db.txt")
  (cd "few$limit" && close_inherited_descriptors && ulimit -n "$limit" && exec "$program") <few-script >/dev/null 2>"$work/err"
  status=$?
  expect_saved "ulimit -n $limit, replacing" "few$limit/db.txt"
  # Two descriptors are enough to replace the file whole; with one it is written in place.
  replaced=$([[ $(stat -c %i "few$limit/db.txt") != "$inode" ]] && echo yes || echo no)
  [[ $replaced == $([[ $limit == 5 ]] && echo yes || echo no) ]] ||
    fail "ulimit -n $limit: replaced whole: $replaced"
  expect_same "ulimit -n $limit, a new file" expected "few$limit/new.txt"
  no_temporary_file "ulimit -n $limit" "few$limit"
done
ran=$((ran + 1))

# A link swapped for a file and back while SAVE runs: every SAVE writes the
# one or the other, and none fails with a reason that is not true.
mkdir swapped
(
  cd swapped || exit 1
  printf 'old\n' >target.txt
  ln -s target.txt db.txt
  if command -v perl >/dev/null; then
    # Fast enough to land between the steps of a SAVE.
    exec perl -e 'while (1) { symlink("target.txt", "next"); rename("next", "db.txt");
                  open(my $f, ">", "next") or die; print $f "plain\n"; close $f; rename("next", "db.txt"); }'
  fi
  ln -s target.txt link
  printf 'plain\n' >plain
  while :; do
    cp -P link next && mv -f next db.txt
    cp plain next && mv -f next db.txt
  done
) &
swapper=$!
{
  statements 3 kept
  for ((i = 0; i < 900; i++)); do printf 'SAVE db ;\n'; done
} >swap-script
(cd swapped && run ../swap-script)
status=$?
kill "$swapper" 2>/dev/null
wait "$swapper" 2>/dev/null
[[ -s $work/err ]] && fail "link swapped while saving: $(sort "$work/err" | uniq -c | head -3)"

# Control bytes of a name are escaped on standard error.
printf 'SAVE nodir/a\033[2Jb\001 ;\n' >escape-script
run escape-script
expect_status "name with control bytes" 2 "$status"
expect_text "name with control bytes, standard error" \
  'dbms: cannot save nodir/a\x1b[2Jb\x01.txt: No such file or directory'$'\n' "$work/err"

finish_parts
