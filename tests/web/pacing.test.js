// The page keeps the window's pace: the opening from its first circle to "Made by..." (the
// first animation, the greeting's pause, the second animation: 4 + 3 + 4 seconds) takes
// 11.0 ± 0.5 s on the real clock while every core of the machine is kept busy, as in the
// window. The page's timers fire late under such load; the animation steps keep their
// deadlines (present/pacing.h), so lateness does not add up.
//
// Needs LAIA_SITE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { availableParallelism } from 'node:os';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';

const { LAIA_SITE } = process.env;
if (!LAIA_SITE) throw new Error('set LAIA_SITE');

let site;
let browser;
const busy = [];

before(async () => {
  site = await serve(LAIA_SITE);
  browser = await launch();
});

after(async () => {
  for (const child of busy) child.kill('SIGKILL');
  await browser?.close();
  await site?.close();
});

test('under load on every core, the opening takes 11.0 ± 0.5 s from the first circle to "Made by..."', async (t) => {
  // One busy loop for each core, for as long as the test runs.
  for (let i = 0; i < availableParallelism(); ++i) {
    busy.push(spawn(process.execPath, ['-e', 'for (;;) {}'], { stdio: 'ignore' }));
  }
  const page = await browser.context.newPage();
  await page.addInitScript('globalThis.laiaTest = { log: true };');
  await page.goto(site.url);
  // The first circle is shown as the first timed wait begins (an animation step); "Made
  // by..." is printed just before the second three-second pause.
  const log = await page.waitForFunction(() => {
    const l = globalThis.laiaPage?.log ?? [];
    return l.filter((e) => e.note === 'pause 3').length >= 2 ? l : null;
  }, null, { timeout: 60000, polling: 100 }).then((h) => h.jsonValue());
  const firstCircle = log.find((e) => e.wait === 3);
  const [greeting, madeBy] = log.filter((e) => e.note === 'pause 3');
  assert.ok(firstCircle && firstCircle.at < greeting.at, 'the first animation comes before the greeting');
  const texts = log.filter((e) => e.note?.startsWith('text ')).map((e) => e.note);
  assert.ok(texts.some((line) => line.includes('Made by...')), `"Made by..." is printed: ${texts.join(', ')}`);
  const seconds = (madeBy.at - firstCircle.at) / 1000;
  const firstAnimation = (greeting.at - firstCircle.at) / 1000;
  t.diagnostic(`first circle to "Made by...": ${seconds.toFixed(2)} s (first animation ${firstAnimation.toFixed(2)} s) with ${busy.length} busy loops`);
  assert.ok(Math.abs(seconds - 11.0) <= 0.5, `${seconds.toFixed(2)} s from the first circle to "Made by..."`);
  assert.ok(Math.abs(firstAnimation - 4.0) <= 0.3, `the first animation took ${firstAnimation.toFixed(2)} s`);
  await page.close();
});
