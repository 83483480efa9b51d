#!/usr/bin/env bash
# A score and its best game are each put in place so that a crash at any
# moment leaves the old file or the new one, whole: the new text is written
# to a temporary file, flushed to the disk, renamed over the old one, and
# then the folder is flushed so the rename itself lasts. Read from the
# system calls the saving makes.
# usage: save_order_test.sh SAVE_SCORE
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
strace -f -y -qq -e trace=write,fsync,fdatasync,rename,renameat,renameat2 -o "$work/calls" \
  "$1" "$work/state/high-score" 500 "# a recording"$'\n'"0 end"$'\n'
[ "$(cat "$work/state/high-score")" = 500 ] || { echo "the score was not saved"; exit 1; }

fail=0
fame=$(cd "$work/state" && ls fame-*.txt)
for name in high-score best-game.txt "$fame" hall-of-fame.txt; do
  # Each call on this file's temporary or on the folder, as one word: the
  # order they came in.
  order=$(awk -v dir="$work/state" -v name="$name" '
    { sub(/^[0-9]+ +/, "") }
    /^(write|fsync|fdatasync)\(/ && index($0, "<" dir "/" name ".tmp-") { print substr($0, 1, index($0, "(") - 1); next }
    /^rename/ && index($0, dir "/" name ".tmp-") && index($0, "\"" dir "/" name "\"") { print "rename"; next }
    /^(fsync|fdatasync)\(/ && index($0, "<" dir ">") { print "fsync-folder" }' "$work/calls" |
    awk -v name="$name" '$0 == "fsync-folder" && !renamed { next } { if ($0 == "rename") renamed = 1; print }' |
    uniq | paste -sd' ')
  want="write fsync rename fsync-folder"
  # The table is begun with the best game, then written with the entry.
  [ "$name" = hall-of-fame.txt ] && want="$want $want"
  if [ "$order" != "$want" ]; then
    echo "$name: the calls were '$order', not '$want'"
    fail=1
  fi
done
# A hall of fame entry's recording is in place before the table names it.
renamed=$(awk '/^[0-9]+ +rename/ { n = split($0, q, "\""); print q[n - 1] }' "$work/calls" | sed 's|.*/||' | paste -sd' ')
[[ "$renamed" == *"$fame hall-of-fame.txt"* ]] || { echo "the files were renamed in this order: $renamed"; fail=1; }
[ "$fail" = 0 ] || { echo "--- the calls:"; cat "$work/calls"; exit 1; }
echo "all saved as: write, fsync, rename, fsync of the folder"
