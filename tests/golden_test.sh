#!/bin/bash
# The golden replays: each script's trace must be exactly the stored one.
# usage: golden_test.sh GOLDEN-FOLDER REPLAY-COMMAND...
#   e.g. golden_test.sh tests/golden build/gorimon
#        golden_test.sh tests/golden node build-web/gorimon-replay.js
set -u
golden=$1; shift
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
pass=0; fail=0
for script in "$golden"/*.txt; do
  name=$(basename "$script" .txt)
  if "$@" --replay "$script" --trace "$tmp/$name.trace" && zcat "$golden/$name.trace.jsonl.gz" | cmp -s - "$tmp/$name.trace"; then
    pass=$((pass + 1))
  else
    echo "golden replay $name: the trace differs (or the run failed)"
    fail=$((fail + 1))
  fi
done
echo "$pass passed, $fail failed"
[ "$fail" = 0 ] && [ "$pass" -gt 0 ]
