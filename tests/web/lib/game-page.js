// A page of the game in the browser, with the helpers the tests use to drive it.
import assert from 'node:assert/strict';

// Key script tokens (as laia-run reads them) as the keys Playwright presses. A digit can be
// pressed on the keypad instead, which must type the same digit.
export function playwrightKey(token, { keypad = false } = {}) {
  const named = {
    Enter: 'Enter', Backspace: 'Backspace', Tab: 'Tab', Escape: 'Escape', Space: 'Space',
    Shift: 'Shift', Ctrl: 'Control', Alt: 'Alt', Up: 'ArrowUp', Down: 'ArrowDown',
    Left: 'ArrowLeft', Right: 'ArrowRight',
  };
  if (token in named) return named[token];
  if (/^F([1-9]|10)$/.test(token)) return token;
  if (/^[0-9]$/.test(token)) return keypad ? `Numpad${token}` : `Digit${token}`;
  if (/^[a-z]$/.test(token)) return `Key${token.toUpperCase()}`;
  if (/^[A-Z]$/.test(token)) return `Shift+Key${token}`;
  throw new Error(`no key for token ${token}`);
}

export class GamePage {
  constructor(page) {
    this.page = page;
    this.errors = [];
    page.on('pageerror', (e) => this.errors.push(e.message));
  }

  // Waits until the program waits for a key (a poll or a pause) that began after the last
  // key was taken, as the headless runner presses its next token then.
  async readyForKey(timeout = 30000) {
    await this.page.waitForFunction(() => {
      const p = globalThis.laiaPage;
      if (!p) return false;
      if (p.lockstep) return p.blocked;
      return (p.waiting === 1 || p.waiting === 2) && p.queue.length === 0 &&
        p.waitKeys === p.keysHandedOut;
    }, null, { timeout, polling: 10 });
  }

  async press(token, options) {
    await this.readyForKey();
    const before = await this.page.evaluate(() => globalThis.laiaPage.keysHandedOut);
    await this.page.keyboard.press(playwrightKey(token, options));
    await this.page.waitForFunction((n) => globalThis.laiaPage.keysHandedOut > n, before,
      { timeout: 30000, polling: 10 });
  }

  // Presses the key of `token` without waiting for the program to take it.
  pressKey(token, options) {
    return this.page.keyboard.press(playwrightKey(token, options));
  }

  async pressAll(tokens, options) {
    for (const t of tokens) await this.press(t, options);
  }

  // The adapter's screen (colour numbers and 6-bit registers) and the picture the canvas got.
  async screen() {
    await this.page.waitForFunction(() => globalThis.laiaPage.shownPixels() !== null, null,
      { timeout: 10000, polling: 10 });
    const s = await this.page.evaluate(() => {
      const base64 = (bytes) => {
        let text = '';
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
        return btoa(text);
      };
      const s = globalThis.laiaPage.screen();
      return { mode: s.mode, width: s.width, height: s.height,
        pixels: base64(s.pixels), palette: base64(s.palette),
        shown: globalThis.laiaPage.shownPixels() };
    });
    // Sent as base64: a screen's 300 000 numbers as JSON cost the test most of its time.
    return { ...s, pixels: Buffer.from(s.pixels, 'base64'), palette: Array.from(Buffer.from(s.palette, 'base64')) };
  }

  state() {
    return this.page.evaluate(() => globalThis.laiaPage.gameState());
  }
}

const expand = (v) => Math.floor(((v & 63) * 255 + 31) / 63);

// The page's screen must be the headless runner's: the same colour numbers, the same colour
// registers, and on the canvas each pixel in its register's colour.
export function assertSameScreen(browser, headless, what) {
  assertSameMachineScreen(browser, headless, what);
  assertCanvasShows(browser.shown, headless, what);
}

// The adapter's screen memory and colour registers as the runner's.
export function assertSameMachineScreen(browser, headless, what) {
  const h = headless.screen;
  assert.deepEqual([browser.width, browser.height], [h.width, h.height], `${what}: size`);
  let differing = 0;
  let first = -1;
  for (let i = 0; i < h.pixels.length; ++i) {
    if (browser.pixels[i] !== h.pixels[i]) {
      if (first < 0) first = i;
      ++differing;
    }
  }
  assert.equal(differing, 0, `${what}: ${differing} pixels differ, the first at ` +
    `(${first % h.width}, ${Math.floor(first / h.width)})`);
  const registers = browser.palette.map(expand);
  assert.deepEqual(registers.slice(0, h.palette.length), Array.from(h.palette),
    `${what}: colour registers`);
}

// The picture on the canvas (shownPixels) as the runner's screen in its colours.
export function assertCanvasShows(canvas, headless, what) {
  const h = headless.screen;
  const shown = Buffer.from(canvas.rgba, 'base64');
  assert.deepEqual([canvas.width, canvas.height], [h.width, h.height], `${what}: canvas size`);
  let wrong = 0;
  for (let i = 0; i < h.pixels.length; ++i) {
    const p = h.pixels[i];
    if (shown[4 * i] !== h.palette[3 * p] || shown[4 * i + 1] !== h.palette[3 * p + 1] ||
        shown[4 * i + 2] !== h.palette[3 * p + 2] || shown[4 * i + 3] !== 255) ++wrong;
  }
  assert.equal(wrong, 0, `${what}: ${wrong} canvas pixels are not their register's colour`);
}
