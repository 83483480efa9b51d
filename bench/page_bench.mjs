// The page beside the native game, measured in one run with their runs
// taking turns (a busy machine weighs on both alike), medians of RUNS (5):
//   - first frame: navigation to the page's first drawn frame (a fresh
//     load, nothing cached, in a running Chromium, gorimon-server on
//     loopback), against launch to the window's first frame under Xvfb;
//   - what the first visit downloads, by file, as the server sent it
//     (compressed), against the native game's files on disk;
//   - one play tick under Node against native (bench/tick_bench.cpp);
//   - CPU while playing, 20 s with keys held: the page's renderer and GPU
//     processes against the game and its X server;
//   - CPU while the title menu waits, 10 s: all of Chromium above an empty
//     page, against the game and its X server.
// usage: node bench/page_bench.mjs SITE GORIMON TICK-BENCH TICK-BENCH.JS GLYPH-FILE
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, sleep } from '../tests/web/lib.mjs';

const [site, gorimon, tickNative, tickNode, glyphs] = process.argv.slice(2).map((p) => path.resolve(p));
const runs = Number(process.env.RUNS || 5);
const here = path.dirname(fileURLToPath(import.meta.url));
const median = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const wallMs = () => performance.timeOrigin + performance.now();
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-bench-'));

// CPU time of every thread of these processes so far, in ms (schedstat
// counts nanoseconds; a process gone counts nothing).
function cpuMs(pids) {
  let ns = 0;
  for (const pid of pids) {
    let tasks = [];
    try {
      tasks = fs.readdirSync(`/proc/${pid}/task`);
    } catch (e) {}
    for (const t of tasks) {
      try {
        ns += Number(fs.readFileSync(`/proc/${pid}/task/${t}/schedstat`, 'utf8').split(' ')[0]);
      } catch (e) {}
    }
  }
  return ns / 1e6;
}
// Share of one core these processes use over the next `seconds`, while
// `during` runs (keys, for one).
async function cpuShare(pids, seconds, during = async () => sleep(seconds * 1000)) {
  const c0 = cpuMs(pids), t0 = performance.now();
  await during();
  return ((cpuMs(pids) - c0) / (performance.now() - t0)) * 100;
}

// The processes of our Chromium (its own profile folder), by type.
function chromium(profile) {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes(profile)) continue;
      const type = (cmd.match(/--type=([\w-]+)/) || [null, 'browser'])[1];
      out.push({ pid, type });
    } catch (e) {}
  }
  return out;
}

// make serve's server (gorimon-server, beside gorimon) on a free port.
function startServer() {
  const board = 'sqlite:' + path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-bench-')), 'board.sqlite');
  const child = spawn(path.join(path.dirname(gorimon), 'gorimon-server'), ['--listen', '127.0.0.1:0', '--site', site, '--db', board],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (d) => {
      const m = (out += d).match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) resolve({ child, origin: `http://127.0.0.1:${m[1]}` });
    });
    child.on('exit', () => reject(new Error('gorimon-server did not start')));
  });
}

// Xvfb without resets, as a desktop's X server keeps running.
function startXvfb() {
  const child = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1024x768x24', '-nolisten', 'tcp', '-noreset'],
    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdio[3].on('data', (d) => {
      out += d;
      if (out.includes('\n')) resolve({ child, display: ':' + out.trim() });
    });
    child.on('exit', () => reject(new Error('Xvfb did not start')));
  });
}

const env = (display) => ({ ...process.env, DISPLAY: display, XDG_STATE_HOME: work, GORIMON_STATS: '1' });
const xdotool = (display, ...args) => execFileSync('xdotool', args, { env: env(display), stdio: ['ignore', 'pipe', 'ignore'] }).toString();

// The native game: launch to first frame, from its own report at exit.
async function nativeFirstFrame(display) {
  const launched = wallMs();
  const child = spawn(gorimon, [], { cwd: work, env: env(display), stdio: ['ignore', 'ignore', 'pipe'] });
  let err = '';
  child.stderr.on('data', (d) => (err += d));
  await sleep(1500);
  child.kill('SIGINT');
  await new Promise((r) => child.on('exit', r));
  const m = err.match(/first frame .* at ([\d.]+) s on the wall clock/);
  if (!m) throw new Error('the game reported no first frame: ' + err);
  return Number(m[1]) * 1000 - launched;
}

