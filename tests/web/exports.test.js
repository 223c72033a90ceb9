// The rules the program exports to the page (the PC keyboard table, the 4:3 placement, the
// colour expansion) are the page's: what the program gives for every key and size is what
// the page's script does with it today.
//
// Needs LAIA_SITE (the page's folder).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';
import { translateKey } from '../../src/programs/web/site/keymap.js';
import { placeImage } from '../../src/programs/web/site/placement.js';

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
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null,
    { timeout: 20000 });
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Held keys as the program's bits: 1 Shift, 2 Ctrl, 4 Alt, 8 Caps Lock.
const HELD = Array.from({ length: 16 }, (_, bits) => bits);
const asEvent = (code, bits) => ({
  code, shiftKey: !!(bits & 1), ctrlKey: !!(bits & 2), altKey: !!(bits & 4), capsLock: !!(bits & 8),
});

test('every key of the program\'s table presses what the page\'s key map presses', async () => {
  const keys = await page.evaluate((held) => {
    const heap = () => Module.HEAPU8;
    const text = (at) => new TextDecoder().decode(heap().subarray(at, heap().indexOf(0, at)));
    const out = [];
    for (let i = 0; i < Module._laia_pc_key_count(); ++i) {
      out.push({ code: text(Module._laia_pc_key_code(i)), presses: held.map((bits) => Module._laia_pc_key_press(i, bits)) });
    }
    out.push({ code: 'past the end', presses: [Module._laia_pc_key_press(out.length, 0)] });
    return out;
  }, HELD);
  assert.deepEqual(keys.pop().presses, [-1]);
  const codes = keys.map((k) => k.code).filter((c) => c !== '');
  assert.ok(codes.length >= 99, `${codes.length} keys with a browser code`);
  for (const { code, presses } of keys) {
    if (code === '') continue;
    HELD.forEach((bits, n) => {
      const t = translateKey(asEvent(code, bits));
      // Alt with Enter is the page's full-screen switch, which the game never sees.
      if (t.action === 'fullScreen') return;
      assert.equal(t.action, 'press', `${code} held ${bits}`);
      assert.equal(presses[n], t.character | (t.scan << 8), `${code} held ${bits}`);
    });
  }
  // Keys the page leaves to the browser are no keys of the table.
  for (const code of ['F11', 'MetaLeft', 'ContextMenu', 'PrintScreen']) {
    assert.ok(!codes.includes(code), code);
    assert.equal(translateKey(asEvent(code, 0)).action, 'ignore', code);
  }
});

test('the program places the picture where the page places it, and widens colours as the DAC', async () => {
  const sizes = [];
  for (const [sw, sh] of [[640, 480], [320, 200], [640, 400], [0, 0]]) {
    for (let w = 0; w <= 2600; w += 113) {
      for (let h = 0; h <= 1700; h += 97) sizes.push([w, h, sw, sh]);
    }
  }
  const placed = await page.evaluate((all) => all.map(([w, h, sw, sh]) => {
    const at = Module._laia_place_image(w, h, sw, sh) / 4;
    return Array.from(Module.HEAP32.subarray(at, at + 5));
  }), sizes);
  sizes.forEach(([w, h, sw, sh], i) => {
    const p = placeImage(w, h, sw, sh);
    assert.deepEqual(placed[i], [p.x, p.y, p.w, p.h, p.factor], `${w}x${h} for ${sw}x${sh}`);
  });

  const widened = await page.evaluate(() => Array.from({ length: 256 }, (_, v) => Module._laia_expand6(v)));
  widened.forEach((got, v) => assert.equal(got, Math.round(((v & 63) * 255) / 63), `value ${v}`));
});
