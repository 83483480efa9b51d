#!/bin/bash
# Hostile scripts and outputs: the Node build of the replay host ends each
# run as the Linux executable does, with the same status and message.
# usage: node_errors_test.sh LINUX-GORIMON NODE-GORIMON-REPLAY.JS
set -u
linux=$(realpath "$1") node_replay=$(realpath "$2")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
printf '100 key Enter\n5000 end\n' >ok.txt
printf '100 shot ok.txt.png\n200 shot self.txt\n300 end\n' >self.txt
printf '100 key Enter\n50 end\n' >backwards.txt
{ printf '1'; head -c 5000 /dev/zero | tr '\0' '0'; printf ' end\n'; } >long.txt
pass=0; fail=0
# Each case: the replay's arguments after --replay.
while IFS= read -r args; do
  # shellcheck disable=SC2086
  "$linux" --replay $args >linux.out 2>linux.err; ls=$?
  # shellcheck disable=SC2086
  node "$node_replay" --replay $args >node.out 2>node.err; ns=$?
  if [ "$ls" = "$ns" ] && [ "$ls" != 0 ] && cmp -s linux.err node.err; then
    pass=$((pass + 1))
  else
    echo "FAIL: --replay $args: Linux $ls '$(cat linux.err)', Node $ns '$(cat node.err)'"
    fail=$((fail + 1))
  fi
done <<'CASES'
missing.txt
backwards.txt
long.txt
ok.txt --trace ok.txt
self.txt
ok.txt --trace /dev/full
ok.txt --trace no/such/folder/t.jsonl
CASES
echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
