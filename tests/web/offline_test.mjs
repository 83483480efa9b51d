// The page installed and offline, in Debian's Chromium:
//   node offline_test.mjs SITE-FOLDER CMAKE
// Chromium's own manifest and installability checks; one visit keeps the
// whole site, so that with the server gone the game still loads and plays;
// a new build (its service worker made again by web/offline.cmake, as the
// build does) replaces the old copy on the next visit, and the page says so
// with a button that reloads.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, readPng, serve, waitFor, waitForCount } from './lib.mjs';

const [source, cmake] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-offline-test-'));
const site = path.join(work, 'site');
let passed = 0, failed = 0;

function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const RGB = (c) => [c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff];
const MENU_ENTER = RGB(0x0088cc), INTRO_BACKGROUND = RGB(0xffa020);

// A copy of the site that the test can rebuild; the server can be "gone"
// (every connection refused) and back.
fs.cpSync(path.resolve(source), site, { recursive: true });
const { server, origin } = await serve(site, here);
let gone = false;
const [handler] = server.listeners('request');
server.removeAllListeners('request');
server.on('request', (req, res) => (gone ? req.socket.destroy() : handler(req, res)));

// What the build says the site holds (beside the site folder).
const list = path.join(path.dirname(path.resolve(source)), 'site-files.txt');
const siteFiles = () => fs.readFileSync(list, 'utf8').split('\n').filter((f) => f !== '').sort();
const cacheName = () => fs.readFileSync(path.join(site, 'sw.js'), 'utf8').match(/const CACHE = '([^']+)'/)[1];

// What the page's origin keeps: cache name -> the paths in it.
const kept = (page) =>
  page.evaluate(async () => {
    const out = {};
    for (const name of await caches.keys())
      out[name] = (await (await caches.open(name)).keys()).map((r) => new URL(r.url).pathname).sort();
    return out;
  });

async function playsFromTheMenu(page) {
  const started = await waitFor(page, () => window.gorimon && window.gorimon.firstFrameMs !== null, 10000);
  const menu = started && (await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 12000));
  if (menu) await page.keyboard.press('Enter');
  return menu && (await waitForCount(page, INTRO_BACKGROUND, [0, 0, 640, 480], (n) => n > 150000, 3000));
}

const { browser, close } = await launch();
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));

  // 1. The first visit: the worker takes the page and keeps every file.
  await page.goto(origin + '/');
  check(await playsFromTheMenu(page), 'the first visit plays');
  check(await waitFor(page, () => navigator.serviceWorker.controller !== null, 15000), 'a service worker controls the page');
  const first = cacheName();
  check(!(await page.evaluate(() => gorimon.updateReady)), 'the first visit says nothing of a new version');
  let caches = await kept(page);
  const expected = ['/', ...siteFiles().map((f) => '/' + f)].sort();
  check(JSON.stringify(Object.keys(caches)) === JSON.stringify([first]) &&
    JSON.stringify(caches[first]) === JSON.stringify(expected),
    `one cache, named for this build (${first}), with every file of the site: ` + JSON.stringify(caches));

  // 2. Chromium's own checks: the manifest parses without a word, and the
  // page can be installed.
  const client = await page.createCDPSession();
  const manifest = await client.send('Page.getAppManifest');
  const data = JSON.parse(manifest.data || '{}');
  check(manifest.errors.length === 0 && /ごりもん/.test(data.name) && /Gorimon/.test(data.name) &&
    ['standalone', 'fullscreen'].includes(data.display) && /^#[0-9a-f]{6}$/i.test(data.theme_color),
    'the manifest: no errors, the name in both languages, a display of its own, a theme colour: ' +
      JSON.stringify(manifest.errors) + ' ' + data.name);
  // The icons: 192 and 512 pixels, each listed for any use and as maskable,
  // pixel art in whole-factor blocks, opaque to the edges, and nothing but
  // the ground outside the middle circle (80 % across) a phone's mask keeps.
  const listed = (size, purpose) =>
    (data.icons || []).find((i) => i.sizes === size && (i.purpose || 'any').split(' ').includes(purpose));
  const crisp = (png, k) => {
    for (let y = 0; y < png.height; y++)
      for (let x = 0; x < png.width; x++) {
        const a = (y * png.width + x) * 3, b = ((y - (y % k)) * png.width + x - (x % k)) * 3;
        if (png.rgb.compare(png.rgb, a, a + 3, b, b + 3) !== 0) return false;
      }
    return true;
  };
  const plainOutsideTheMiddle = (png) => {
    const n = png.width, ground = png.rgb.subarray(0, 3);
    for (let y = 0; y < n; y++)
      for (let x = 0; x < n; x++)
        if (Math.hypot(x + 0.5 - n / 2, y + 0.5 - n / 2) > 0.4 * n &&
            png.rgb.compare(ground, 0, 3, (y * n + x) * 3, (y * n + x) * 3 + 3) !== 0) return false;
    return true;
  };
  for (const [size, k] of [['192x192', 2], ['512x512', 4]]) {
    const any = listed(size, 'any'), maskable = listed(size, 'maskable');
    const png = maskable && readPng(path.join(site, maskable.src));
    check(any && png && png.width === Number(size.split('x')[0]) && png.opaque && crisp(png, k) && plainOutsideTheMiddle(png),
      `the ${size} icon: listed for any use and as maskable, opaque, in crisp ${k} x ${k} blocks, the bowl inside the middle circle`);
  }
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  check(installabilityErrors.length === 0, 'Chromium finds the page installable: ' + JSON.stringify(installabilityErrors));

  // 3. The server gone: the game loads and plays from what was kept.
  gone = true;
  await page.reload();
  check(await playsFromTheMenu(page), 'with the server gone, a reload loads and plays');
  check(await page.evaluate(() => fetch('gorimon.wasm').then((r) => r.ok, () => false)), 'and nothing it fetches fails');

  // 4. A new build: its worker comes with the next visit, and its cache
  // replaces the old one whole.
  gone = false;
  fs.appendFileSync(path.join(site, 'style.css'), '/* the next build */\n');
  execFileSync(cmake, [`-DSITE=${site}`, `-DLIST=${list}`, `-DTEMPLATE=${path.join(here, '../../web/sw.js.in')}`,
    '-P', path.join(here, '../../web/offline.cmake')]);
  const second = cacheName();
  check(second !== first, `a changed file names a new cache: ${first} -> ${second}`);
  await page.reload();
  check(await waitFor(page, () => gorimon.updateReady && !document.getElementById('update').hidden, 15000),
    'the old build, still playing, says a new version is ready');
  check(await waitFor(page, async (n) => JSON.stringify(await caches.keys()) === JSON.stringify([n]), 15000, second),
    'the next visit replaces the old cache with the new build');
  caches = await kept(page);
  check(JSON.stringify(caches[second]) === JSON.stringify(expected), 'every file of the new build is kept');
  gone = true;
  await Promise.all([page.waitForNavigation(), page.click('#update [data-do="reload"]')]);
  check(await playsFromTheMenu(page), 'its reload button, offline, brings the new build, which plays');
  check(!(await page.evaluate(() => gorimon.updateReady)), 'and says nothing more of new versions');
  check(await page.evaluate(() => fetch('style.css').then((r) => r.text()).then((t) => t.includes('the next build'))),
    'and it is the new build that runs');
  check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
} finally {
  await close();
  server.closeAllConnections();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
