// The page's hall of fame in Debian's Chromium:
//   node fame_test.mjs SITE-FOLDER LINUX-GORIMON GORIMON-SERVER
// Games are played on a clock the test moves (performance.now and
// setTimeout stand in for the browser's), so the keys of a known game land
// at its own instants and each game ends as its Linux replay does, in a
// moment of real time.
//   1. A page that kept only localStorage: its high score and best game
//      become the first entry, found in the recording (day, start).
//   2. Three games: the name asked once (and shown as text), the panel's
//      ten in order with the last game's place marked, "watch" from the
//      game's start (the Linux shot of it), no shared board on a static
//      server, axe-core with the panel and the dialog.
//   3. Storage full before a new best: said on the page, the score kept.
//   4. Served by gorimon-server: a game sent, its place on the shared
//      board, a board entry watched.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canvasRgb, launch, readPng, serve, waitFor } from './lib.mjs';

const [site, linux, server] = process.argv.slice(2).map((p) => path.resolve(p));
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-fame-test-'));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}

// The Linux replay of a script: its trace's lines as objects, and a shot.
function replay(script, name, more = []) {
  fs.writeFileSync(path.join(work, name + '.txt'), script);
  const trace = execFileSync(linux, ['--replay', name + '.txt', '--trace', '-', ...more], { cwd: work, encoding: 'utf8', maxBuffer: 1 << 28 });
  return trace.trim().split('\n').map((l) => JSON.parse(l));
}
const GAME_OVER = 500, INTRO = 40;
// Three games of known scores: the golden bot's game, left alone after its
// first, third and fourth toppings (every key let go there: the cooks end
// it), up to the first line a page cannot type.
const bot = fs.readFileSync(path.join(here, '..', 'golden', 'bot-day7.txt'), 'utf8').split('\n')
  .filter((l) => /^\d+ /.test(l) && !/ end$/.test(l)).map((l) => l.split(' '));
const typable = bot.slice(0, bot.findIndex(([, verb, key]) => verb === 'focus' || (verb === 'key' && !['Enter', 'Esc', 'Space'].includes(key))));
const script = (lines, endMs) => lines.map((l) => l.join(' ')).join('\n') + `\n${endMs} end\n`;
const botTrace = replay(script(typable, Number(typable[typable.length - 1][0]) + 1), 'bot');
const toppings = botTrace.filter((s, i) => i > 0 && s.score > botTrace[i - 1].score).map((s) => s.t);
// The menu's Enter that began the game.
const firstEnter = botTrace.find((s, i) => s.ev === 'key' && s.phase === INTRO && botTrace[i - 1].menuKeysOn === 1).t;
// A live clock runs the ticks due at an input's instant before it (a
// replay's line comes before them), so a held key that goes down or up at
// a tick's instant is sent a millisecond before: the game sees it between
// the same two ticks. A typed key runs the game's handler, whose instant
// counts: none may fall on a tick.
function leftAfter(k, name) {
  const at = toppings[k - 1] + 1;
  const lines = typable.filter((l) => Number(l[0]) < at);
  const held = new Set();
  for (const [, verb, key] of lines) verb === 'down' ? held.add(key) : verb === 'up' && held.delete(key);
  for (const key of held) lines.push([String(at), 'up', key]);
  const trace = replay(script(lines, at + 600000), name);
  const over = trace.find((s) => s.phase === GAME_OVER);
  if (!over) throw new Error(name + ': no game over');
  const ticks = new Set(trace.filter((s) => s.ev !== 'key' && s.ev !== 'start').map((s) => s.t));
  const live = lines.map(([t, verb, key]) => {
    if (!ticks.has(Number(t))) return [Number(t), verb, key];
    if (verb === 'key') throw new Error(`${name}: a typed key on a tick at ${t}`);
    return [Number(t) - 1, verb, key];
  });
  return { lines, live, score: over.score, day: over.day, endMs: over.t };
}
const one = leftAfter(1, 'one'), two = leftAfter(3, 'two'), whole = leftAfter(4, 'whole');
check(one.score < two.score && two.score < whole.score,
  `three games of known scores: ${one.score}, ${two.score}, ${whole.score} (days ${one.day}, ${two.day}, ${whole.day})`);

