// The page presses keys and places the picture through the program's own rules (exported by
// src/programs/web/main.cpp): real key events in Chromium reach the machine as the program's
// PC keyboard table says, and the exports give the values the window gives (their rules are
// tested in tests/present). The canvas's colours are the headless runner's PNG colours,
// pixel for pixel (assertSameScreen in the page tests).
//
// Needs LAIA_SITE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';

const { LAIA_SITE } = process.env;
if (!LAIA_SITE) throw new Error('set LAIA_SITE');

let site;
let browser;
let page;

before(async () => {
  site = await serve(LAIA_SITE);
  browser = await launch();
  page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

test('key events reach the machine as the program\'s table stores them', async () => {
  // Playwright key, KeyboardEvent.code, held bits (1 Shift, 2 Ctrl, 4 Alt); what the BIOS stores.
  const cases = [
    ['KeyA', 'KeyA', 0, 0x1e61], ['Shift+KeyA', 'KeyA', 1, 0x1e41], ['Digit8', 'Digit8', 0, 0x0938],
    ['Shift+Digit8', 'Digit8', 1, 0x092a], ['Numpad4', 'Numpad4', 0, 0x4b34], ['Enter', 'Enter', 0, 0x1c0d],
    ['Backspace', 'Backspace', 0, 0x0e08], ['Space', 'Space', 0, 0x3920],
    // An arrow walks: the page queues the top-row digit (present/arrow_keys.h), whatever is held.
    ['ArrowLeft', 'ArrowLeft', 0, 0x4b00, 0x0534], ['ArrowUp', 'ArrowUp', 0, 0x4800, 0x0938],
    ['Shift+ArrowDown', 'ArrowDown', 1, 0x5000, 0x0332], ['ArrowRight', 'ArrowRight', 0, 0x4d00, 0x0736],
    ['F10', 'F10', 0, 0x4400], ['Control+KeyC', 'KeyC', 2, 0x2e03], ['Alt+KeyX', 'KeyX', 4, 0x2d00],
    ['Alt+Digit1', 'Digit1', 4, 0x7800], ['Shift', 'ShiftLeft', 1, 0], ['Escape', 'Escape', 0, 0x011b],
  ];
  const got = await page.evaluate(() => {
    globalThis.seen = [];
    globalThis.laiaPage.keyDown = (packed) => globalThis.seen.push(packed);
  });
  assert.equal(got, undefined);
  for (const [pressed] of cases) await page.keyboard.press(pressed);
  const { seen, table } = await page.evaluate((all) => {
    const heap = () => Module.HEAPU8;
    const index = new Map();
    for (let i = 0; i < Module._laia_pc_key_count(); ++i) {
      const at = Module._laia_pc_key_code(i);
      index.set(new TextDecoder().decode(heap().subarray(at, heap().indexOf(0, at))), i);
    }
    return { seen: globalThis.seen, table: all.map(([, code, held]) => Module._laia_pc_key_press(index.get(code), held)) };
  }, cases);
  // Shift, Control and Alt going down before the key are presses of their own that store
  // nothing.
  const modifiers = (pressed) => pressed.split('+').length - 1;
  assert.deepEqual(seen, cases.flatMap(([pressed, , , packed, queued = packed]) => [...Array(modifiers(pressed)).fill(0), queued]),
    'what the page queued');
  assert.deepEqual(table, cases.map((c) => c[3]), 'what the program\'s table says');
});

test('with ?arrows=off the arrows are the PC keyboard\'s own again', async () => {
  const plain = await browser.context.newPage();
  await plain.goto(`${site.url}?arrows=off`);
  await plain.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  await plain.evaluate(() => {
    globalThis.seen = [];
    globalThis.laiaPage.keyDown = (packed) => globalThis.seen.push(packed);
  });
  for (const key of ['ArrowLeft', 'ArrowUp', 'ArrowDown', 'ArrowRight', 'Digit8']) await plain.keyboard.press(key);
  assert.deepEqual(await plain.evaluate(() => globalThis.seen), [0x4b00, 0x4800, 0x5000, 0x4d00, 0x0938]);
  await plain.close();
});

test('the program places the picture at 4:3', async () => {
  const placed = await page.evaluate((sizes) => sizes.map(([w, h, sw, sh]) => {
    const at = Module._laia_place_image(w, h, sw, sh) / 4;
    return Array.from(Module.HEAP32.subarray(at, at + 5));
  }), [[800, 600, 640, 480], [1920, 1080, 320, 200], [390, 292, 640, 480], [3, 3, 640, 480]]);
  assert.deepEqual(placed, [[0, 0, 800, 600, 2], [240, 0, 1440, 1080, 6], [1, 0, 388, 291, 1], [1, 1, 0, 0, 1]]);
});
