// The game's web page in Debian's chromium, checked against the headless runner: the same
// keys must give the same screen, on the canvas as in the adapter's memory.
//
// Needs LAIA_SITE (the page's folder), LAIA_RUN (laia-run) and LAIA_PICTURES (its pictures).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';
import { headless, headlessWithCheckpoints, readKeyScript } from './lib/laia-run.js';
import { GamePage, assertSameScreen } from './lib/game-page.js';
import { assertEndOverLastPicture, numbers, openLockstep, playLockstep } from './lib/lockstep.js';

const { LAIA_SITE, LAIA_RUN, LAIA_PICTURES } = process.env;
if (!LAIA_SITE || !LAIA_RUN || !LAIA_PICTURES) {
  throw new Error('set LAIA_SITE, LAIA_RUN and LAIA_PICTURES');
}
if (!existsSync(join(LAIA_SITE, 'laia.wasm'))) {
  throw new Error(`no page in ${LAIA_SITE}: ./test's set-up (tools/setup.sh test) builds it`);
}

const PAGE_FILES = new Set(['/', '/page.css', '/page.js', '/keyboard.js',
  '/laia.js', '/laia.wasm', '/laia.data', '/favicon.svg']);

let site;
let browser;

before(async () => {
  site = await serve(LAIA_SITE);
  browser = await launch();
});

after(async () => {
  await browser?.close();
  await site?.close();
});

const spaces = (n) => Array(n).fill('Space');

async function openPage(initScript) {
  const page = await browser.context.newPage();
  const asked = [];
  page.on('request', (r) => asked.push(r.url()));
  if (initScript) await page.addInitScript(initScript);
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null,
    { timeout: 20000 });
  return { page, game: new GamePage(page), asked };
}

test('on the real clock: the opening runs, a pause waits until a key ends it, full screen is the page\'s, the world screen is the headless one', async () => {
  const { page, game, asked } = await openPage();

  // The four timed pauses of the opening, each ended by a key as soon as it begins.
  await game.pressAll(spaces(4));
  await game.readyForKey();
  const title = await headless(LAIA_RUN, LAIA_PICTURES, spaces(4));
  assert.deepEqual(title.transcript.slice(-2), ['picture title.gif', 'pause 0']);
  assertSameScreen(await game.screen(), title, 'the title');

  // The title's pause has no time limit: it is still waiting after a while, with the title.
  const handed = await page.evaluate(() => globalThis.laiaPage.keysHandedOut);
  await page.waitForTimeout(1500);
  assert.deepEqual(await page.evaluate(() => [globalThis.laiaPage.waiting, globalThis.laiaPage.keysHandedOut]),
    [2, handed]);
  assertSameScreen(await game.screen(), title, 'the title after 1.5 s');

  // The full-screen button is the page's own: the pause goes on.
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'screen', 'the canvas has the focus');
  await page.click('#full-screen');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'monitor');
  assert.equal(await page.evaluate(() => document.activeElement?.id), 'screen', 'the canvas keeps the focus');
  assert.deepEqual(await page.evaluate(() => [globalThis.laiaPage.waiting, globalThis.laiaPage.keysHandedOut]),
    [2, handed]);

  // Alt+Enter leaves full screen. Its Alt going down is a key press of the PC keyboard and
  // ends the pause, adding nothing to the buffer (which still holds the four Spaces that
  // ended the timed pauses); its Enter is the page's.
  const buffered = await page.evaluate(() => Module._laia_keys_waiting());
  assert.equal(buffered, 4);
  await page.keyboard.press('Alt+Enter');
  await page.waitForFunction(() => document.fullscreenElement === null);
  await game.readyForKey();
  assert.deepEqual(await page.evaluate(() => [globalThis.laiaPage.keysHandedOut, Module._laia_keys_waiting()]),
    [handed + 1, buffered]);
  const toIntro = [...spaces(4), 'Alt'];
  const intro = await headless(LAIA_RUN, LAIA_PICTURES, toIntro);
  assert.deepEqual(intro.transcript.slice(-2), ['picture intro1.gif', 'pause 0']);
  assertSameScreen(await game.screen(), intro, 'the first introduction picture');

  // Shift alone ends a pause too, the other three with Space, then the world screen.
  const toWorld = [...toIntro, 'Shift', ...spaces(4)];
  await game.pressAll(toWorld.slice(toIntro.length));
  await game.readyForKey();
  const world = await headless(LAIA_RUN, LAIA_PICTURES, toWorld);
  assert.equal(world.stop, 'waiting');
  assert.equal(world.screen.width, 640);
  assertSameScreen(await game.screen(), world, 'the world screen');
  assert.deepEqual(await game.state(), numbers(world.state));
  // A first run in this browser: the help card is up over the world screen, and the game
  // waits for the first move under it.
  assert.equal(await page.evaluate(() => globalThis.laiaPage.card), 'help', 'the help card on a first run');
  assert.equal(await page.evaluate(() => localStorage.getItem('laia-help-seen')), '1');

  assert.deepEqual(game.errors, []);
  for (const url of asked) {
    assert.ok(url.startsWith(site.url), `the page asked for ${url}`);
    assert.ok(PAGE_FILES.has(new URL(url).pathname), `the page asked for ${url}`);
  }
  await page.close();
});

