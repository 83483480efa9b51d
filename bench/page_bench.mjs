// The page in headless Chromium, served on loopback: time from navigation
// to the first drawn frame, the bytes a browser downloads (gzip-compressed as
// a static host sends them), and the CPU of the page's process while the
// title menu waits.   usage: node bench/page_bench.mjs SITE-FOLDER
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { launch, serve, sleep } from '../tests/web/lib.mjs';

const site = path.resolve(process.argv[2]);
const { server, origin } = await serve(site, site);
const { browser, close } = await launch();
const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];

// CPU seconds (user + system) of a process, from /proc.
function cpuSeconds(pid) {
  const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
  return (Number(fields[11]) + Number(fields[12])) / 100;  // utime, stime in clock ticks (100 Hz)
}
function processes() {
  const out = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (cmd.includes('chromium')) out.push({ pid, renderer: cmd.includes('--type=renderer') });
    } catch (e) {}
  }
  return out;
}

try {
  // Load to first frame, five fresh loads without cache.
  const firstFrames = [], files = new Set();
  for (let i = 0; i < 5; i++) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    page.on('response', (r) => files.add(new URL(r.url()).pathname));
    await page.goto(origin + '/');
    while ((await page.evaluate(() => window.gorimon.firstFrameMs)) === null) await sleep(20);
    firstFrames.push(await page.evaluate(() => window.gorimon.firstFrameMs));
    await page.close();
  }
  console.log(`page load to first frame: ${median(firstFrames).toFixed(0)} ms (median of 5; ${firstFrames.map((t) => t.toFixed(0)).join(', ')})`);

  let raw = 0, gzipped = 0;
  for (const f of files) {
    const bytes = fs.readFileSync(path.join(site, f.endsWith('/') ? f + 'index.html' : f));
    raw += bytes.length;
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  console.log(`downloaded: ${files.size} files, ${(raw / 1e3).toFixed(0)} kB, ${(gzipped / 1e3).toFixed(0)} kB gzip-compressed`);

  // The title menu waits for a key: 10 s of the page process's CPU.
  const page = await browser.newPage();
  await page.goto(origin + '/');
  await sleep(8000);  // title, two banners, then the menu
  const renderers = processes().filter((p) => p.renderer), all = processes();
  const cdp = await page.createCDPSession();
  await cdp.send('Performance.enable');
  const task = async () => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  const sum = (list) => list.reduce((s, p) => s + (fs.existsSync(`/proc/${p.pid}`) ? cpuSeconds(p.pid) : 0), 0);
  const r0 = sum(renderers), a0 = sum(all), t0 = await task(), frames0 = await page.evaluate(() => window.gorimon.frames);
  await sleep(10000);
  const r1 = sum(renderers), a1 = sum(all), t1 = await task(), frames1 = await page.evaluate(() => window.gorimon.frames);
  console.log(`waiting title menu, 10 s: page process ${((r1 - r0) * 10).toFixed(2)} % of a core ` +
    `(main thread busy ${((t1 - t0) * 10).toFixed(2)} %), all of Chromium ${((a1 - a0) * 10).toFixed(2)} %, ` +
    `${frames1 - frames0} frames drawn`);
  await page.close();
} finally {
  await close();
  server.close();
}
