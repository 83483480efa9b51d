// Recordings in the page, against the Linux build: a game played with keys,
// saved as a file, replays on Linux to the page's own trace; a Linux
// recording watched in the page ends on the Linux shot's picture; the page's
// replay mode reads scripts of any size, keeps a long trace up to its limit
// and says so, and shows a bad script's message in the game's place; a
// recording the page cannot read is told to the player.
// usage: node record_test.mjs SITE-FOLDER LINUX-GORIMON
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { canvasRgb, launch, readPng, serve, sleep, waitFor } from './lib.mjs';

const [site, linuxGiven] = process.argv.slice(2);
const linux = path.resolve(linuxGiven);
const here = path.dirname(fileURLToPath(import.meta.url));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'gorimon-record-test-'));
let passed = 0, failed = 0;
function check(ok, what) {
  if (ok) passed++;
  else failed++;
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
}
const replay = (file) => execFileSync(linux, ['--replay', file, '--trace', '-'], { cwd: work, maxBuffer: 1 << 28 }).toString();
// Waits until the live trace holds `what` (the page keeps it with ?trace).
const untilTrace = (page, what) => waitFor(page, (w) => gorimon.liveTrace().includes(w), 30000, what);

const { server, origin } = await serve(path.resolve(site), work);
const { browser, close } = await launch();
try {
  // 1. A game played with keys, recorded: its replay on Linux is the page's
  // own trace, byte for byte, and the saved file is that recording.
  {
    const page = await browser.newPage();
    const cdp = await page.target().createCDPSession();
    const downloads = path.join(work, 'downloads');
    fs.mkdirSync(downloads);
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.goto(origin + '/?trace');
    await waitFor(page, () => gorimon.started, 20000);
    check(await untilTrace(page, '"menuKeysOn":1'), 'the title menu comes up');
    await page.keyboard.press('Enter');
    check(await untilTrace(page, '"phase":100'), 'Enter starts the day');
    await page.keyboard.down('ArrowRight');
    await untilTrace(page, '"moveDX":1');
    await page.keyboard.up('ArrowRight');
    check(await untilTrace(page, '"score":10'), 'walking right scores the first item');
    await page.keyboard.press('Escape');
    await untilTrace(page, '"paused":1');
    await page.keyboard.press('Escape');
    await page.keyboard.down('ArrowDown');
    await sleep(300);  // as long as a player holds it: any time will do
    await page.keyboard.up('ArrowDown');
    const [recording, live] = await page.evaluate(() => [gorimon.recording(), gorimon.liveTrace()]);
    fs.writeFileSync(path.join(work, 'page-game.txt'), recording);
    check(/ key Esc\n/.test(recording) && / down Down\n/.test(recording), 'the keys are recorded');
    check(replay('page-game.txt') === live, "the page's recording replays on Linux to the page's own trace");

    // Saved from the menu: a file of the game so far.
    await page.click('#recordings');
    await page.click('[data-do="save"]');
    const saved = await (async () => {
      for (let i = 0; i < 200; i++) {
        const f = fs.readdirSync(downloads).filter((n) => /^gorimon-.*\.txt$/.test(n));
        if (f.length) return path.join(downloads, f[0]);
        await sleep(100);
      }
      return null;
    })();
    check(saved !== null, 'the menu saves the recording as a file');
    if (saved) {
      fs.copyFileSync(saved, path.join(work, 'saved.txt'));
      const later = await page.evaluate(() => gorimon.liveTrace());
      const trace = replay('saved.txt');
      check(trace.includes('"score":10') && later.startsWith(trace), 'the saved file replays to the game as far as it went');
    }
    await page.close();
  }

  // 2. A Linux recording watched in the page, through the file chooser,
  // with keys pressed meanwhile: the picture it ends on is the Linux shot's.
  {
    const golden = fs.readFileSync(path.join(here, '..', 'golden', 'bot-day7.txt'), 'utf8').split('\n');
    const lines = golden.filter((l) => /^\d+ /.test(l) && Number(l.split(' ')[0]) < 15000 && !/ end$/.test(l));
    fs.writeFileSync(path.join(work, 'linux-game.txt'), lines.join('\n') + '\n15000 end\n');
    fs.writeFileSync(path.join(work, 'shot.txt'), lines.join('\n') + '\n15000 shot want.png\n15000 end\n');
    replay('shot.txt');
    const page = await browser.newPage();
    await page.goto(origin + '/');
    await waitFor(page, () => gorimon.started, 20000);
    await page.click('#recordings');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('[data-do="open"]')]);
    await chooser.accept([path.join(work, 'linux-game.txt')]);
    check(await waitFor(page, () => /再生中/.test(document.title), 10000), 'the title says a recording is watched');
    await page.keyboard.press('Enter');
    await page.keyboard.press('ArrowLeft');
    check(await waitFor(page, () => /再生が終わりました/.test(document.title), 60000), 'and then that it has ended');
    const want = readPng(path.join(work, 'want.png')).rgb;
    check((await canvasRgb(page)).equals(want), "the watched game ends on the Linux shot's picture");
    await page.close();
  }

  // 3. The page's replay mode: a script of 600 MB (blank lines, past the
  // longest string a browser holds) then its end; a trace longer than the
  // page keeps, cut there with a word; a bad script's message on the page.
  {
    const big = path.join(work, 'big.txt');
    const fd = fs.openSync(big, 'w');
    const blank = Buffer.alloc(1 << 24, '\n');
    for (let i = 0; i < 36; i++) fs.writeSync(fd, blank);
    fs.writeSync(fd, '7000 key Enter\n9000 end\n');
    fs.closeSync(fd);
    const page = await browser.newPage();
    await page.goto(origin + '/?replay=test/big.txt');
    await waitFor(page, () => gorimon.replayStatus !== null || gorimon.failed !== null, 120000);
    const big1 = await page.evaluate(() => ({ status: gorimon.replayStatus, failed: gorimon.failed, trace: gorimon.trace }));
    check(big1.status === 0 && big1.trace.includes('"phase":40'), `a script of 600 MB runs: ${big1.failed || big1.status}`);
    fs.rmSync(big);

    // The tutorial for 24 virtual hours: some 300 MB of trace.
    fs.writeFileSync(path.join(work, 'long.txt'), '7000 key Space\n86400000 end\n');
    await page.goto(origin + '/?replay=test/long.txt');
    await waitFor(page, () => gorimon.replayStatus !== null || gorimon.failed !== null, 240000);
    const long = await page.evaluate(() => ({
      status: gorimon.replayStatus, cut: gorimon.traceCut, length: gorimon.trace ? gorimon.trace.length : 0,
      said: document.getElementById('message').hidden ? '' : document.getElementById('message').textContent,
      canvas: !document.getElementById('screen').hidden,
    }));
    check(long.status === 0 && long.cut && long.length > 200e6 && long.length <= 256 * 2 ** 20,
      `a trace longer than the page keeps is cut at its limit (${long.length} bytes)`);
    check(long.canvas && /256 MB/.test(long.said), `and the page says so beside the picture: "${long.said}"`);

    fs.writeFileSync(path.join(work, 'bad.txt'), '100 key Enter\n50 key Space\n200 end\n');
    await page.goto(origin + '/?replay=test/bad.txt');
    await waitFor(page, () => gorimon.failed !== null, 20000);
    const bad = await page.evaluate(() => ({
      text: document.getElementById('message').textContent, canvas: !document.getElementById('screen').hidden }));
    check(!bad.canvas && bad.text.includes('line 2: the time 50 is earlier than the line before'),
      `a bad script's message in the game's place: "${bad.text}"`);
    await page.close();
  }

  // 4. Recordings the page cannot read, each told in the recordings menu
  // while the game plays on: a file removed after it was chosen (chosen
  // through an input of the test's own, which reads nothing, then dropped
  // on the page), and one larger than gorimon reads (4.6 GB, sparse).
  {
    const page = await browser.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(String(e)));
    await page.goto(origin + '/?lang=en');
    await waitFor(page, () => gorimon.started, 20000);
    const said = (what) => waitFor(page, (what) => {
      const s = document.querySelector('#recordings-menu .status');
      return !s.hidden && !document.getElementById('recordings-menu').hidden && s.textContent.includes(what);
    }, 10000, what);
    const statusText = () => page.evaluate(() => document.querySelector('#recordings-menu .status').textContent);

    const gone = path.join(work, 'gone.txt');
    fs.writeFileSync(gone, '100 key Enter\n200 end\n');
    await page.evaluate(() => {
      const input = Object.assign(document.createElement('input'), { type: 'file', id: 'test-file', hidden: true });
      document.body.append(input);
    });
    await (await page.$('#test-file')).uploadFile(gone);
    fs.rmSync(gone);
    await page.evaluate(() => {
      const dropped = new DataTransfer();
      dropped.items.add(document.getElementById('test-file').files[0]);
      dispatchEvent(new DragEvent('drop', { dataTransfer: dropped, cancelable: true }));
    });
    check(await said('The file gone.txt cannot be read'), `a file removed after it was chosen is told: "${await statusText()}"`);

    const huge = path.join(work, 'huge.txt');
    fs.writeFileSync(huge, '');
    fs.truncateSync(huge, 4.6e9);
    await page.evaluate(() => document.getElementById('recordings-menu').hidden = true);
    await page.click('#recordings');
    const [chooser] = await Promise.all([page.waitForFileChooser(), page.click('[data-do="open"]')]);
    await chooser.accept([huge]);
    check(await said('The file huge.txt is 4387 MB, more than gorimon reads (1024 MB at most)'),
      `a file too large is told, never read: "${await statusText()}"`);
    fs.rmSync(huge);
    const state = await page.evaluate(() => ({ title: document.title, frames: gorimon.frames }));
    check(!/recording/.test(state.title) && errors.length === 0,
      `the game plays on, nothing uncaught: "${state.title}" ${errors.join('; ')}`);
    await page.close();
  }
} finally {
  await close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
