#!/bin/bash
# A long game played by the bot: the Node build of the replay host writes the
# same trace as the Linux executable, and the same pictures at its shots.
# usage: node_bot_test.sh BOT_SCRIPT LINUX-GORIMON NODE-GORIMON-REPLAY.JS [SECONDS [OPTIONS...]]
#   OPTIONS go to both replays, e.g. --lang en
set -u
bot=$1 linux=$2 node_replay=$3 seconds=${4:-1800}
shift $(($# < 4 ? $# : 4))
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
pass=0; fail=0
result() { if [ "$1" = 0 ]; then pass=$((pass + 1)); else echo "FAIL: $2"; fail=$((fail + 1)); fi; }

"$bot" "$seconds" 150 "$tmp/L" >"$tmp/linux.txt" || { echo "bot_script failed"; exit 1; }
sed "s# $tmp/L# $tmp/N#" "$tmp/linux.txt" >"$tmp/node.txt"
"$linux" "$@" --replay "$tmp/linux.txt" --trace "$tmp/linux.trace"; result $? "the Linux replay"
node "$node_replay" "$@" --replay "$tmp/node.txt" --trace "$tmp/node.trace"; result $? "the Node replay"
cmp -s "$tmp/linux.trace" "$tmp/node.trace"; result $? "the traces of $seconds s of bot play differ"
shots=0
for l in "$tmp"/L*.png; do
  n="$tmp/N${l#"$tmp"/L}"
  diff=$(compare -metric AE "$l" "$n" null: 2>&1); result $? "$(basename "$n"): $diff pixels differ"
  shots=$((shots + 1))
done
[ "$shots" -ge 10 ]; result $? "only $shots shots"
echo "$(wc -l <"$tmp/linux.trace") trace lines, $shots shots compared${*:+ ($*)}"
echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
