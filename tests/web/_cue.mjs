import { launch, serve } from './lib.mjs';
import puppeteer from 'puppeteer-core';
const site = '/tmp/w21/cuesite';
const { server, origin } = await serve(site, site);
async function run(browser, label) {
  const page = await browser.newPage();
  await page.goto(origin + '/');
  const r = await page.evaluate(async () => {
    const ctx = new OfflineAudioContext(1, 1, 44100);
    const dec = async (u) => ctx.decodeAudioData(await (await fetch(u)).arrayBuffer());
    const out = [];
    for (const i of [2, 3, 4, 5, 6]) {
      const w = (await dec(i + '.wav')).getChannelData(0);
      for (const b of [64, 80, 96, 128]) {
        let m;
        try { m = (await dec(i + '-' + b + '.mp3')).getChannelData(0); } catch (e) { out.push(i + ' ' + b + ' ' + e); continue; }
        // best lag in -3000..3000
        let best = [0, -1e9];
        for (let lag = -3000; lag <= 3000; lag += 1) {
          let s = 0;
          for (let k = 0; k < w.length; k += 7) { const j = k + lag; if (j >= 0 && j < m.length) s += w[k] * m[j]; }
          if (s > best[1]) best = [lag, s];
        }
        let sig = 0, err = 0;
        for (let k = 0; k < w.length; k++) { const j = k + best[0]; const v = j >= 0 && j < m.length ? m[j] : 0; sig += w[k] * w[k]; err += (w[k] - v) ** 2; }
        out.push(`${i} ${b}kbps wav ${w.length} mp3 ${m.length} lag ${best[0]} snr ${(10 * Math.log10(sig / err)).toFixed(1)} dB`);
      }
    }
    return out;
  });
  console.log(label); console.log(r.join('\n'));
}
const { browser, close } = await launch();
await run(browser, 'chromium');
await close();
const ff = null;


server.close();
