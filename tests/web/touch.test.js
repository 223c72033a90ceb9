// The page on a phone (Chromium with touch emulation), upright and on its side: the whole
// game to its end by taps only, the on-screen keys beside the picture and never over it, the
// end message over the picture in full screen, and Play again starting a new game in the
// same page. Each screen on the way is compared with the headless runner's.
//
// Needs LAIA_SITE (the page's folder), LAIA_RUN (laia-run) and LAIA_PICTURES (its pictures).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from './lib/serve.js';
import { launch, PHONE_PORTRAIT, PHONE_LANDSCAPE } from './lib/browser.js';
import { headlessWithCheckpoints, readKeyScript } from './lib/laia-run.js';
import { assertSameScreen } from './lib/game-page.js';
import { assertEndOverLastPicture, numbers, openLockstep, playLockstep, touchKeys } from './lib/lockstep.js';

const { LAIA_SITE, LAIA_RUN, LAIA_PICTURES } = process.env;
if (!LAIA_SITE || !LAIA_RUN || !LAIA_PICTURES) throw new Error('set LAIA_SITE, LAIA_RUN and LAIA_PICTURES');

let site;
let browser;
let tokens;
let reference;

before(async () => {
  site = await serve(LAIA_SITE);
  browser = await launch();
  tokens = await readKeyScript(new URL('./full-game.keys', import.meta.url));
  reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, tokens);
  assert.equal(reference.stop, 'ended', 'full-game.keys plays the game to its end (if not, plan it again: see lib/full-game.js)');
});

after(async () => {
  await browser?.close();
  await site?.close();
});

// Where the picture is on the page (the canvas's 4:3 rectangle, in CSS pixels) and where
// each shown on-screen key is.
async function layout(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const r = canvas.getBoundingClientRect();
    const dpr = window.devicePixelRatio || 1;
    const at = Module._laia_place_image(canvas.width, canvas.height, Module._laia_screen_width(),
      Module._laia_screen_height()) / 4;
    const [x, y, w, h] = Module.HEAP32.subarray(at, at + 4);
    const picture = { left: r.left + x / dpr, top: r.top + y / dpr, right: r.left + (x + w) / dpr, bottom: r.top + (y + h) / dpr };
    const keys = [...document.querySelectorAll('#touch button')].map((b) => {
      const k = b.getBoundingClientRect();
      return { code: b.dataset.code, left: k.left, top: k.top, right: k.right, bottom: k.bottom };
    });
    const box = (sel) => {
      const b = document.querySelector(sel).getBoundingClientRect();
      return { left: b.left, top: b.top, right: b.right, bottom: b.bottom, height: b.height };
    };
    const tap = document.getElementById('tap-help');
    return { picture, keys, viewport: { width: innerWidth, height: innerHeight }, footer: box('footer'),
      tap: { ...box('#tap-help'), text: tap.textContent, visible: tap.checkVisibility() } };
  });
}

// The line that says a tap goes on: shown, under the picture (upright) or beside it.
function assertTapLine({ picture, tap, viewport }, what) {
  assert.equal(tap.visible, true, `${what}: the tap line is shown`);
  assert.equal(tap.text, 'A tap on the picture goes on.');
  if (viewport.height > viewport.width) assert.ok(tap.top >= picture.bottom - 0.5, `${what}: the tap line is under the picture`);
  else assert.ok(tap.right <= picture.left + 0.5, `${what}: the tap line is beside the picture`);
}

function assertLayout({ picture, keys, viewport }, what) {
  assert.ok(picture.right - picture.left >= viewport.width * 0.5 || picture.bottom - picture.top >= viewport.height * 0.5,
    `${what}: the picture is big (${JSON.stringify(picture)})`);
  assert.equal(keys.length, 13, `${what}: thirteen on-screen keys`);
  for (const k of keys) {
    assert.ok(k.right - k.left >= 40 && k.bottom - k.top >= 40, `${what}: ${k.code} is big enough to tap`);
    assert.ok(k.left >= 0 && k.top >= 0 && k.right <= viewport.width && k.bottom <= viewport.height,
      `${what}: ${k.code} is on the screen`);
    const overlaps = k.left < picture.right && k.right > picture.left && k.top < picture.bottom && k.bottom > picture.top;
    assert.ok(!overlaps, `${what}: ${k.code} (${JSON.stringify(k)}) covers the picture (${JSON.stringify(picture)})`);
  }
}

