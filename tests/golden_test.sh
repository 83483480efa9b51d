#!/usr/bin/env bash
# usage: golden_test.sh GORIMON SCRIPT EXPECTED.trace.jsonl.gz [GORIMON OPTIONS...]
#   GORIMON may be node with the Node replay host as the first option:
#   golden_test.sh node SCRIPT EXPECTED build-web/gorimon-replay.js --lang en
# The replay's trace must equal the expected one byte for byte; on a
# difference, the first differing line of each is shown.
set -uo pipefail
exe=$1 script=$2 expected=$3
shift 3
got=$(mktemp) want=$(mktemp)
trap 'rm -f "$got" "$want"' EXIT
"$exe" "$@" --replay "$script" --trace "$got" || { echo "replay failed with status $?"; exit 1; }
gzip -dc "$expected" >"$want"
if ! cmp -s "$got" "$want"; then
  cmp "$got" "$want"
  line=$(cmp "$got" "$want" | sed -n 's/.* line \([0-9]*\)$/\1/p')
  [ -n "$line" ] && { echo "game:  $(sed -n "${line}p" "$got")"; echo "model: $(sed -n "${line}p" "$want")"; }
  exit 1
fi
echo "$(basename "$script" .txt): $(wc -l <"$got") trace lines identical"