// The clock the test moves: performance.now and setTimeout in the page.
function testClock() {
  const timers = new Map();
  let seq = 0, now = 0;
  const real = [window.setTimeout, window.clearTimeout];
  performance.now = () => now;
  window.setTimeout = (fn, ms = 0, ...args) => {
    timers.set(++seq, { at: now + Math.max(0, Number(ms) || 0), fn, args });
    return seq;
  };
  window.clearTimeout = (id) => timers.delete(id);
  // Runs the timers due before t (and at t with `through`), then stands at t.
  const to = (t, through = false) => {
    for (;;) {
      let next = null;
      for (const [id, x] of timers) if ((x.at < t || (through && x.at === t)) && (!next || x.at < next.x.at)) next = { id, x };
      if (!next) break;
      timers.delete(next.id);
      now = Math.max(now, next.x.at);
      if (typeof next.x.fn === 'function') next.x.fn(...next.x.args);
    }
    now = Math.max(now, t);
  };
  // The browser's own timers for a while (axe-core waits on them).
  const aside = async (fn) => {
    const fake = [window.setTimeout, window.clearTimeout];
    [window.setTimeout, window.clearTimeout] = real;
    try {
      return await fn();
    } finally {
      [window.setTimeout, window.clearTimeout] = fake;
    }
  };
  window.testClock = { to, aside, get now() { return now; } };
}

// Plays a game's lines from the title (the game began at the clock's 0),
// each at its own instant, then runs the clock on to its game over.
async function play(page, g) {
  await page.evaluate((lines, endMs) => {
    const KEY = { Enter: ['Enter', 'Enter'], Esc: ['Escape', 'Escape'], Space: ['Space', ' '], Up: ['ArrowUp', 'ArrowUp'],
      Down: ['ArrowDown', 'ArrowDown'], Left: ['ArrowLeft', 'ArrowLeft'], Right: ['ArrowRight', 'ArrowRight'],
      KP2: ['Numpad2', '2'], KP4: ['Numpad4', '4'], KP6: ['Numpad6', '6'], KP8: ['Numpad8', '8'] };
    const send = (type, [code, key]) => dispatchEvent(new KeyboardEvent(type, { code, key, bubbles: true, cancelable: true }));
    for (const [t, verb, name] of lines) {
      testClock.to(Number(t));
      if (verb !== 'up') send('keydown', KEY[name]);
      if (verb !== 'down') send('keyup', KEY[name]);
    }
    testClock.to(endMs, true);
  }, g.live, g.endMs);
  // Every line recorded, each within a millisecond of its own instant.
  const recorded = (await page.evaluate(() => gorimon.recording())).split('\n').filter((l) => /^\d+ (key|down|up) /.test(l))
    .map((l) => l.split(' '));
  return recorded.length === g.lines.length &&
    recorded.every(([t, verb, key], i) => verb === g.lines[i][1] && key === g.lines[i][2] && Math.abs(t - g.lines[i][0]) <= 1);
}

async function open(context, origin, query = '') {
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  // A static server has no board: the browser logs its 404.
  page.on('console', (m) => m.type() === 'error' && !/\/api\/health$/.test(m.location().url || '') && errors.push(m.text()));
  await page.setBypassCSP(true);  // to let axe in
  await page.evaluateOnNewDocument(testClock);
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(origin + '/' + query);
  await waitFor(page, () => window.gorimon && gorimon.started && gorimon.overlay !== null && gorimon.fame, 20000);
  await page.evaluate(() => testClock.to(1));  // the hall of fame opens its database
  await waitFor(page, () => gorimon.fame.ready, 20000);
  return { page, errors };
}
const fameOf = (page) => page.evaluate(() => JSON.parse(JSON.stringify(gorimon.fame)));
const untilEntered = (page, score) =>
  waitFor(page, (s) => gorimon.fame.last && gorimon.fame.last.score === s && (gorimon.fame.last.rank > 0 || gorimon.fame.kept), 20000, score);
