// Measures the web page: the size of its files, the time from the start of loading to the
// first frame on the canvas, and the main thread's busy time on the idle world screen.
//   node measure.mjs SITE_DIR [LOADS=5] [IDLE_SECONDS=10]
import { readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';
import { GamePage } from './lib/game-page.js';

const [siteDir, loadsArg = '5', idleArg = '10'] = process.argv.slice(2);
if (!siteDir) throw new Error('usage: node measure.mjs SITE_DIR [LOADS] [IDLE_SECONDS]');
const loads = Number(loadsArg);
const idleSeconds = Number(idleArg);

for (const file of ['laia.wasm', 'laia.js', 'laia.data', 'page.js', 'keyboard.js', 'index.html', 'page.css']) {
  const bytes = await readFile(join(siteDir, file));
  console.log(`${file.padEnd(12)} ${String(bytes.length).padStart(8)} bytes, ${String(gzipSync(bytes, { level: 9 }).length).padStart(8)} gzipped`);
}

const site = await serve(siteDir);
const browser = await launch();
try {
  const firsts = [];
  for (let i = 0; i < loads; ++i) {
    const page = await browser.context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
    firsts.push(await page.evaluate(() => globalThis.laiaPage.firstFrameAt));
    await page.close();
  }
  firsts.sort((a, b) => a - b);
  console.log(`first frame after the start of loading: median ${firsts[Math.floor(loads / 2)].toFixed(0)} ms ` +
    `(${firsts.map((t) => t.toFixed(0)).join(', ')} ms over ${loads} loads)`);

  const page = await browser.context.newPage();
  await page.goto(site.url);
  const game = new GamePage(page);
  await game.pressAll(Array(10).fill('Space'));
  await game.readyForKey();
  await page.waitForTimeout(1000);
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
  };
  const before = await metric();
  const [framesBefore, waitsBefore] = await page.evaluate(() => [globalThis.laiaPage.frames, globalThis.laiaPage.waits]);
  await page.waitForTimeout(idleSeconds * 1000);
  const after = await metric();
  const [framesAfter, waitsAfter] = await page.evaluate(() => [globalThis.laiaPage.frames, globalThis.laiaPage.waits]);
  const wall = after.Timestamp - before.Timestamp;
  const busy = after.TaskDuration - before.TaskDuration;
  const script = after.ScriptDuration - before.ScriptDuration;
  console.log(`idle world screen, ${wall.toFixed(1)} s: main thread busy ${(100 * busy / wall).toFixed(1)} % ` +
    `(script ${(100 * script / wall).toFixed(1)} %), ` +
    `${((waitsAfter - waitsBefore) / wall).toFixed(1)} world passes a second, ${framesAfter - framesBefore} canvas updates`);
  await page.close();
} finally {
  await browser.close();
  await site.close();
}
