// The page in lockstep with the headless runner: the machine runs on the runner's virtual
// clock and takes each key when the game asks for one, so even the random encounters come
// out the same. Keys go in from the keyboard, the keypad or the on-screen touch keys.
import assert from 'node:assert/strict';
import { GamePage, assertCanvasShows, assertSameMachineScreen, assertSameScreen } from './game-page.js';
import { headless } from './laia-run.js';

export const numbers = (state) => Object.fromEntries(Object.entries(state).map(([k, v]) => [k, Number(v)]));

// Opens the page in `context` at `url`, in lockstep from `clock` ("HH:MM:SS.ss").
export async function openLockstep(context, url, clock = '12:00:00.00') {
  const [h, m, s] = clock.split(':').map(Number);
  const startClock = h * 3600 + m * 60 + s;
  const page = await context.newPage();
  await page.addInitScript(`globalThis.laiaTest = { lockstep: { startClock: ${startClock} } };`);
  await page.goto(url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  return { page, game: new GamePage(page) };
}

// The centre of an element, for taps.
async function centre(page, selector) {
  const box = await page.locator(selector).boundingBox();
  assert.ok(box, `${selector} is shown`);
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}

// Presses a key script token with a tap: Shift (ends a pause, types nothing) on the screen,
// a move on the direction pad while the world screen is up, any other digit, Backspace and
// Enter on the number pad.
export async function touchKeys(page) {
  const at = { screen: await centre(page, '#screen') };
  for (const code of ['Digit8', 'Digit2', 'Digit4', 'Digit6']) at[`pad ${code}`] = await centre(page, `#pad [data-code=${code}]`);
  for (const code of ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Backspace', 'Enter']) {
    at[`numbers ${code}`] = await centre(page, `#numbers [data-code=${code}]`);
  }
  // `blocked.mode`: the screen's mode at the wait that takes the key.
  return async (token, blocked) => {
    let where;
    if (token === 'Shift') where = at.screen;
    else if (/^[0-9]$/.test(token)) {
      const world = blocked.mode === 0x12;
      where = (world || token === '8') ? at[`pad Digit${token}`] ?? at[`numbers Digit${token}`] : at[`numbers Digit${token}`];
    } else where = at[`numbers ${token}`];
    assert.ok(where, `no on-screen key for ${token}`);
    await page.touchscreen.tap(where.x, where.y);
  };
}

// Plays `tokens` into the page. At each key i where the runner given only the first i keys
// would stop at the very wait the page is at (nothing in the keyboard buffer, no time
// limit) and `checkpoint(i)` agrees, the screen and GameState are compared with
// `reference.at(i)` (see headlessWithCheckpoints). Then tells the page the keys are over and
// waits until it stops or the program ends. `press(token, { mode })` puts a key in (by
// default from the keyboard). Resolves to the number of screens compared.
export async function playLockstep(page, game, tokens, reference, { press, checkpoint = () => false } = {}) {
  const pressToken = press ?? ((t) => game.pressKey(t));
  let compared = 0;
  for (let i = 0; i < tokens.length; ++i) {
    // One round trip: the program waits for key i + 1, having taken i keys.
    const blocked = await page.evaluate((n) => globalThis.laiaPage.whenBlocked(n), i);
    if (i > 0 && checkpoint(i) && blocked.stops) {
      const partway = await reference.at(i);
      assert.equal(partway.stop, 'waiting', `the runner stops after key ${i}`);
      assertSameScreen(await game.screen(), partway, `after key ${i} (${tokens[i - 1]})`);
      assert.deepEqual(await game.state(), numbers(partway.state), `after key ${i}`);
      compared += 1;
    }
    await pressToken(tokens[i], blocked);
  }
  await page.evaluate(() => globalThis.laiaPage.finish());
  await page.waitForFunction(() => globalThis.laiaPage.stopped || globalThis.laiaPage.status !== null,
    null, { timeout: 30000, polling: 10 });
  return compared;
}

// At the end of a game played in lockstep: the machine is back in its start-up text mode as
// the runner's, while the canvas keeps the last picture the game showed, and the end card
// says how the quest went. A won game's last picture is the closing animation, which runs
// on by itself after the last key: the runner's screen half a second of the game's clock
// before the end; a lost game ends at the last key: the runner's screen before it.
export async function assertEndOverLastPicture(page, game, tokens, reference, { laiaRun, pictures, outcome }) {
  const end = await game.screen();
  assertSameMachineScreen(end, reference, 'the machine at the end');
  let last;
  if (outcome === 'won') {
    const elapsed = await page.evaluate(() => globalThis.laiaPage.elapsed);
    last = await headless(laiaRun, pictures, tokens, '12:00:00.00', elapsed - 0.5);
    assert.equal(last.stop, 'timeout', 'half a second before the end the game still runs');
  } else {
    last = await reference.at(tokens.length - 1);
    assert.equal(last?.stop, 'waiting', 'the runner waits for the last key');
  }
  assertCanvasShows(end.shown, last, 'the canvas at the end: the last picture');
  assert.equal(await page.evaluate(() => globalThis.laiaPage.outcome), outcome);
  assert.match(await page.textContent('#end'), outcome === 'won' ? /You won the quest!/ : /you lost the quest/);
}