// Four arrows in turn, a second each, and Enter every two seconds (a new
// game after a game over), for `seconds`.
async function play(seconds, keyDown, keyUp, press) {
  const arrows = ['Left', 'Up', 'Right', 'Down'];
  for (let s = 0; s < seconds; s++) {
    const arrow = arrows[s % 4];
    await keyDown(arrow);
    if (s % 2 === 1) await press('Enter');
    await sleep(1000);
    await keyUp(arrow);
  }
}

// The native game at its title menu, then playing: [idle %, play %] of
// the game and the X server.
async function nativeCpu(xvfb) {
  const child = spawn(gorimon, [], { cwd: work, env: env(xvfb.display), stdio: 'ignore' });
  try {
    xdotool(xvfb.display, 'search', '--sync', '--onlyvisible', '--pid', String(child.pid));
    const win = xdotool(xvfb.display, 'search', '--pid', String(child.pid)).split('\n')[0];
    xdotool(xvfb.display, 'windowfocus', win);
    await sleep(8000);  // the title and its two banners; the menu waits
    const pids = [child.pid, xvfb.child.pid];
    const idle = await cpuShare(pids, 10);
    xdotool(xvfb.display, 'key', 'Return');
    await sleep(4200);  // the day's intro
    const name = (k) => (k === 'Enter' ? 'Return' : k);
    const playing = await cpuShare(pids, 20, () =>
      play(20, async (k) => xdotool(xvfb.display, 'keydown', name(k)), async (k) => xdotool(xvfb.display, 'keyup', name(k)),
        async (k) => xdotool(xvfb.display, 'key', name(k))));
    return [idle, playing];
  } finally {
    child.kill('SIGINT');
    await new Promise((r) => child.on('exit', r));
  }
}

// The page, fresh and uncached: navigation to its first frame, and what it
// fetched (path -> [bytes sent, encoding]) once the network is quiet.
async function pageLoad(browser, origin) {
  const page = await browser.newPage();
  await page.setCacheEnabled(false);
  const files = new Map();
  page.on('response', (r) => {
    const h = r.headers();
    files.set(new URL(r.url()).pathname, [Number(h['content-length'] || 0), h['content-encoding'] || '']);
  });
  await page.goto(origin + '/');
  while ((await page.evaluate(() => window.gorimon && window.gorimon.firstFrameMs)) == null) await sleep(10);
  const ms = await page.evaluate(() => window.gorimon.firstFrameMs);
  await page.waitForNetworkIdle({ idleTime: 300 });
  await page.close();
  return { ms, files };
}

// All of Chromium while an empty page, then the game's title menu, wait;
// then the page's renderer and GPU process while it plays.
async function pageCpu(browser, origin, profile) {
  const page = await browser.newPage();
  await page.goto('about:blank');
  await sleep(2000);
  const all = () => chromium(profile).map((p) => p.pid);
  const empty = await cpuShare(all(), 10);
  await page.goto(origin + '/');
  await page.bringToFront();
  await sleep(8000);  // the title and its two banners; the menu waits
  const title = await cpuShare(all(), 10);
  await page.keyboard.press('Enter');
  await sleep(4200);
  const drawing = chromium(profile).filter((p) => p.type === 'renderer' || p.type === 'gpu-process').map((p) => p.pid);
  const frames0 = await page.evaluate(() => window.gorimon.frames);
  const playing = await cpuShare(drawing, 20, () =>
    play(20, (k) => page.keyboard.down(k === 'Enter' ? k : 'Arrow' + k), (k) => page.keyboard.up('Arrow' + k),
      (k) => page.keyboard.press(k)));
  const frames = (await page.evaluate(() => window.gorimon.frames)) - frames0;
  await page.close();
  return { idleAbove: title - empty, empty, title, playing, frames };
}

// [wall clock, CPU time] of one play tick, in µs.
function tick(command, args) {
  const out = execFileSync(command, args).toString();
  const m = out.match(/one play tick: ([\d.]+) us(?:.*CPU time ([\d.]+) us)?/);
  if (!m) throw new Error(out);
  return [Number(m[1]), m[2] === undefined ? NaN : Number(m[2])];  // an older tick_bench tells no CPU time
}