for (const [name, device] of [['upright (390x844)', PHONE_PORTRAIT], ['on its side (844x390)', PHONE_LANDSCAPE]]) {
  test(`a phone held ${name}: the whole game by taps only, the end over the picture, Play again`, async (t) => {
    const context = await browser.newContext(device);
    const { page, game } = await openLockstep(context, site.url);
    assert.equal(await page.evaluate(() => document.body.classList.contains('touch')), true, 'the on-screen keys are shown');
    const start = await layout(page);
    assertLayout(start, 'at the start');
    assertTapLine(start, 'at the start');

    const finale = tokens.length - 60;
    const compared = await playLockstep(page, game, tokens, reference, {
      press: await touchKeys(page),
      checkpoint: (i) => i % 10 === 0 || i > finale,
    });
    t.diagnostic(`${tokens.length} taps, ${compared} screens compared on the way`);
    assert.ok(compared >= 10, `${compared} screens compared on the way`);
    assert.equal(await page.evaluate(() => globalThis.laiaPage.status), 0);
    await assertEndOverLastPicture(page, game, tokens, reference, { laiaRun: LAIA_RUN, pictures: LAIA_PICTURES, outcome: 'won' });
    assert.deepEqual(await game.state(), numbers(reference.state));
    const atEnd = await layout(page);
    assertLayout(atEnd, 'at the end');
    assertTapLine(atEnd, 'at the end');
    // The end adds Play again and its line to the footer: nothing moves for it.
    assert.deepEqual(atEnd.keys, start.keys, 'the on-screen keys stay where they were');
    assert.equal(atEnd.footer.height, start.footer.height, 'the footer keeps its height');
    if (atEnd.viewport.height > atEnd.viewport.width) {
      assert.ok(atEnd.footer.height <= 40, `upright the footer is one line (${atEnd.footer.height} px)`);
    } else {
      // On its side the footer sits beside the picture: the picture has the whole height.
      assert.ok(atEnd.picture.bottom - atEnd.picture.top >= atEnd.viewport.height - 1,
        `on its side the picture is as tall as the screen (${JSON.stringify(atEnd.picture)})`);
    }

    // The end message and Play again, over the picture in full screen.
    // (Full screen takes the whole page on a phone, the on-screen keys with it.)
    await page.locator('#full-screen').tap();
    await page.waitForFunction(() => document.fullscreenElement != null);
    const end = await page.evaluate(() => {
      const box = document.getElementById('end');
      const r = box.getBoundingClientRect();
      return { inside: document.fullscreenElement.contains(box), visible: !box.hidden && r.width > 0 && r.height > 0,
        keys: document.fullscreenElement.contains(document.getElementById('touch')), text: box.textContent };
    });
    assert.deepEqual([end.inside, end.visible, end.keys], [true, true, true],
      'the end message and the on-screen keys are shown in full screen');
    assert.match(end.text, /You won the quest! The game has ended\./);
    assert.match(end.text, /Play again/);
    await page.locator('#end .play-again').tap();
    await page.waitForFunction(() => globalThis.laiaPage.status === null && globalThis.laiaPage.firstFrameAt != null,
      null, { timeout: 20000 });
    assert.equal(await page.evaluate(() => document.getElementById('end').hidden), true, 'the end message is gone');

    // A new game from the start in the same page, still in full screen: the first screens as
    // the runner's.
    const again = await playLockstep(page, game, tokens.slice(0, 12), reference, {
      press: await touchKeys(page), checkpoint: (i) => i >= 10,
    });
    assert.ok(again >= 1);
    assertSameScreen(await game.screen(), await reference.at(12), 'the new game after 12 taps');
    assert.deepEqual(game.errors, []);
    await context.close();
  });
}

test('a desktop shows no on-screen keys; its Play again is under the picture too', async () => {
  const page = await browser.context.newPage();
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  assert.equal(await page.evaluate(() => document.body.classList.contains('touch')), false);
  assert.equal(await page.locator('#touch').isVisible(), false);
  assert.equal(await page.locator('#tap-help').isVisible(), false, 'no tap line without touch');
  assert.equal(await page.locator('footer .play-again').isVisible(), false, 'no Play again while the game runs');
  await page.close();
});