const axePath = path.join(here, 'node_modules/axe-core/axe.min.js');
async function axe(page) {
  await page.addScriptTag({ path: axePath });
  return page.evaluate(async () => (await testClock.aside(() => axe.run())).violations
    .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
}

const statics = await serve(site, work);
const { browser, close } = await launch();
let board = null;
try {
  // 1. Upgrade: localStorage's high score and best game, the first entry.
  {
    const context = await browser.createBrowserContext();
    const setup = await context.newPage();
    await setup.goto(statics.origin + '/test/nothing');
    const best = '# gorimon: a game played in the page, 2026-12-17 19:20\n' + script(whole.lines, whole.endMs + 1);
    await setup.evaluate((score, best) => {
      localStorage.setItem('gorimon.highScore', String(score));
      localStorage.setItem('gorimon.bestGame', best);
    }, whole.score, best);
    await setup.close();
    const { page, errors } = await open(context, statics.origin, '?lang=en');
    const f = await fameOf(page);
    const e = f.entries[0] || {};
    check(f.entries.length === 1 && e.score === whole.score && e.day === whole.day && e.startMs === firstEnter &&
      e.date === '2026-12-17 19:' + String(20 + Math.floor(whole.endMs / 60000)).padStart(2, '0') && f.recordings[e.id] && f.hasBest,
      'a page that kept its best in localStorage: that game is the first entry, its day and start found: ' + JSON.stringify(e));
    const left = await page.evaluate(() => [localStorage.getItem('gorimon.highScore'), localStorage.getItem('gorimon.bestGame')]);
    check(left[0] === String(whole.score) && left[1] === null,
      'the high score stays where it was read, the best game moved out of localStorage');
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
    await context.close();
  }

  // 2. Three games; the name; the panel; watching an entry.
  {
    const context = await browser.createBrowserContext();
    let { page, errors } = await open(context, statics.origin, '?lang=en');
    check(await play(page, one), 'the keys land at their own instants (within a millisecond)');
    check(await untilEntered(page, one.score), `the first game ends with ${one.score} and enters`);
    check(await waitFor(page, () => !document.getElementById('name-dialog').hidden &&
      document.activeElement === document.getElementById('name-input'), 10000), 'the name is asked, the focus in its field');
    await page.keyboard.type('  ');
    await page.keyboard.press('Enter');
    check(await page.evaluate(() => !document.getElementById('name-dialog').hidden &&
      document.getElementById('name-error').textContent !== '' && document.getElementById('name-input').getAttribute('aria-invalid') === 'true'),
      'a blank name: said so, the dialog stays');
    const axeDialog = await axe(page);
    check(axeDialog.length === 0, 'axe-core finds nothing with the name dialog: ' + axeDialog.join('; '));
    await page.evaluate(() => (document.getElementById('name-input').value = ''));
    await page.type('#name-input', '<b>x</b>');
    await page.keyboard.press('Enter');
    check(await waitFor(page, () => document.getElementById('name-dialog').hidden && gorimon.fame.name === '<b>x</b>' &&
      gorimon.fame.entries[0].name === '<b>x</b>', 10000), 'the name is kept, and the game already in takes it');
    await page.close();

    // The next two, each in a page of its own: the name is not asked again.
    for (const g of [whole, two]) {
      ({ page, errors } = await open(context, statics.origin, '?lang=en'));
      await play(page, g);
      check(await untilEntered(page, g.score), `a game with ${g.score} enters`);
      if (g !== two) await page.close();
    }
    check(await page.evaluate(() => document.getElementById('name-dialog').hidden), 'the name is asked once');
    await page.click('#fame-button');
    check(await waitFor(page, () => gorimon.fame.board === false, 10000), 'a static server: no shared board');
    const shown = await page.evaluate(() => ({
      rows: [...document.querySelectorAll('#fame table.local tbody tr')].map((tr) => [...tr.cells].slice(0, 4).map((c) => c.textContent)),
      marked: [...document.querySelectorAll('#fame table.local tbody tr')].findIndex((tr) => tr.getAttribute('aria-current') === 'true'),
      markup: document.querySelectorAll('#fame tbody b').length, board: document.querySelector('#fame .board').hidden,
      send: document.querySelector('#fame .send').hidden, watch: [...document.querySelectorAll('#fame table.local tbody button')].map((b) => !b.disabled),
      dates: [...document.querySelectorAll('#fame table.local tbody tr')].map((tr) => tr.cells[4].textContent + ' ' + tr.cells[5].textContent),
    }));
    const want = [whole, two, one].map((g, i) => [String(i + 1), String(g.score), String(g.day), '<b>x</b>']);
    check(JSON.stringify(shown.rows) === JSON.stringify(want), 'the panel lists the three best first, names as text: ' + JSON.stringify(shown.rows));
    check(shown.marked === 1 && shown.markup === 0 && shown.board && shown.send && shown.watch.every(Boolean) &&
      shown.dates.every((d) => /^\d{4}-\d\d-\d\d \d\d:\d\d \d+:\d\d$/.test(d)),
      'the last game\'s place marked, no markup from a name, each with its date, length and "watch": ' + JSON.stringify(shown));
    const axePanel = await axe(page);
    check(axePanel.length === 0, 'axe-core finds nothing with the panel open: ' + axePanel.join('; '));
    // Watch the best: it stands on the Linux picture of its start (the
    // clock here does not move on by itself).
    const start = (() => {
      const lines = whole.lines.filter((l) => Number(l[0]) <= firstEnter).map((l) => l.join(' '));
      replay(lines.join('\n') + `\n${firstEnter} shot start.png\n${firstEnter + 1} end\n`, 'start', ['--lang', 'en']);
      return readPng(path.join(work, 'start.png')).rgb;
    })();
    await page.click('#fame table.local tbody tr:first-child button');
    check(await waitFor(page, () => gorimon.overlay.watch === 1 && document.getElementById('fame').hidden, 10000),
      'its "watch" watches it, the panel put away');
    const seen = await canvasRgb(page);
    if (process.env.DEBUG) {
      const ppm = (rgb) => Buffer.concat([Buffer.from('P6 640 480 255\n'), rgb]);
      fs.writeFileSync('/tmp/fp-exp/seen.ppm', ppm(seen));
      fs.writeFileSync('/tmp/fp-exp/want.ppm', ppm(start));
    }
    check(seen.equals(start), "watching the best starts at its game's start: the Linux shot of it");
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
    await context.close();
  }

  // 3. Storage full before a new best: the page says so, the score stays.
  {
    const context = await browser.createBrowserContext();
    const { page, errors } = await open(context, statics.origin, '?lang=en');
    // A small quota for the site, then filled for real: junk put until the
    // browser refuses, in smaller and smaller pieces.
    const cdp = await page.createCDPSession();
    const usage = await page.evaluate(async () => (await navigator.storage.estimate()).usage);
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: statics.origin, quotaSize: usage + 200000 });
    const filled = await page.evaluate(() => new Promise((resolve) => {
      const r = indexedDB.open('filler', 1);
      r.onupgradeneeded = () => r.result.createObjectStore('junk');
      r.onsuccess = () => {
        const db = r.result;
        let size = 65536, n = 0, bytes = 0;
        const put = () => {
          const tx = db.transaction('junk', 'readwrite');
          tx.objectStore('junk').put('x'.repeat(size), n++);
          tx.oncomplete = () => {
            bytes += size;
            put();
          };
          tx.onabort = () => {
            if (size > 64 && n < 1000) {
              size >>= 4;
              put();
            } else {
              resolve({ bytes, refused: tx.error && tx.error.name });
            }
          };
        };
        put();
      };
    }));
    check(filled.refused === 'QuotaExceededError', 'the storage filled: ' + JSON.stringify(filled));
    await play(page, whole);
    check(await untilEntered(page, whole.score), 'a new best ends with storage full');
    // Both refusals said: its best game's, then its entry's.
    await waitFor(page, () => /hall of fame/.test(gorimon.fame.kept || ''), 20000);
    const f = await fameOf(page);
    const said = await page.evaluate(() => ({ shown: !document.getElementById('kept').hidden,
      words: document.querySelector('#kept .words').textContent, high: localStorage.getItem('gorimon.highScore') }));
    check(said.shown && /high score is kept, but its game could not be/.test(said.words) && /hall of fame/.test(said.words) &&
      /full/.test(said.words), 'not silently: the page says the best game and its entry could not be kept: ' + said.words);
    check(said.high === String(whole.score) && (f.entries.length === 0 || (f.entries[0].score === whole.score && !f.recordings[f.entries[0].id])),
      'the high score is kept, and an entry without its recording if anything: ' + JSON.stringify(f.entries));
    await cdp.send('Storage.overrideQuotaForOrigin', { origin: statics.origin });
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
    await context.close();
  }

  // 4. The shared board of gorimon-server.
  {
    const child = spawn(server, ['--listen', '127.0.0.1:0', '--db', 'sqlite:' + path.join(work, 'board.sqlite'), '--site', site],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let log = '';
    child.stderr.on('data', (d) => (log += d));
    board = child;
    const port = await new Promise((resolve, reject) => {
      let out = '';
      child.stdout.on('data', (d) => {
        out += d;
        const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
        if (m) resolve(Number(m[1]));
      });
      child.on('exit', (code) => reject(new Error('the server ended with ' + code + ': ' + log)));
    });
    const origin = `http://127.0.0.1:${port}`;
    const context = await browser.createBrowserContext();
    const { page, errors } = await open(context, origin, '?lang=en');
    await play(page, two);
    check(await untilEntered(page, two.score), 'a game played on the page gorimon-server serves');
    await waitFor(page, () => !document.getElementById('name-dialog').hidden, 10000);
    await page.type('#name-input', 'Ann');
    await page.click('#name-dialog [data-do="ok"]');
    await page.click('#fame-button');
    check(await waitFor(page, () => gorimon.fame.board === true && !document.querySelector('#fame .board').hidden &&
      !document.querySelector('#fame .send').hidden, 10000), 'the panel shows the shared board and offers to send the game');
    check(!/POST \/api\/games/.test(log), 'nothing sent before the click');
    await page.click('#fame [data-do="send"]');
    check(await waitFor(page, () => gorimon.fame.sent !== null || /Not sent/.test(document.querySelector('#fame .status').textContent), 30000) &&
      (await page.evaluate((s) => gorimon.fame.sent && gorimon.fame.sent.rank === 1 && gorimon.fame.sent.score === s &&
        gorimon.fame.sent.name === 'Ann' && /place 1/.test(document.querySelector('#fame .status').textContent), two.score)),
      'sent: the server proved its score, the board shows it in place 1: ' +
      (await page.evaluate(() => JSON.stringify(gorimon.fame.sent) + ' ' + document.querySelector('#fame .status').textContent)));
    const row = await page.evaluate(() => [...document.querySelectorAll('#fame .board tbody tr')].map((tr) =>
      [...tr.cells].slice(0, 4).map((c) => c.textContent).join(' ') + (tr.getAttribute('aria-current') ? ' (new)' : '')));
    check(row.length === 1 && row[0] === `1 Ann ${two.score} ${two.day} (new)`, 'the board\'s row, marked: ' + JSON.stringify(row));
    const axeBoard = await axe(page);
    check(axeBoard.length === 0, 'axe-core finds nothing with the board showing: ' + axeBoard.join('; '));
    await page.click('#fame .board tbody tr button');
    check(await waitFor(page, () => gorimon.overlay.watch === 1 && document.getElementById('fame').hidden, 10000),
      'a board entry watched: its recording fetched and playing');
    check(errors.length === 0, 'no page error' + (errors.length ? ': ' + errors.join('; ') : ''));
    await page.close();
    await context.close();
  }
} finally {
  await close();
  statics.server.close();
  if (board) {
    board.kill();
    await new Promise((resolve) => (board.exitCode !== null ? resolve() : board.once('exit', resolve)));
  }
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
