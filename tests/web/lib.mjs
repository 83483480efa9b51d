// Shared by the browser test and the page benchmark: a static server for
// the site on loopback, Debian's Chromium through puppeteer-core, PNG reading.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import puppeteer from 'puppeteer-core';

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.wav': 'audio/wav',
  '.mp3': 'audio/mpeg',
  '.txt': 'text/plain; charset=utf-8',
  '.webmanifest': 'application/manifest+json',
};

// Serves `site` on 127.0.0.1 (a free port). `/test/NAME` serves NAME from
// `extra`; `/without-FILE/...` serves the site with FILE missing, and
// `/broken-FILE/...` with FILE's bytes replaced by junk.
export async function serve(site, extra) {
  const server = http.createServer((req, res) => {
    let p = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    let root = site, missing = null, broken = null, m;
    if ((m = p.match(/^\/test\/(.*)$/))) {
      root = extra;
      p = '/' + m[1];
    } else if ((m = p.match(/^\/(without|broken)-([\w.-]+)(\/.*)$/))) {
      if (m[1] === 'without') missing = m[2];
      else broken = m[2];
      p = m[3];
    }
    if (p.endsWith('/')) p += 'index.html';
    const file = path.join(root, path.normalize(p));
    if (!file.startsWith(root) || path.basename(file) === missing || !fs.existsSync(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' });
      res.end('not found');
      return;
    }
    const body = path.basename(file) === broken ? Buffer.from('<html>junk</html>') : fs.readFileSync(file);
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    res.end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, origin: `http://127.0.0.1:${server.address().port}` };
}

export async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profile,
    args: [
      '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--force-color-profile=srgb', '--window-size=800,600',
    ],
  });
  const close = async () => {
    await browser.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { browser, close };
}

// An 8-bit RGB or RGBA PNG (what the Linux build writes) as RGB bytes.
export function readPng(file) {
  const buf = fs.readFileSync(file);
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < buf.length) {
    const length = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0);
      height = data.readUInt32BE(4);
      if (data[8] !== 8 || (data[9] !== 2 && data[9] !== 6) || data[12] !== 0) throw new Error(file + ': unsupported PNG');
      channels = data[9] === 2 ? 3 : 4;
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 3);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i++) {
      const a = i >= channels ? row[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      row[i] = (row[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x++) row.copy(out, (y * width + x) * 3, x * channels, x * channels + 3);
    prev = row;
  }
  return { width, height, rgb: out, opaque: channels === 3 };
}

// The canvas as RGB bytes.
export async function canvasRgb(page) {
  const b64 = await page.evaluate(() => {
    const d = document.getElementById('screen').getContext('2d').getImageData(0, 0, 640, 480).data;
    let s = '';
    for (let i = 0; i < d.length; i += 0x8000) s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
    return btoa(s);
  });
  return rgbaToRgb(Buffer.from(b64, 'base64'));
}

export function rgbaToRgb(rgba) {
  const out = Buffer.alloc((rgba.length / 4) * 3);
  for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
    out[j] = rgba[i];
    out[j + 1] = rgba[i + 1];
    out[j + 2] = rgba[i + 2];
  }
  return out;
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A wait's bound is how long a quiet machine needs, times this: a wait
// that succeeds ends as soon as it does, and a loaded machine (ctest's
// parallel suites, other work) can be several times slower.
export const PATIENCE = 5;

// Waits until `fn` (run in the page) answers true; false after `ms`.
export async function waitFor(page, fn, ms, ...args) {
  const end = Date.now() + ms * PATIENCE;
  for (;;) {
    if (await page.evaluate(fn, ...args)) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}

// How many canvas pixels in [x0, x1) x [y0, y1) have exactly this colour.
export function countColour(page, rgb, box = [0, 0, 640, 480]) {
  return page.evaluate(
    (rgb, [x0, y0, x1, y1]) => {
      const d = document.getElementById('screen').getContext('2d').getImageData(x0, y0, x1 - x0, y1 - y0).data;
      let n = 0;
      for (let i = 0; i < d.length; i += 4) if (d[i] === rgb[0] && d[i + 1] === rgb[1] && d[i + 2] === rgb[2]) n++;
      return n;
    },
    rgb,
    box,
  );
}

// Waits until the count of a colour in a box passes `test`.
export async function waitForCount(page, rgb, box, test, ms) {
  const end = Date.now() + ms * PATIENCE;
  for (;;) {
    if (test(await countColour(page, rgb, box))) return true;
    if (Date.now() > end) return false;
    await sleep(50);
  }
}
