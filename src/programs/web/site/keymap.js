// The PC keyboard as the game's BIOS sees it, made from the browser's key events.
//
// The machine the game was written for has no keyboard driver loaded, so the BIOS turns the
// position of a key into its character with the US layout: the map works from
// KeyboardEvent.code (positions), not from the host's layout or its Num Lock state. Each
// keydown, and each repeat of a held key, is one press.

// Keys that type a character: [code, unshifted, shifted, PC scan code].
const CHAR_KEYS = [
  ['KeyA', 'a', 'A', 0x1e], ['KeyB', 'b', 'B', 0x30], ['KeyC', 'c', 'C', 0x2e],
  ['KeyD', 'd', 'D', 0x20], ['KeyE', 'e', 'E', 0x12], ['KeyF', 'f', 'F', 0x21],
  ['KeyG', 'g', 'G', 0x22], ['KeyH', 'h', 'H', 0x23], ['KeyI', 'i', 'I', 0x17],
  ['KeyJ', 'j', 'J', 0x24], ['KeyK', 'k', 'K', 0x25], ['KeyL', 'l', 'L', 0x26],
  ['KeyM', 'm', 'M', 0x32], ['KeyN', 'n', 'N', 0x31], ['KeyO', 'o', 'O', 0x18],
  ['KeyP', 'p', 'P', 0x19], ['KeyQ', 'q', 'Q', 0x10], ['KeyR', 'r', 'R', 0x13],
  ['KeyS', 's', 'S', 0x1f], ['KeyT', 't', 'T', 0x14], ['KeyU', 'u', 'U', 0x16],
  ['KeyV', 'v', 'V', 0x2f], ['KeyW', 'w', 'W', 0x11], ['KeyX', 'x', 'X', 0x2d],
  ['KeyY', 'y', 'Y', 0x15], ['KeyZ', 'z', 'Z', 0x2c],
  ['Digit1', '1', '!', 0x02], ['Digit2', '2', '@', 0x03], ['Digit3', '3', '#', 0x04],
  ['Digit4', '4', '$', 0x05], ['Digit5', '5', '%', 0x06], ['Digit6', '6', '^', 0x07],
  ['Digit7', '7', '&', 0x08], ['Digit8', '8', '*', 0x09], ['Digit9', '9', '(', 0x0a],
  ['Digit0', '0', ')', 0x0b],
  ['Minus', '-', '_', 0x0c], ['Equal', '=', '+', 0x0d],
  ['BracketLeft', '[', '{', 0x1a], ['BracketRight', ']', '}', 0x1b],
  ['Backslash', '\\', '|', 0x2b], ['IntlBackslash', '\\', '|', 0x56],
  ['Semicolon', ';', ':', 0x27], ['Quote', "'", '"', 0x28], ['Backquote', '`', '~', 0x29],
  ['Comma', ',', '<', 0x33], ['Period', '.', '>', 0x34], ['Slash', '/', '?', 0x35],
  ['Space', ' ', ' ', 0x39],
  ['Enter', '\r', '\r', 0x1c], ['Escape', '\x1b', '\x1b', 0x01],
  ['Backspace', '\b', '\b', 0x0e], ['Tab', '\t', '\t', 0x0f],
  // The keypad types its digits whatever Num Lock says: the game moves with 8, 2, 4, 6.
  ['Numpad7', '7', '7', 0x47], ['Numpad8', '8', '8', 0x48], ['Numpad9', '9', '9', 0x49],
  ['Numpad4', '4', '4', 0x4b], ['Numpad5', '5', '5', 0x4c], ['Numpad6', '6', '6', 0x4d],
  ['Numpad1', '1', '1', 0x4f], ['Numpad2', '2', '2', 0x50], ['Numpad3', '3', '3', 0x51],
  ['Numpad0', '0', '0', 0x52], ['NumpadDecimal', '.', '.', 0x53],
  ['NumpadEnter', '\r', '\r', 0x1c], ['NumpadAdd', '+', '+', 0x4e],
  ['NumpadSubtract', '-', '-', 0x4a], ['NumpadMultiply', '*', '*', 0x37],
  ['NumpadDivide', '/', '/', 0x35],
];

