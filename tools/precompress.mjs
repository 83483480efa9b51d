#!/usr/bin/env node
// Build step: writes FILE.br and FILE.gz beside each FILE given, for a
// server that sends files compressed ahead of time (gorimon-server --site, or a web
// server's precompressed files). Pictures and sounds, compressed already,
// are not given to it.
// usage: node tools/precompress.mjs FILE...
import fs from 'node:fs';
import zlib from 'node:zlib';

for (const file of process.argv.slice(2)) {
  const raw = fs.readFileSync(file);
  fs.writeFileSync(file + '.br', zlib.brotliCompressSync(raw, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: raw.length,
    },
  }));
  fs.writeFileSync(file + '.gz', zlib.gzipSync(raw, { level: 9 }));  // no name or time in it: the same bytes every build
}
