// Loading the page: a progress bar that counts the bytes of the program and its data, and,
// for every way a file can fail (left out, stalled, cut short or grown, damaged so that the
// program cannot start), a message naming it and a Retry that starts the game once the file
// is mended. The site is a test server that breaks and mends its files.
//
// Needs LAIA_SITE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';

const { LAIA_SITE } = process.env;
if (!LAIA_SITE) throw new Error('set LAIA_SITE');

// How long a file may send nothing before the page calls it stalled, in these tests.
const STALL_SECONDS = 2;

let browser;
let site;

before(async () => {
  browser = await launch();
  site = await serve(LAIA_SITE);
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test('the progress counts the bytes of laia.wasm and laia.data, then the game starts and the bar goes', async () => {
  const page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  const bytes = statSync(join(LAIA_SITE, 'laia.wasm')).size + statSync(join(LAIA_SITE, 'laia.data')).size;
  assert.deepEqual(await page.evaluate(() => globalThis.laiaPage.loaded), { received: bytes, total: bytes });
  assert.equal(await page.getAttribute('#loading', 'aria-valuenow'), '100');
  assert.equal(await page.locator('#loading').isVisible(), false, 'the bar is gone once the game runs');
  assert.equal(await page.locator('#retry').isVisible(), false);
  await page.close();
});

const data = readFileSync(join(LAIA_SITE, 'laia.data'));
const dataSize = data.length;
const damaged = (size) => new RegExp(`laia\\.data is damaged: it holds ${size} bytes where its package \\(named in laia\\.js\\) has ${dataSize}`);
// laia.js with one picture's place in the package moved to a folder that does not exist.
const moveAPicture = (bytes) => {
  const text = bytes.toString('latin1');
  const at = text.indexOf('"filename":"/pictures/');
  assert.ok(at > 0, 'laia.js lists its pictures');
  return Buffer.from(text.slice(0, at) + '"filename":"/picturez/' + text.slice(at + 22), 'latin1');
};

// name, the file, its fault, the message.
const failures = [
  ['laia.js answers 404', '/laia.js', { status: 404 }, /^laia\.js could not be loaded \(404 Not Found\)\.$/],
  ['laia.wasm answers 404', '/laia.wasm', { status: 404 }, /^laia\.wasm could not be loaded \(404 Not Found\)\.$/],
  ['laia.data answers 404', '/laia.data', { status: 404 }, /^laia\.data could not be loaded \(404 Not Found\)\.$/],
  ['page.js answers 404', '/page.js', { status: 404 }, /^page\.js could not be loaded \(404 Not Found\)\.$/],
  ['keyboard.js answers 404', '/keyboard.js', { status: 404 }, /^keyboard\.js could not be loaded \(404 Not Found\)\.$/],
  ['page.css answers 404', '/page.css', { status: 404 }, /^page\.css could not be loaded \(404 Not Found\)\.$/],
  ['laia.data stalls mid-body', '/laia.data', { stallAfter: Math.floor(dataSize / 2) },
    new RegExp(`^laia\\.data could not be loaded: it stalled, no byte came for ${STALL_SECONDS} s\\.$`)],
  ['laia.wasm stalls before its first byte', '/laia.wasm', { stallAfter: 0 },
    new RegExp(`^laia\\.wasm could not be loaded: it stalled, no byte came for ${STALL_SECONDS} s\\.$`)],
  ['laia.js stalls mid-body', '/laia.js', { stallAfter: 1000 },
    new RegExp(`^laia\\.js could not be loaded: it stalled, no byte came for ${STALL_SECONDS} s\\.$`)],
  ['laia.data cut to half', '/laia.data', { body: data.subarray(0, Math.floor(dataSize / 2)) }, damaged(Math.floor(dataSize / 2))],
  ['laia.data cut to 100 bytes', '/laia.data', { body: data.subarray(0, 100) }, damaged(100)],
  ['laia.data empty', '/laia.data', { body: Buffer.alloc(0) }, damaged(0)],
  ['laia.data longer than its package', '/laia.data', { body: Buffer.concat([data, Buffer.alloc(4096)]) }, damaged(dataSize + 4096)],
  ['laia.js lists a picture in a folder that does not exist', '/laia.js', { edit: moveAPicture },
    /^The game could not be started from laia\.js, laia\.wasm and laia\.data: .+\.$/],
  ['laia.js cut short', '/laia.js', { edit: (b) => b.subarray(0, Math.floor(b.length / 2)) },
    /^laia\.js is damaged and could not be run \(.+\)\.$/],
];

for (const [name, path, fault, message] of failures) {
  test(`loading fails: ${name}; the message names it, Retry starts the game once it is mended`, async () => {
    site.breakFile(path, fault);
    const page = await browser.context.newPage();
    try {
      await page.addInitScript(`globalThis.laiaTest = { stallSeconds: ${STALL_SECONDS} };`);
      await page.goto(site.url);
      await page.locator('#retry').waitFor({ state: 'visible', timeout: 30000 });
      const shown = (await page.textContent('#loading-text')).trim();
      assert.match(shown, message);
      assert.doesNotMatch(shown, /Loading/);
      assert.equal(await page.locator('#loading').isVisible(), true);
      assert.equal((await page.textContent('#status')).trim(), shown, 'the status line says it too');
      assert.equal(await page.locator('.play-again >> visible=true').count(), 0, 'no Play again for a game that never began');
      assert.equal(await page.evaluate(() => globalThis.laiaPage?.firstFrameAt ?? null), null, 'the game did not start');

      // Still the same a moment later: nothing else takes the message's place.
      await page.waitForTimeout(500);
      assert.equal((await page.textContent('#loading-text')).trim(), shown);

      site.mend(path);
      await page.click('#retry');
      await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 30000 });
      assert.equal(await page.locator('#loading').isVisible(), false, 'the message is gone once the game runs');
      assert.equal(await page.locator('#retry').isVisible(), false);
      assert.equal((await page.textContent('#status')).trim(), '');
    } finally {
      site.mend(path);
      await page.close();
    }
  });
}

test('once one file fails, the others of that attempt are given up and Retry starts afresh', async () => {
  site.breakFile('/laia.wasm', { status: 404 });
  site.breakFile('/laia.data', { stallAfter: 1000 });
  const page = await browser.context.newPage();
  try {
    // No stall is called within the test: only the failed file ends the attempt.
    await page.addInitScript('globalThis.laiaTest = { stallSeconds: 600 };');
    await page.goto(site.url);
    await page.locator('#retry').waitFor({ state: 'visible', timeout: 30000 });
    assert.match((await page.textContent('#loading-text')).trim(), /^laia\.wasm could not be loaded \(404/);
    const deadline = Date.now() + 10000;
    while (!site.givenUp.includes('/laia.data') && Date.now() < deadline) await page.waitForTimeout(100);
    assert.ok(site.givenUp.includes('/laia.data'), 'laia.data is still being fetched after laia.wasm failed');

    site.mend('/laia.wasm');
    site.mend('/laia.data');
    await page.click('#retry');
    await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 30000 });
    const bytes = statSync(join(LAIA_SITE, 'laia.wasm')).size + statSync(join(LAIA_SITE, 'laia.data')).size;
    assert.deepEqual(await page.evaluate(() => globalThis.laiaPage.loaded), { received: bytes, total: bytes });
  } finally {
    site.mend('/laia.wasm');
    site.mend('/laia.data');
    await page.close();
  }
});
