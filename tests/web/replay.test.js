// Save replay: a game played in the page on the real clock, saved as a key script, replayed
// by the headless runner screen for screen: at every stop of the page (the game waiting for
// a key with none in the buffer and no time limit), the screen and the game record are the
// runner's after the same keys, wait= tokens and all.
//
// Needs LAIA_SITE (the page's folder), LAIA_RUN (laia-run) and LAIA_PICTURES (its pictures).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import { serve } from './lib/serve.js';
import { launch } from './lib/browser.js';
import { headlessWithCheckpoints, readKeyScript } from './lib/laia-run.js';
import { GamePage, assertSameScreen } from './lib/game-page.js';
import { numbers } from './lib/lockstep.js';

const { LAIA_SITE, LAIA_RUN, LAIA_PICTURES } = process.env;
if (!LAIA_SITE || !LAIA_RUN || !LAIA_PICTURES) throw new Error('set LAIA_SITE, LAIA_RUN and LAIA_PICTURES');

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

test('a game played in the page and saved with Save replay is replayed by laia-run screen for screen', async (t) => {
  const page = await browser.context.newPage();
  // A player who has seen the help card: every key goes to the game.
  await page.addInitScript(() => localStorage.setItem('laia-help-seen', '1'));
  await page.goto(site.url);
  await page.waitForFunction(() => globalThis.laiaPage?.firstFrameAt != null, null, { timeout: 20000 });
  const game = new GamePage(page);
  assert.equal(await page.locator('#save-replay').isVisible(), true, 'Save replay is offered');

  // The opening, a walk and the first battle of the whole game's script, played on the real
  // clock (so the encounters fall as they will), each key when the game is ready for one.
  const tokens = (await readKeyScript(new URL('./full-game.keys', import.meta.url))).slice(0, 48);
  const stops = [];
  for (let i = 0; i < tokens.length; ++i) {
    await game.readyForKey();
    const stopped = await page.evaluate(() => {
      const p = globalThis.laiaPage;
      return Module._laia_keys_waiting() === 0 && (p.waiting === 1 || p.waitSeconds < 0);
    });
    if (i > 0 && stopped) stops.push({ keys: i, screen: await game.screen(), state: await game.state() });
    if (await page.evaluate(() => globalThis.laiaPage.status !== null)) break;
    await game.press(tokens[i]);
  }
  await game.readyForKey();
  stops.push({ keys: tokens.length, screen: await game.screen(), state: await game.state() });

  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-replay')]);
  const script = await readFile(await download.path(), 'utf8');
  const clock = script.match(/^# laia replay: laia-run --keys FILE --clock (\d\d:\d\d:\d\d\.\d\d)/)?.[1];
  assert.ok(clock, `the replay names its start clock: ${script.split('\n')[0]}`);

  // The replay's tokens: after the k-th key, the checkpoint of the tokens up to that key.
  const replay = script.split('\n').flatMap((l) => l.replace(/#.*/, '').split(/\s+/)).filter((w) => w !== '');
  const afterKey = [0];
  replay.forEach((token, at) => { if (!token.startsWith('wait=')) afterKey.push(at + 1); });
  assert.equal(afterKey.length - 1, tokens.length, 'every key the game took is in the replay');
  const reference = await headlessWithCheckpoints(LAIA_RUN, LAIA_PICTURES, replay, clock);
  for (const stop of stops) {
    const at = await reference.at(afterKey[stop.keys]);
    assert.equal(at?.stop, 'waiting', `the replay stops after key ${stop.keys}`);
    assertSameScreen(stop.screen, at, `after key ${stop.keys} (${tokens[stop.keys - 1]})`);
    assert.deepEqual(stop.state, numbers(at.state), `after key ${stop.keys}`);
  }
  t.diagnostic(`${tokens.length} keys, ${replay.length - tokens.length} wait= tokens, ${stops.length} screens compared`);
  assert.ok(stops.length >= 10, `${stops.length} screens compared`);
  assert.deepEqual(game.errors, []);
  await page.close();
});
