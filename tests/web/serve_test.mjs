// make serve's server (gorimon-server --site) on a copy of the built site:
//   node serve_test.mjs SITE-FOLDER GORIMON-SERVER
// The precompressed copy the browser takes, the plain file otherwise, each
// file's type, revalidation (weak tags too), nothing outside the folder
// (through links neither), a client that resets mid-download, and plain
// words when the port is taken or wrong.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const [built, server] = process.argv.slice(2).map((p) => path.resolve(p));
// A copy, with links that lead out of it and a file beside it to reach.
const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-serve-'));
const site = path.join(tmp, 'site');
fs.cpSync(built, site, { recursive: true });
fs.writeFileSync(path.join(tmp, 'secret.txt'), 'not for the web\n');
fs.symlinkSync('/etc/passwd', path.join(site, 'passwd'));
fs.symlinkSync('..', path.join(site, 'up'));
fs.symlinkSync(path.join(tmp, 'secret.txt'), path.join(site, 'secret.txt'));
const db = 'sqlite:' + path.join(tmp, 'board.sqlite');
const args = (listen, folder = site) => ['--listen', listen, '--db', db, '--site', folder];
let log = '';
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// Starts the server on a free port; resolves with its port once it says so.
function start() {
  const child = spawn(server, args('127.0.0.1:0'), { stdio: ['ignore', 'pipe', 'pipe'] });
  child.stderr.on('data', (d) => (log += d));
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ child, port: Number(m[1]) });
    });
    child.on('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
}

function get(port, url, headers = {}, method = 'GET') {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: url, method, headers }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
    });
    req.on('error', reject);
    req.end();
  });
}

function decode(r) {
  const e = r.headers['content-encoding'];
  return e === 'br' ? zlib.brotliDecompressSync(r.body) : e === 'gzip' ? zlib.gunzipSync(r.body) : r.body;
}

const { child, port } = await start();
try {
  const raw = (f) => fs.readFileSync(path.join(site, f));
  const cases = [
    // url, Accept-Encoding, file, encoding sent, content type
    ['/', 'gzip, deflate, br, zstd', 'index.html', 'br', 'text/html; charset=utf-8'],
    ['/gorimon.wasm', 'gzip, deflate', 'gorimon.wasm', 'gzip', 'application/wasm'],
    ['/gorimon.wasm', 'br;q=0, gzip;q=0.5', 'gorimon.wasm', 'gzip', 'application/wasm'],
    ['/gorimon-ja.glyphs', 'br', 'gorimon-ja.glyphs', 'br', 'application/octet-stream'],
    ['/page.js?x=1', '', 'page.js', undefined, 'text/javascript; charset=utf-8'],
    ['/style.css', 'identity', 'style.css', undefined, 'text/css; charset=utf-8'],
    ['/3.mp3', 'gzip, br', '3.mp3', undefined, 'audio/mpeg'],
    ['/favicon.png', 'gzip, br', 'favicon.png', undefined, 'image/png'],
  ];
  for (const [url, accept, file, encoding, type] of cases) {
    const r = await get(port, url, accept ? { 'Accept-Encoding': accept } : {});
    check(r.status === 200 && r.headers['content-encoding'] === encoding && r.headers['content-type'] === type &&
      decode(r).equals(raw(file)) && Number(r.headers['content-length']) === r.body.length &&
      r.headers['cache-control'] === 'no-cache' && !!r.headers.etag,
      `${url} (Accept-Encoding: ${accept || 'none'}): ${file} as ${encoding || 'itself'}, ${type}, no-cache with an ETag`);
  }
  const wasm = await get(port, '/gorimon.wasm', { 'Accept-Encoding': 'br' });
  check(wasm.headers.vary === 'Accept-Encoding', 'a file with compressed copies varies by Accept-Encoding');
  const again = await get(port, '/gorimon.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': wasm.headers.etag });
  check(again.status === 304 && again.body.length === 0, 'asked again with its ETag: 304, no body');
  const plain = await get(port, '/gorimon.wasm', { 'If-None-Match': wasm.headers.etag });
  check(plain.status === 200, 'the uncompressed file has an ETag of its own');
  const weak = await get(port, '/gorimon.wasm', { 'Accept-Encoding': 'br', 'If-None-Match': `"x", W/${wasm.headers.etag}` });
  check(weak.status === 304 && weak.headers.etag === wasm.headers.etag, 'a weak W/ tag among others matches too: 304');
  const since = await get(port, '/index.html', { 'If-Modified-Since': (await get(port, '/index.html')).headers['last-modified'] });
  check(since.status === 304, 'not modified since its Last-Modified: 304');
  const head = await get(port, '/', { 'Accept-Encoding': 'gzip' }, 'HEAD');
  check(head.status === 200 && head.body.length === 0 && Number(head.headers['content-length']) === raw('index.html.gz').length,
    'HEAD: the headers of a GET, no body');
  for (const url of ['/nothing.js', '/../secret.txt', '/%2e%2e/secret.txt', '/..%2fsecret.txt', '/passwd',
    '/up/secret.txt', '/secret.txt', '/up/site/index.html'])
    check((await get(port, url)).status === 404, `${url}: 404`);
  const post = await get(port, '/', {}, 'POST');
  check(post.status === 405 && post.headers.allow === 'GET, HEAD', 'POST to a file: 405, GET and HEAD allowed');
  check((await get(port, '/api/health')).status === 200, 'the board answers beside the site');

  // A client that resets its connection in the middle of a download.
  await new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1', () => s.write('GET /gorimon.wasm HTTP/1.1\r\nHost: x\r\n\r\n'));
    s.once('data', () => {
      s.resetAndDestroy();
      resolve();
    });
  });
  const after = await get(port, '/index.html');
  check(after.status === 200, 'a client reset mid-download: the others are answered');
  check(!/error|exception|abort|sanitizer/i.test(log.replace(/^.*\(the client left\)$/gm, '')),
    'and the log says nothing alarming: ' + log.split('\n').filter((l) => /wasm/.test(l)).join(' | '));

  const taken = spawnSync(server, args(`127.0.0.1:${port}`), { encoding: 'utf8', timeout: 10000 });
  check(taken.status === 1 && taken.stderr.includes(`port ${port} is taken`),
    'a port already taken: status 1 and plain words: ' + taken.stderr.trim());
  const bad = spawnSync(server, args('127.0.0.1:eighty'), { encoding: 'utf8', timeout: 10000 });
  check(bad.status === 2 && bad.stderr.includes('port from 0 to 65535'), 'a port that is no number: status 2: ' + bad.stderr.trim());
  const empty = spawnSync(server, args('127.0.0.1:0', tmp), { encoding: 'utf8', timeout: 10000 });
  check(empty.status === 1 && empty.stderr.includes('no index.html'), 'a folder with no site: ' + empty.stderr.trim());
} finally {
  child.kill();
  await new Promise((resolve) => (child.exitCode !== null ? resolve() : child.once('exit', resolve)));
  fs.rmSync(tmp, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
