// The page's own part of a key going down (site/keyboard.js): which keys are the page's,
// which stay the browser's and whose default action is stopped. What the BIOS stores for
// each key is the program's table, stood in for here by `press`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageKey, heldBits } from '../../src/programs/web/site/keyboard.js';

// A stand-in table: Shift alone only ends a pause (0), F1 and Insert type no character,
// a few keys type one, anything else is no PC key.
const TABLE = { KeyA: 0x1e61, Digit8: 0x0938, Tab: 0x0f09, Space: 0x3920, Enter: 0x1c0d,
  ArrowUp: 0x4800, F1: 0x3b00, Insert: 0x5200, ShiftLeft: 0 };
const press = (code) => TABLE[code] ?? -1;
const key = (code, extra = {}) => pageKey({ code, ...extra }, press);

test('the game\'s keys go to the machine, the browser\'s default stopped for typing and scrolling', () => {
  const cases = [
    // code, modifiers, packed, prevent
    ['KeyA', {}, 0x1e61, true],
    ['Digit8', {}, 0x0938, true],
    ['Space', {}, 0x3920, true],
    ['Tab', {}, 0x0f09, true],
    ['Tab', { shiftKey: true }, 0x0f09, true],
    ['ArrowUp', {}, 0x4800, true],
    ['F1', { shiftKey: true }, 0x3b00, false],
    ['Insert', {}, 0x5200, false],
    ['ShiftLeft', { shiftKey: true }, 0, false],
    ['KeyA', { ctrlKey: true }, 0x1e61, false],
    ['ArrowUp', { altKey: true }, 0x4800, false],
  ];
  for (const [code, mods, packed, prevent] of cases) {
    assert.deepEqual(key(code, mods), { action: 'press', packed, prevent }, `${code} ${JSON.stringify(mods)}`);
  }
});

test('Alt+Enter is the page\'s full screen; F11, the system keys and unknown keys stay the browser\'s', () => {
  assert.deepEqual(key('Enter', { altKey: true }), { action: 'fullScreen', packed: 0, prevent: true });
  assert.equal(key('NumpadEnter', { altKey: true }).action, 'fullScreen');
  assert.equal(key('Enter', { altKey: true, repeat: true }).action, 'ignore', 'a held Alt+Enter switches once');
  for (const [code, mods] of [['F11', {}], ['KeyA', { metaKey: true }], ['ContextMenu', {}], ['MetaLeft', {}]]) {
    assert.deepEqual(key(code, mods), { action: 'ignore', packed: 0, prevent: false }, code);
  }
});

test('F1 alone is the page\'s help card, once per press; with Shift, Ctrl or Alt it is the PC\'s F1', () => {
  assert.deepEqual(key('F1'), { action: 'help', packed: 0, prevent: true });
  assert.deepEqual(key('F1', { repeat: true }), { action: 'ignore', packed: 0, prevent: true }, 'held: opens once');
  for (const mods of [{ shiftKey: true }, { ctrlKey: true }, { altKey: true }]) {
    assert.equal(key('F1', mods).action, 'press', JSON.stringify(mods));
  }
});

test('the held keys as the program\'s bits', () => {
  assert.equal(heldBits({}), 0);
  assert.equal(heldBits({ shiftKey: true, altKey: true }), 5);
  assert.equal(heldBits({ ctrlKey: true, capsLock: true }), 10);
  assert.equal(heldBits({ getModifierState: (k) => k === 'CapsLock' }), 8);
});
