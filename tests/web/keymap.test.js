// The browser's key events as the game's BIOS sees them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { translateKey } from '../../src/programs/web/site/keymap.js';

const key = (code, extra = {}) => translateKey({ code, ...extra });
const byte = (c) => c.charCodeAt(0);

test('character keys give their character and scan code, US layout by position', () => {
  const cases = [
    // code, modifiers, character, scan
    ['KeyA', {}, byte('a'), 0x1e],
    ['KeyA', { shiftKey: true }, byte('A'), 0x1e],
    ['KeyA', { capsLock: true }, byte('A'), 0x1e],
    ['KeyA', { capsLock: true, shiftKey: true }, byte('a'), 0x1e],
    ['KeyZ', {}, byte('z'), 0x2c],
    ['Digit6', {}, byte('6'), 0x07],
    ['Digit6', { shiftKey: true }, byte('^'), 0x07],
    ['Digit6', { capsLock: true }, byte('6'), 0x07],
    ['Digit0', {}, byte('0'), 0x0b],
    ['Space', {}, 0x20, 0x39],
    ['Enter', {}, 0x0d, 0x1c],
    ['NumpadEnter', {}, 0x0d, 0x1c],
    ['Backspace', {}, 0x08, 0x0e],
    ['Tab', {}, 0x09, 0x0f],
    ['Escape', {}, 0x1b, 0x01],
    ['Minus', {}, byte('-'), 0x0c],
    ['Quote', { shiftKey: true }, byte('"'), 0x28],
    ['Backslash', {}, byte('\\'), 0x2b],
  ];
  for (const [code, mods, character, scan] of cases) {
    const t = key(code, mods);
    assert.deepEqual([t.action, t.character, t.scan], ['press', character, scan], `${code} ${JSON.stringify(mods)}`);
  }
});

test('keypad digits are digits whatever Num Lock and Shift say', () => {
  const moves = { Numpad8: ['8', 0x48], Numpad2: ['2', 0x50], Numpad4: ['4', 0x4b], Numpad6: ['6', 0x4d] };
  for (const [code, [digit, scan]] of Object.entries(moves)) {
    for (const mods of [{}, { shiftKey: true }, { capsLock: true }]) {
      const t = key(code, mods);
      assert.deepEqual([t.action, t.character, t.scan], ['press', byte(digit), scan], code);
    }
  }
  assert.equal(key('Numpad0').character, byte('0'));
  assert.equal(key('NumpadDecimal').character, byte('.'));
});

test('keys without a character give 00h and the PC scan code', () => {
  const cases = [['ArrowUp', 0x48], ['ArrowDown', 0x50], ['ArrowLeft', 0x4b], ['ArrowRight', 0x4d],
    ['Home', 0x47], ['End', 0x4f], ['PageUp', 0x49], ['PageDown', 0x51], ['Insert', 0x52],
    ['Delete', 0x53], ['F1', 0x3b], ['F10', 0x44]];
  for (const [code, scan] of cases) {
    const t = key(code);
    assert.deepEqual([t.action, t.character, t.scan], ['press', 0, scan], code);
  }
});

test('Shift, Ctrl, Alt and the lock keys alone are presses with no buffer entry', () => {
  for (const code of ['ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft',
    'AltRight', 'CapsLock', 'NumLock', 'ScrollLock']) {
    const t = key(code, { repeat: true });
    assert.deepEqual([t.action, t.character, t.scan], ['press', 0, 0], code);
  }
});

test('repeats are presses like the first one', () => {
  assert.deepEqual(key('Digit8', { repeat: true }), key('Digit8'));
  assert.deepEqual(key('ArrowLeft', { repeat: true }), key('ArrowLeft'));
});

test('Ctrl and Alt combinations as the BIOS stores them', () => {
  const cases = [
    ['KeyA', { ctrlKey: true }, 0x01, 0x1e],
    ['KeyZ', { ctrlKey: true }, 0x1a, 0x2c],
    ['Enter', { ctrlKey: true }, 0x0a, 0x1c],
    ['Backspace', { ctrlKey: true }, 0x7f, 0x0e],
    ['Digit5', { ctrlKey: true }, 0, 0],
    ['KeyX', { altKey: true }, 0, 0x2d],
    ['Digit1', { altKey: true }, 0, 0x78],
    ['Digit0', { altKey: true }, 0, 0x81],
    ['Numpad1', { altKey: true }, 0, 0],
    ['Comma', { altKey: true }, 0, 0],
  ];
  for (const [code, mods, character, scan] of cases) {
    const t = key(code, mods);
    assert.deepEqual([t.action, t.character, t.scan], ['press', character, scan], `${code} ${JSON.stringify(mods)}`);
  }
  assert.deepEqual([key('Tab', { shiftKey: true }).character, key('Tab', { shiftKey: true }).scan], [0, 0x0f]);
});

test('the page keeps Alt+Enter for full screen; F11, system keys and unknown keys are not the game\'s', () => {
  assert.equal(key('Enter', { altKey: true }).action, 'fullScreen');
  assert.equal(key('NumpadEnter', { altKey: true }).action, 'fullScreen');
  assert.equal(key('Enter', { altKey: true, repeat: true }).action, 'ignore');
  for (const code of ['F11', 'MetaLeft', 'AudioVolumeUp', 'Unidentified', '']) {
    assert.equal(key(code).action, 'ignore', code);
  }
  assert.equal(key('KeyA', { metaKey: true }).action, 'ignore');
});

test('the browser\'s own action is stopped for the game\'s keys and kept for its shortcuts', () => {
  for (const code of ['Backspace', 'Space', 'Enter', 'Digit8', 'Numpad2', 'ArrowUp', 'ArrowDown',
    'PageDown', 'Tab', 'KeyF', 'Slash', 'Quote']) {
    assert.equal(key(code).prevent, true, code);
  }
  for (const [code, mods] of [['KeyR', { ctrlKey: true }], ['KeyW', { ctrlKey: true }],
    ['ArrowLeft', { altKey: true }], ['F5', {}], ['F11', {}], ['ShiftLeft', {}],
    ['KeyL', { metaKey: true }]]) {
    assert.equal(key(code, mods).prevent, false, `${code} ${JSON.stringify(mods)}`);
  }
});
