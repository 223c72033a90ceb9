// The page's own help for a newcomer, beside the game and never in it: the help card (once
// on the first world screen of a first run, and on F1 or the pad's Start), whose opening
// and closing keys the game never sees; arrows that walk as 8 2 4 6; and a game pad (a
// scripted one, standing in for the browser's Gamepad API) that plays the opening, a walk
// and a battle command. Each run is compared, screen for screen, with the headless runner
// given the keys the game is meant to get.
//
// Needs LAIA_SITE (the page's folder), LAIA_RUN (laia-run) and LAIA_PICTURES (its pictures).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';
import { headlessWithCheckpoints, readKeyScript } from './lib/laia-run.js';
import { GamePage, assertSameScreen } from './lib/game-page.js';
import { numbers, playLockstep } from './lib/lockstep.js';

const { LAIA_SITE, LAIA_RUN, LAIA_PICTURES } = process.env;
if (!LAIA_SITE || !LAIA_RUN || !LAIA_PICTURES) throw new Error('set LAIA_SITE, LAIA_RUN and LAIA_PICTURES');

let site;
let browser;
let fullGame;

before(async () => {
  site = await serve(LAIA_SITE);
  browser = await launch();
  fullGame = await readKeyScript(new URL('./full-game.keys', import.meta.url));
});

after(async () => {
  await browser?.close();
  await site?.close();
});

const spaces = (n) => Array(n).fill('Space');

// Opens the page in lockstep with the runner (start clock 12:00), the help card allowed to
// open by itself as on a first run; `init` runs in the page first.
async function open(context, init = '') {
  const page = await context.newPage();
  await page.addInitScript(`globalThis.laiaTest = { lockstep: { startClock: 43200 }, helpOnFirstRun: true }; ${init}`);
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  return { page, game: new GamePage(page) };
}

// The keys the program has taken and the keys waiting in the BIOS buffer.
const taken = (page) => page.evaluate(() => [globalThis.laiaPage.keysHandedOut, globalThis.laiaPage.queue.length,
  Module._laia_keys_waiting()]);

// A fingerprint of what the display canvas shows (the card is drawn there, over the picture).
const shownOnScreen = (page) => page.evaluate(async () => {
  await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const c = document.getElementById('screen');
  const bytes = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
  let hash = 0;
  for (let i = 0; i < bytes.length; i += 4) hash = (hash * 31 + bytes[i] + 7 * bytes[i + 1] + 13 * bytes[i + 2]) >>> 0;
  return hash;
});

const cardState = (page) => page.evaluate(() => ({ card: globalThis.laiaPage.card, shown: globalThis.laiaPage.helpShown,
  text: document.getElementById('card').hidden ? '' : document.getElementById('card').textContent }));

