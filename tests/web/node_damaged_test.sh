#!/bin/bash
# The Node replay beside a damaged or missing glyph file or .wasm: one line
# naming the file and what is wrong, status 1, nothing run.
# usage: node_damaged_test.sh NODE-GORIMON-REPLAY.JS
set -u
build=$(dirname "$(realpath "$1")")
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
printf '100 key Enter\n5000 end\n' >ok.txt

# The damaged glyph files, each made from the good one by a few lines of
# Node, in a folder of its own with the words its message must give after
# "gorimon.glyphs is damaged: " (s: the bytes; l: where the parts start).
node - "$build/gorimon.glyphs" <<'EOF' || exit 1
const fs = require('fs');
const good = fs.readFileSync(process.argv[2]);
const l = { codes: good.readUInt32LE(8) };
l.faceCount = 12 + 6 * l.codes;
l.faces = [];
let at = l.faceCount + 4;
for (let f = good.readUInt32LE(l.faceCount); f > 0; --f) {
  const face = { script: at, cellCount: at + 4, firstCell: at + 8 };
  face.glyphCount = face.firstCell + 6 * good.readUInt32LE(face.cellCount);
  face.firstGlyph = face.glyphCount + 4;
  at = face.firstGlyph;
  for (let g = good.readUInt32LE(face.glyphCount); g > 0; --g) {
    at += 18 + good.readUInt16LE(at + 16);  // a glyph's header, then its ink of the size given last
  }
  face.end = at;
  l.faces.push(face);
}
const changed = (change) => { const s = Buffer.from(good); return change(s) || s; };
const lacks = good.readUInt32LE(12 + 6 * (l.codes - 1) + 2).toString(16).toUpperCase();
const cases = [
  ['empty', Buffer.alloc(0), 'it is no glyph file (wrong header)'],
  ['cut', good.subarray(0, 100), `the code page says ${l.codes} entries, more than the file holds`],
  ['zero', changed((s) => { s.writeUInt16LE(0, l.faces[0].firstCell); }), 'a cell size of 0 pixels'],
  ['codes', changed((s) => {
    s.writeUInt32LE(l.codes - 1, 8);
    return Buffer.concat([s.subarray(0, l.faceCount - 6), s.subarray(l.faceCount)]);
  }), `the code page lacks U+${lacks}, which has glyphs`],
  ['count', changed((s) => { s.writeUInt32LE(0xFFFFFFFF, l.faceCount); }),
    'it says 4294967295 faces, more than the file holds'],
  ['huge', changed((s) => {
    s.writeUInt16LE(0xFFFF, l.faces[0].firstGlyph + 10);
    s.writeUInt16LE(0xFFFF, l.faces[0].firstGlyph + 12);
  }), "a glyph's ink is damaged"],
  // The Japanese face alone: good in Japanese, no Latin face for English.
  ['alone', changed((s) => { s.writeUInt32LE(1, l.faceCount); return s.subarray(0, l.faces[0].end); }), 'no Latin face'],
];
for (const [name, bytes, what] of cases) {
  fs.mkdirSync(name);
  fs.writeFileSync(name + '/gorimon.glyphs', bytes);
  fs.writeFileSync(name + '/what.txt', what);
}
EOF

pass=0; fail=0
# Runs the replay from folder $1 with the .wasm $2 (empty: none) and the
# arguments $3; expects the one line $4 on stderr (a pattern where it has a *).
check() {
  local folder=$1 wasm=$2 args=$3 want=$4 got
  mkdir -p "$folder"
  cp "$build/gorimon-replay.js" "$folder/"
  [ -e "$folder/gorimon.glyphs" ] || [ "$folder" = noglyphs ] || cp "$build/gorimon.glyphs" "$folder/"
  [ -n "$wasm" ] && cp "$wasm" "$folder/gorimon-replay.wasm"
  # shellcheck disable=SC2086
  node "$folder/gorimon-replay.js" $args --replay ok.txt >out.txt 2>err.txt; status=$?
  got=$(cat err.txt)
  # shellcheck disable=SC2053
  if [ "$status" = 1 ] && [ ! -s out.txt ] && [ "$(wc -l <err.txt)" = 1 ] &&
     { [ "$got" = "$want" ] || [[ $want == *'*'* && $got == $want ]]; }; then
    pass=$((pass + 1))
  else
    echo "FAIL: $folder $args: status $status, stderr $(wc -c <err.txt) bytes '$(head -c 300 err.txt)', want '$want'"
    fail=$((fail + 1))
  fi
}
wasm=$build/gorimon-replay.wasm
for folder in empty cut zero codes count huge; do
  check $folder "$wasm" "" "gorimon: $tmp/$folder/gorimon.glyphs is damaged: $(cat $folder/what.txt); rebuild or reinstall"
done
check noglyphs "$wasm" "" "gorimon: $tmp/noglyphs/gorimon.glyphs is missing; rebuild or reinstall"
check zero "$wasm" "--lang en" "gorimon: $tmp/zero/gorimon.glyphs is damaged: a cell size of 0 pixels; rebuild or reinstall"
check alone "$wasm" "--lang en" "gorimon: $tmp/alone/gorimon.glyphs is damaged: no Latin face; rebuild or reinstall"
if node alone/gorimon-replay.js --replay ok.txt 2>err.txt && [ ! -s err.txt ]; then
  pass=$((pass + 1))
else
  echo "FAIL: the Japanese face alone does not replay in Japanese: $(head -c 300 err.txt)"
  fail=$((fail + 1))
fi

head -c 1000 "$wasm" >cut.wasm
echo 'not a module' >text.wasm
check nowasm "" "" "gorimon: $tmp/nowasm/gorimon-replay.wasm is missing; rebuild or reinstall"
check cutwasm cut.wasm "" "gorimon: $tmp/cutwasm/gorimon-replay.wasm is damaged: *; rebuild or reinstall"
check textwasm text.wasm "" "gorimon: $tmp/textwasm/gorimon-replay.wasm is damaged: expected magic word *; rebuild or reinstall"
echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