async function lockstep(tokens, { clock = '12:00:00.00', keypad = false, checkpoint } = {}) {
  const reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, tokens, clock);
  const { page, game } = await openLockstep(browser.context, site.url, clock);
  const compared = await playLockstep(page, game, tokens, reference,
    { press: (t) => game.pressKey(t, { keypad }), checkpoint });
  return { page, game, reference, compared };
}

test('in lockstep with the headless runner: moves on the keypad end where the runner ends', async () => {
  const tokens = [...spaces(10), '6', '6', '2', '2', '4'];
  const { page, game, reference } = await lockstep(tokens, { keypad: true });
  assert.equal(reference.stop, 'waiting');
  assertSameScreen(await game.screen(), reference, 'after the moves');
  const state = await game.state();
  assert.deepEqual(state, numbers(reference.state));
  assert.deepEqual([state.playerRow, state.playerCol], [22, 21]);
  assert.deepEqual(game.errors, []);
  await page.close();
});

test('in lockstep with the headless runner: the whole game, its battles won, to the end of the program', async (t) => {
  const tokens = await readKeyScript(new URL('./full-game.keys', import.meta.url));
  // Compared on the way: every tenth key where the runner would stop too, and every key of
  // the finale's battle.
  const finale = tokens.length - 60;
  const { page, game, reference, compared } = await lockstep(tokens, {
    checkpoint: (i) => i % 10 === 0 || i > finale,
  });
  assert.equal(reference.stop, 'ended', 'full-game.keys plays the game to its end (if not, plan it again: see lib/full-game.js)');
  assert.ok(reference.transcript.includes('picture tt4.gif'), 'the runner reaches the last picture');
  assert.ok(compared >= 10, `${compared} screens compared on the way`);
  t.diagnostic(`${tokens.length} keys, ${compared} screens compared on the way`);
  assert.equal(await page.evaluate(() => globalThis.laiaPage.status), 0);
  assert.match(await page.textContent('#status'), /You won the quest! The game has ended\./);
  assert.deepEqual(await game.state(), numbers(reference.state));
  await assertEndOverLastPicture(page, game, tokens, reference, { laiaRun: LAIA_RUN, pictures: LAIA_PICTURES, outcome: 'won' });

  // Play again under the picture: a new game in the same page, from the machine's start.
  await page.click('footer .play-again');
  await page.waitForFunction(() => globalThis.laiaPage.status === null && globalThis.laiaPage.firstFrameAt != null,
    null, { timeout: 20000 });
  assert.equal(await page.locator('footer .play-again').isVisible(), false);
  await playLockstep(page, game, tokens.slice(0, 14), reference, { press: (t) => game.pressKey(t) });
  assertSameScreen(await game.screen(), await reference.at(14), 'the new game after 14 keys');
  assert.deepEqual(await game.state(), numbers((await reference.at(14)).state));
  assert.deepEqual(game.errors, []);
  await page.close();
});

test('in lockstep with the headless runner: a lost battle ends the game, the end card says the quest is lost over the last picture, Play again reaches the title', async () => {
  // The walk to the first battle of the whole game, then only attacks of one kind (1), which
  // lose it: the game-over picture, its two pauses, the end.
  const tokens = [...(await readKeyScript(new URL('./full-game.keys', import.meta.url))).slice(0, 31),
    ...Array(10).fill(['1', 'Enter']).flat(), 'Shift', 'Shift'];
  const { page, game, reference } = await lockstep(tokens);
  assert.equal(reference.stop, 'ended');
  assert.ok(reference.transcript.includes('picture gm1.gif'), 'the runner shows the game-over picture');
  assert.equal(await page.evaluate(() => globalThis.laiaPage.status), 0);
  await assertEndOverLastPicture(page, game, tokens, reference, { laiaRun: LAIA_RUN, pictures: LAIA_PICTURES, outcome: 'lost' });
  assert.match(await page.textContent('#status'), /^Game over: you lost the quest\. The game has ended\.$/);

  // Enter is the end card's Play again: a new game, the opening's four timed pauses, the title.
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => globalThis.laiaPage.status === null && globalThis.laiaPage.firstFrameAt != null,
    null, { timeout: 20000 });
  assert.equal(await page.locator('#end').isVisible(), false, 'the end card is gone');
  await playLockstep(page, game, spaces(4), reference, { press: (t) => game.pressKey(t) });
  const title = await headless(LAIA_RUN, LAIA_PICTURES, spaces(4));
  assert.deepEqual(title.transcript.slice(-2), ['picture title.gif', 'pause 0']);
  assertSameScreen(await game.screen(), title, 'the title of the new game');
  assert.deepEqual(game.errors, []);
  await page.close();
});