test('the help card opens once on the first world screen and on F1; the keys that open and close it never reach the game', async () => {
  const tokens = [...spaces(10), '6', '6', '2', '4'];
  const reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, tokens);
  const context = await browser.newContext({ viewport: { width: 800, height: 640 } });
  const { page, game } = await open(context);
  const cardKeys = async (i) => {
    if (i !== 10) return;
    // The world screen's first poll: the card is up, the game waits for the first move.
    const card = await cardState(page);
    assert.deepEqual([card.card, card.shown], ['help', 1], 'the card opened by itself');
    assert.match(card.text, /^How to play\n/);
    assert.match(card.text, /You are \u263c, the cyan sun on the world map\./);
    assert.match(card.text, /or the arrow keys\./);
    assert.match(card.text, /Start: this card\./);
    const withCard = await shownOnScreen(page);
    const before = await taken(page);
    assertSameScreen(await game.screen(), await reference.at(10), 'the world screen under the card');

    // Any key closes it (here a letter, held so that it repeats), and is not the game's.
    await page.keyboard.down('KeyX');
    await page.waitForFunction(() => globalThis.laiaPage.card === null);
    await page.keyboard.down('KeyX');  // a repeat, while held
    await page.keyboard.up('KeyX');
    assert.deepEqual(await taken(page), before, 'the key that closed the card went nowhere');
    assert.notEqual(await shownOnScreen(page), withCard, 'the card is gone from the canvas');
    // F1 opens it and closes it; neither press is the game's.
    await page.keyboard.press('F1');
    await page.waitForFunction(() => globalThis.laiaPage.card === 'help');
    assert.equal(await shownOnScreen(page), withCard, 'F1 shows the same card');
    await page.keyboard.press('F1');
    await page.waitForFunction(() => globalThis.laiaPage.card === null);
    // A tap-free Shift closes it too, and is not a key for the game either.
    await page.keyboard.press('F1');
    await page.keyboard.press('Shift');
    await page.waitForFunction(() => globalThis.laiaPage.card === null);
    assert.deepEqual(await taken(page), before, 'F1 and the closing keys went nowhere');
    assert.equal((await cardState(page)).shown, 3);
    assert.equal(await page.evaluate(() => localStorage.getItem('laia-help-seen')), '1', 'remembered as seen');
  };
  await playLockstep(page, game, tokens, reference, {
    press: async (token) => {
      await cardKeys(await page.evaluate(() => globalThis.laiaPage.keysHandedOut));
      await game.pressKey(token);
    },
  });
  assertSameScreen(await game.screen(), reference, 'after the walk');
  assert.deepEqual(await game.state(), numbers(reference.state));
  assert.deepEqual(game.errors, []);
  await page.close();

  // The next run in the same browser: no card by itself, the first move walks at once.
  const again = await open(context);
  const walk = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, [...spaces(10), '6']);
  await playLockstep(again.page, again.game, [...spaces(10), '6'], walk);
  assert.equal((await cardState(again.page)).shown, 0, 'no card on a later run');
  assertSameScreen(await again.game.screen(), walk, 'the first move of a later run');
  await context.close();
});

test('arrow keys walk as 8 2 4 6: the game gets the digits, the runner given the digits ends in the same place', async () => {
  const tokens = [...spaces(10), '6', '6', '2', '2', '4', '8', '6'];
  const reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, tokens);
  const context = await browser.newContext({ viewport: { width: 800, height: 640 } });
  const { page, game } = await open(context, "localStorage.setItem('laia-help-seen', '1');");
  const arrows = { 8: 'ArrowUp', 2: 'ArrowDown', 4: 'ArrowLeft', 6: 'ArrowRight' };
  await playLockstep(page, game, tokens, reference, {
    press: (token) => (arrows[token] ? page.keyboard.press(arrows[token]) : game.pressKey(token)),
    checkpoint: (i) => i > 10,
  });
  assertSameScreen(await game.screen(), reference, 'after the walk by arrows');
  const state = await game.state();
  assert.deepEqual(state, numbers(reference.state));
  assert.deepEqual([state.playerRow, state.playerCol], [21, 22]);
  await context.close();
});

// A pad the test moves: each call of navigator.getGamepads() (the page makes one per display
// refresh) shows the next of the states pushed, then the last one again.
const SCRIPTED_PAD = `
  (() => {
    const states = [];
    let now = { buttons: Array(17).fill(0), axes: [0, 0, 0, 0] };
    const pad = (s) => ({ id: 'scripted pad (standard)', index: 0, connected: true, mapping: 'standard',
      timestamp: performance.now(), axes: s.axes.slice(),
      buttons: s.buttons.map((v) => ({ pressed: v >= 0.5, touched: v > 0, value: v })) });
    navigator.getGamepads = () => {
      if (states.length > 0) now = states.shift();
      return [pad(now), null, null, null];
    };
    globalThis.scriptedPad = {
      press(button, value = 1) {
        const down = { buttons: Array(17).fill(0), axes: [0, 0, 0, 0] };
        down.buttons[button] = value;
        states.push(down, { buttons: Array(17).fill(0), axes: [0, 0, 0, 0] });
      },
      stick(x, y) {
        states.push({ buttons: Array(17).fill(0), axes: [x, y, 0, 0] }, { buttons: Array(17).fill(0), axes: [0, 0, 0, 0] });
      },
      pending: () => states.length,
    };
  })();`;

