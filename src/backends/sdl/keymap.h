// The PC keyboard as the game's BIOS sees it, made from the window's key events.
//
// Keys are taken by position (SDL scancodes) and looked up in the PC keyboard table
// (present/pc_keyboard.h), never through the host's layout. That also gives exactly one
// keyboard buffer entry per press and per repeat, which text-input events cannot promise.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/backend.h"

namespace laia::platform::sdl {

enum class KeyAction {
  Ignore,            // not a key of the PC keyboard (media keys, the Windows keys, ...)
  Press,             // goes to the machine: `key` (character, scan code, or neither)
  ToggleFullScreen,  // F11 or Alt+Enter: the window's own, never seen by the game
  ToggleHelp,        // F1: the window's help card, never seen by the game
};

struct KeyTranslation {
  KeyAction action = KeyAction::Ignore;
  KeyEvent key;
};

// Translates one key going down (or repeating). `modifiers` are SDL's KMOD_* bits held at
// that moment, Caps Lock included. Character keys give their character (and their scan
// code, as the BIOS keeps both); keys without a character give only the scan code of the
// two-byte entry; Shift, Ctrl, Alt and the lock keys alone give neither, which ends a pause
// and puts nothing into the buffer. Keypad digits are digits whatever Num Lock says. With
// `arrowsWalk` the four arrows give the digits 8 2 4 6 (present/arrow_keys.h).
KeyTranslation TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat,
                            bool arrowsWalk = false);

// What one host key event gives: the presses for the machine, in order, and whether the
// window goes to or from full screen.
struct KeyOutcome {
  std::vector<KeyEvent> keys;
  bool toggleFullScreen = false;
  bool toggleHelp = false;
  friend bool operator==(const KeyOutcome& a, const KeyOutcome& b) {
    if (a.toggleFullScreen != b.toggleFullScreen || a.toggleHelp != b.toggleHelp ||
        a.keys.size() != b.keys.size()) {
      return false;
    }
    for (std::size_t i = 0; i < a.keys.size(); ++i) {
      if (a.keys[i].character != b.keys[i].character || a.keys[i].scanCode != b.keys[i].scanCode) {
        return false;
      }
    }
    return true;
  }
};

// The keyboard between the host and the machine. Alt going down is held back until it is
// clear what it belongs to: released alone, or followed by another key, it is the press of
// Alt alone (which ends a pause); followed by Enter it belongs to the full-screen switch,
// which the game never sees; so does F1, the help card's key. Losing the focus (Alt+Tab to
// another window) drops it.
class PcKeyboard {
 public:
  explicit PcKeyboard(bool arrowsWalk = false) : arrowsWalk_(arrowsWalk) {}
  KeyOutcome Down(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat);
  KeyOutcome Up(SDL_Scancode scancode);
  void FocusLost() { altHeldBack_ = false; }

 private:
  bool arrowsWalk_ = false;
  bool altHeldBack_ = false;
};

}  // namespace laia::platform::sdl
