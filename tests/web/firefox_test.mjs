// The page in a second engine: Debian's firefox-esr, headless, driven by
// puppeteer-core over WebDriver BiDi:
//   node firefox_test.mjs SITE-FOLDER LINUX-GORIMON
// Loads the page and plays it with keys as the Chromium test does: the
// first frame, the menu, Enter, play, a held arrow walks him off his start
// cell (its floor from the Linux build), Esc; and the picture's size follows
// the window.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';
import { canvasRgb, countColour, PATIENCE, readPng, serve, sleep, waitFor, waitForCount } from './lib.mjs';

const [site, linux] = process.argv.slice(2).map((p) => path.resolve(p));
const here = path.dirname(fileURLToPath(import.meta.url));
let passed = 0, failed = 0;

function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

const RGB = (c) => [c & 0xff, (c >> 8) & 0xff, (c >> 16) & 0xff];
const TITLE_BACKGROUND = RGB(0xa0ffa0), MENU_ENTER = RGB(0x0088cc), INTRO_BACKGROUND = RGB(0xffa020);
const PLAY_BACKGROUND = RGB(0xffa010), PAUSE_TEXT = RGB(0x0000ff);
const PAUSE_BOX = [180, 100, 470, 160];
const START_CELL = [304, 224, 336, 256];  // the old man's 32 x 32 at (36, 26)

function region(rgb, [x0, y0, x1, y1]) {
  const out = [];
  for (let y = y0; y < y1; y++) out.push(rgb.subarray((y * 640 + x0) * 3, (y * 640 + x1) * 3));
  return Buffer.concat(out);
}

// The floor under his start cell once he has stepped off it, from Linux.
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-firefox-test-'));
fs.writeFileSync(path.join(work, 'script.txt'), '6200 key Enter\n11600 down Right\n12600 shot start.png\n12700 end\n');
execFileSync(linux, ['--replay', 'script.txt'], { cwd: work });
const floor = region(readPng(path.join(work, 'start.png')).rgb, START_CELL);

const { server, origin } = await serve(site, here);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-firefox-'));
const browser = await puppeteer.launch({
  browser: 'firefox',
  executablePath: process.env.FIREFOX || '/usr/bin/firefox-esr',
  headless: true,
  userDataDir: profile,
});
try {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.setViewport({ width: 800, height: 600 });
  await page.goto(origin + '/');
  check(await waitFor(page, () => window.gorimon && window.gorimon.firstFrameMs !== null, 20000), 'the page draws a first frame');
  check((await countColour(page, TITLE_BACKGROUND)) > 200000, "the canvas shows the title's colours");
  check(await waitForCount(page, MENU_ENTER, [380, 370, 640, 410], (n) => n > 0, 15000), 'the menu appears');
  await page.keyboard.press('Enter');
  check(await waitForCount(page, INTRO_BACKGROUND, [0, 0, 640, 480], (n) => n > 150000, 3000), 'Enter starts the day intro');
  check(await waitForCount(page, PLAY_BACKGROUND, [0, 380, 280, 450], (n) => n > 5000, 8000), 'play starts after the intro');
  let standing = false;  // the first tick draws him
  for (const end = Date.now() + 2000 * PATIENCE; !standing && Date.now() < end; await sleep(20))
    standing = !region(await canvasRgb(page), START_CELL).equals(floor);
  await page.keyboard.down('ArrowRight');
  let walked = false;
  for (const end = Date.now() + 3000 * PATIENCE; !walked && Date.now() < end; await sleep(50))
    walked = region(await canvasRgb(page), START_CELL).equals(floor);
  await page.keyboard.up('ArrowRight');
  check(standing && walked, 'holding an arrow walks: the start cell turns back into floor');
  await page.keyboard.press('Escape');
  check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n > 1500, 2000), 'Esc pauses');
  await page.keyboard.press('Escape');
  check(await waitForCount(page, PAUSE_TEXT, PAUSE_BOX, (n) => n < 200, 2000), 'and Esc resumes');
  for (const [width, height, w] of [[800, 600, 640], [1500, 1100, 1280], [500, 300, 346]]) {
    await page.setViewport({ width, height });
    const ok = await waitFor(page, (w) => Math.abs(document.getElementById('screen').getBoundingClientRect().width - w) < 0.5, 3000, w);
    check(ok, `${width} x ${height}: a picture ${w} wide`);
  }
  check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
} finally {
  await browser.close();
  server.close();
  fs.rmSync(profile, { recursive: true, force: true });
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