const server = await startServer();
const xvfb = await startXvfb();
const { browser, close } = await launch();
const profile = (await browser.process()).spawnargs.find((a) => a.startsWith('--user-data-dir=')).split('=')[1];
const rows = { first: [], firstNative: [], tickNode: [], tickNative: [], cpuNode: [], cpuNative: [], idle: [], idleNative: [], play: [], playNative: [], frames: [] };
let files = null;
try {
  await pageLoad(browser, server.origin);  // Chromium's own first start is no page's
  for (let i = 0; i < runs; i++) {
    rows.firstNative.push(await nativeFirstFrame(xvfb.display));
    const load = await pageLoad(browser, server.origin);
    rows.first.push(load.ms);
    files = load.files;
  }
  for (let i = 0; i < runs; i++) {
    const [native, nativeCpu] = tick(tickNative, [glyphs]);
    const [node, nodeCpu] = tick('node', [tickNode, glyphs]);
    rows.tickNative.push(native);
    rows.cpuNative.push(nativeCpu);
    rows.tickNode.push(node);
    rows.cpuNode.push(nodeCpu);
  }
  for (let i = 0; i < runs; i++) {
    const [idle, playing] = await nativeCpu(xvfb);
    rows.idleNative.push(idle);
    rows.playNative.push(playing);
    const p = await pageCpu(browser, server.origin, profile);
    rows.idle.push(p.idleAbove);
    rows.play.push(p.playing);
    rows.frames.push(p.frames);
  }
} finally {
  await close();
  server.child.kill();
  xvfb.child.kill();
  fs.rmSync(work, { recursive: true, force: true });
}

const pairRatio = (a, b) => median(a.map((x, i) => x / b[i]));
const f = (x, d = 1) => x.toFixed(d);
console.log(`\nThe page beside the native game: medians of ${runs} runs taking turns (page / native: the median of the pairs' ratios)`);
console.log('what'.padEnd(52) + 'page'.padStart(12) + 'native'.padStart(12) + 'page / native'.padStart(15));
const row = (what, page, native, unit, d = 1) =>
  console.log(what.padEnd(52) + `${f(median(page), d)} ${unit}`.padStart(12) + `${f(median(native), d)} ${unit}`.padStart(12) +
    f(pairRatio(page, native), 2).padStart(15));
row('first frame after navigation / launch', rows.first, rows.firstNative, 'ms', 0);
row('one play tick (Node / native), wall clock', rows.tickNode, rows.tickNative, 'us', 2);
row('one play tick (Node / native), CPU time', rows.cpuNode, rows.cpuNative, 'us', 2);
row('CPU playing, 20 s, keys held (% of a core)', rows.play, rows.playNative, '%', 2);
console.log('what'.padEnd(52) + 'page'.padStart(12) + 'native'.padStart(12));
console.log('CPU at the waiting title menu, 10 s (% of a core)'.padEnd(52) + `${f(median(rows.idle), 2)} %`.padStart(12) +
  `${f(median(rows.idleNative), 2)} %`.padStart(12));
console.log('  page: all of Chromium above an empty page; play: renderer and GPU process; native: the game and its X server');
console.log(`  frames the page drew in its 20 s of play: ${median(rows.frames)}`);

// What the first visit downloaded, as sent; and the native game's files.
let sent = 0, raw = 0;
console.log('\nthe first visit downloads (gorimon-server, as Chromium asked for it):');
for (const [p, [bytes, encoding]] of [...files].sort()) {
  const file = path.join(site, p.endsWith('/') ? p + 'index.html' : p);
  const size = fs.existsSync(file) ? fs.statSync(file).size : 0;
  sent += bytes;
  raw += size;
  console.log(`  ${p.padEnd(22)} ${f(bytes / 1000).padStart(7)} kB ${(encoding || 'as is').padEnd(6)} (${f(size / 1000)} kB)`);
}
console.log(`  ${'all'.padEnd(22)} ${f(sent / 1000).padStart(7)} kB        (${f(raw / 1000)} kB), ${files.size} files`);
const gzipOnly = [...files.keys()].reduce((s, p) => {
  const file = path.join(site, p.endsWith('/') ? p + 'index.html' : p);
  return s + (fs.existsSync(file + '.gz') ? fs.statSync(file + '.gz').size : fs.existsSync(file) ? fs.statSync(file).size : 0);
}, 0);
console.log(`  the same to a browser that takes gzip only: ${f(gzipOnly / 1000)} kB`);
const nativeFiles = [gorimon, path.join(path.dirname(gorimon), 'gorimon-window.so'),
  ...[2, 3, 4, 5, 6].map((n) => path.join(path.dirname(gorimon), n + '.wav'))].filter((p) => fs.existsSync(p));
console.log(`native: the program, its window module and the five WAVs on disk: ${
  f(nativeFiles.reduce((s, p) => s + fs.statSync(p).size, 0) / 1000)} kB`);