// The standard layout's buttons as the help card names them: A 0 (Enter), B 1 (Backspace),
// X 2 (1), Y 3 (2), LB 4 (3), RB 5 (4), LT 6 (5), RT 7 (6), Back 8 (7), Start 9 (the card),
// the d-pad 12-15 (8 2 4 6).
const BATTLE_BUTTON = { 1: 2, 2: 3, 3: 4, 4: 5, 5: 6, 6: 7, 7: 8 };
const DPAD = { 8: 12, 2: 13, 4: 14, 6: 15 };

test('a game pad plays the opening (A goes on), walks with the d-pad and the stick, types a battle command; Start is the card', async (t) => {
  // The whole game's first keys, a pause ended by A (Enter) where the keys end it with
  // Shift: the opening, the walk to the first battle and its commands.
  const tokens = fullGame.slice(0, 40).map((k) => (k === 'Shift' ? 'Enter' : k));
  const reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, tokens);
  assert.ok(reference.transcript.includes('picture batt1.gif') && reference.transcript.some((l) => l.startsWith('input ')),
    'the keys reach a battle and type a command');
  const context = await browser.newContext({ viewport: { width: 800, height: 640 } });
  const { page, game } = await open(context, SCRIPTED_PAD);
  const used = new Set();
  const padPress = async (token, blocked) => {
    const keys = await page.evaluate(() => globalThis.laiaPage.keysHandedOut);
    if (keys === 10) {
      // The first world screen: the card is up; A closes it and is not the game's, Start
      // opens it and closes it.
      assert.equal(await page.evaluate(() => globalThis.laiaPage.card), 'help');
      const before = await taken(page);
      await page.evaluate(() => globalThis.scriptedPad.press(0));
      await page.waitForFunction(() => globalThis.laiaPage.card === null);
      await page.evaluate(() => globalThis.scriptedPad.press(9));
      await page.waitForFunction(() => globalThis.laiaPage.card === 'help');
      await page.evaluate(() => globalThis.scriptedPad.press(9));
      await page.waitForFunction(() => globalThis.laiaPage.card === null && globalThis.scriptedPad.pending() === 0);
      assert.deepEqual(await taken(page), before, 'the pad\'s card buttons went nowhere');
      used.add('card');
    }
    const world = blocked.mode === 0x12;
    if (token === 'Enter') {
      await page.evaluate(() => globalThis.scriptedPad.press(0));
      used.add('A');
    } else if (world && token === '6') {
      await page.evaluate(() => globalThis.scriptedPad.stick(0.9, 0.1));
      used.add('stick');
    } else if (world && DPAD[token] !== undefined) {
      await page.evaluate((b) => globalThis.scriptedPad.press(b), DPAD[token]);
      used.add('d-pad');
    } else if (BATTLE_BUTTON[token] !== undefined) {
      // LT and RT are analogue: pressed beyond half their travel.
      const button = BATTLE_BUTTON[token];
      await page.evaluate(([b, v]) => globalThis.scriptedPad.press(b, v), [button, button === 6 || button === 7 ? 0.8 : 1]);
      used.add(`battle ${token}`);
    } else {
      throw new Error(`no pad button for ${token}`);
    }
    await page.waitForFunction(() => globalThis.scriptedPad.pending() === 0);
  };
  // Compared on the way wherever the runner would stop (the battle's command line).
  const compared = await playLockstep(page, game, tokens, reference, { press: padPress, checkpoint: () => true });
  t.diagnostic(`${tokens.length} presses on the pad, ${compared} screens compared; used: ${[...used].join(', ')}`);
  assert.ok(compared >= 2, `${compared} screens compared`);
  for (const what of ['card', 'A', 'stick', 'd-pad', 'battle 5', 'battle 3']) assert.ok(used.has(what), `the pad's ${what} was used`);
  assertSameScreen(await game.screen(), reference, 'after the pad\'s presses');
  assert.deepEqual(await game.state(), numbers(reference.state));
  assert.deepEqual(game.errors, []);
  await context.close();
});
