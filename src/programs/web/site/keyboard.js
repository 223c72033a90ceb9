// The browser's side of a key going down: which presses are the page's own (Alt+Enter for
// full screen, F1 for the help card), which stay the browser's (F11, the system keys, its Ctrl and Alt
// shortcuts), and whose default action must be stopped while the game has them. What the
// BIOS stores for a key is the program's PC keyboard table (present/pc_keyboard.h), passed
// in as `press`.

// Keys whose browser action (scrolling, going back) would get in the way of the game.
const SCROLLING_KEYS = new Set([
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Home', 'End', 'PageUp', 'PageDown',
]);

// The keys held while a key goes down, as the program's table takes them: 1 Shift, 2 Ctrl,
// 4 Alt, 8 Caps Lock.
export function heldBits(e) {
  const capsLock = e.capsLock ?? e.getModifierState?.('CapsLock') ?? false;
  return (e.shiftKey ? 1 : 0) | (e.ctrlKey ? 2 : 0) | (e.altKey ? 4 : 0) | (capsLock ? 8 : 0);
}

// Translates one keydown. `e` has the KeyboardEvent fields code, shiftKey, ctrlKey, altKey,
// metaKey and repeat; `press(code)` is what the BIOS stores for that key with the keys held
// now (character | scan code << 8, 0 for a press that only ends a pause), or -1 for a key
// the PC keyboard does not have. Returns { action, packed, prevent }: action 'press' goes
// to the machine, 'fullScreen' and 'help' are the page's, 'ignore' is the browser's; `prevent` tells
// whether the browser's own action for the key is to be stopped.
export function pageKey(e, press) {
  const ignore = { action: 'ignore', packed: 0, prevent: false };
  if (e.metaKey) return ignore;
  const enter = e.code === 'Enter' || e.code === 'NumpadEnter';
  if (e.altKey && enter) return { action: e.repeat ? 'ignore' : 'fullScreen', packed: 0, prevent: true };
  if (e.code === 'F11') return ignore;
  // F1 opens and closes the page's help card; the game never sees it.
  if (e.code === 'F1' && !e.ctrlKey && !e.altKey && !e.shiftKey) {
    return { action: e.repeat ? 'ignore' : 'help', packed: 0, prevent: true };
  }
  const packed = press(e.code);
  if (packed < 0) return ignore;
  // The game's typing keys, Tab and the scrolling keys are the game's alone; the browser
  // keeps its shortcuts with Ctrl or Alt, and the keys that type nothing (F1, Insert, Shift).
  const plain = !e.ctrlKey && !e.altKey;
  const prevent = plain && ((packed & 0xff) !== 0 || e.code === 'Tab' || SCROLLING_KEYS.has(e.code));
  return { action: 'press', packed, prevent };
}