// Keys without a character: the BIOS puts 00h and the scan code.
const SCAN_KEYS = {
  ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4b, ArrowRight: 0x4d,
  Home: 0x47, End: 0x4f, PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
  F1: 0x3b, F2: 0x3c, F3: 0x3d, F4: 0x3e, F5: 0x3f, F6: 0x40, F7: 0x41, F8: 0x42,
  F9: 0x43, F10: 0x44,
};

// Keys the BIOS keeps out of the buffer; they still end a pause.
const SILENT_KEYS = new Set([
  'ShiftLeft', 'ShiftRight', 'ControlLeft', 'ControlRight', 'AltLeft', 'AltRight',
  'CapsLock', 'NumLock', 'ScrollLock', 'F12',
]);

// Keys whose browser action (scrolling, going back, moving the focus) would get in the way
// of the game while it has them.
const SCROLLING_KEYS = new Set([
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown',
]);

const charKeys = new Map(CHAR_KEYS.map(([code, plain, shifted, scan]) => [code, { plain, shifted, scan }]));

const isLetter = (c) => c >= 'a' && c <= 'z';
const isDigit = (c) => c >= '0' && c <= '9';

function press(character, scan, prevent) {
  return { action: 'press', character, scan, prevent };
}

// Translates one keydown. `e` has the fields of a KeyboardEvent that matter: code,
// shiftKey, ctrlKey, altKey, metaKey, repeat and capsLock (getModifierState('CapsLock')).
// Returns { action, character, scan, prevent }: action 'press' goes to the machine (the
// character byte, 0 for none, and the scan code; both 0 for Shift, Ctrl or Alt alone),
// 'fullScreen' is Alt+Enter for the page itself, 'ignore' is no key of the PC keyboard
// (or one the browser keeps: F11, the system keys). `prevent` tells whether the browser's
// own action for the key is to be stopped.
export function translateKey(e) {
  const { code } = e;
  const shift = !!e.shiftKey;
  const ctrl = !!e.ctrlKey;
  const alt = !!e.altKey;
  if (e.metaKey) return { action: 'ignore', character: 0, scan: 0, prevent: false };

  const enter = code === 'Enter' || code === 'NumpadEnter';
  if (alt && enter) {
    return { action: e.repeat ? 'ignore' : 'fullScreen', character: 0, scan: 0, prevent: true };
  }
  if (code === 'F11') return { action: 'ignore', character: 0, scan: 0, prevent: false };

  if (code in SCAN_KEYS) {
    return press(0, SCAN_KEYS[code], SCROLLING_KEYS.has(code) && !ctrl && !alt);
  }
  if (SILENT_KEYS.has(code)) return press(0, 0, false);

  const k = charKeys.get(code);
  if (k === undefined) return { action: 'ignore', character: 0, scan: 0, prevent: false };
  const keypad = code.startsWith('Numpad');
  if (alt) {
    // Alt with a letter or a top-row digit is a two-byte key; with anything else the BIOS
    // stores nothing. The browser keeps its Alt shortcuts.
    if (isLetter(k.plain)) return press(0, k.scan, false);
    if (isDigit(k.plain) && !keypad) {
      return press(0, 0x78 + (k.plain === '0' ? 9 : k.plain.charCodeAt(0) - 0x31), false);
    }
    return press(0, 0, false);
  }
  if (ctrl) {
    // Ctrl with a letter types its control code (Ctrl+A is 01h); Ctrl+Enter is a line feed
    // and Ctrl+Backspace a delete. The browser keeps its Ctrl shortcuts.
    if (isLetter(k.plain)) return press(k.plain.charCodeAt(0) - 0x60, k.scan, false);
    if (enter) return press(0x0a, k.scan, false);
    if (code === 'Backspace') return press(0x7f, k.scan, false);
    return press(0, 0, false);
  }
  if (code === 'Tab' && shift) return press(0, 0x0f, true); // back tab
  let c = shift ? k.shifted : k.plain;
  if (isLetter(k.plain) && e.capsLock) c = shift ? k.plain : k.shifted;
  return press(c.charCodeAt(0), k.scan, true);
}
