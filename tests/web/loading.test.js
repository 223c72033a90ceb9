// Loading the page: a progress bar that counts the bytes of the program and its data, and a
// message naming the file that could not be had, served by a site with that file left out.
//
// Needs LAIA_SITE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';

const { LAIA_SITE } = process.env;
if (!LAIA_SITE) throw new Error('set LAIA_SITE');

let browser;

before(async () => {
  browser = await launch();
});

after(async () => {
  await browser?.close();
});

test('the progress counts the bytes of laia.wasm and laia.data, then the game starts and the bar goes', async () => {
  const site = await serve(LAIA_SITE);
  const page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  const bytes = statSync(join(LAIA_SITE, 'laia.wasm')).size + statSync(join(LAIA_SITE, 'laia.data')).size;
  assert.deepEqual(await page.evaluate(() => globalThis.laiaPage.loaded), { received: bytes, total: bytes });
  assert.equal(await page.getAttribute('#loading', 'aria-valuenow'), '100');
  assert.equal(await page.locator('#loading').isVisible(), false, 'the bar is gone once the game runs');
  await page.close();
  await site.close();
});

const failures = [
  ['/laia.data', /laia\.data could not be loaded \(404/],
  ['/laia.wasm', /laia\.wasm could not be loaded \(404/],
  ['/laia.js', /laia\.js could not be loaded/],
];
for (const [missing, message] of failures) {
  test(`a site without ${missing.slice(1)} says so, and no more "Loading"`, async () => {
    const site = await serve(LAIA_SITE, { missing: [missing] });
    const page = await browser.context.newPage();
    await page.goto(site.url);
    await page.waitForFunction(() => globalThis.laiaPage?.loadError != null, null, { timeout: 20000 });
    const shown = await page.textContent('#loading-text');
    assert.match(shown, message);
    assert.doesNotMatch(shown, /Loading|could not go on/);
    assert.equal(await page.locator('#loading').isVisible(), true);
    assert.match(await page.textContent('#status'), message);
    assert.equal(await page.locator('.play-again >> visible=true').count(), 0, 'no Play again for a game that never began');
    assert.equal(await page.evaluate(() => globalThis.laiaPage.firstFrameAt), null);
    await page.close();
    await site.close();
  });
}
