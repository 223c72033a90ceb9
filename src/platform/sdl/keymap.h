// The PC keyboard as the game's BIOS sees it, made from the host's key events.
//
// The machine the game was written for has no keyboard driver loaded, so the BIOS turns the
// position of a key into its character with the US layout: the map works from SDL scancodes
// (positions), not from the host's layout. That also gives exactly one keyboard buffer entry
// per press and per repeat, which text-input events cannot promise.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "platform/core/backend.h"

namespace laia::platform::sdl {

enum class KeyAction {
  Ignore,            // not a key of the PC keyboard (media keys, the Windows keys, ...)
  Press,             // goes to the machine: `key` (character, scan code, or neither)
  ToggleFullScreen,  // F11 or Alt+Enter: the window's own, never seen by the game
};

struct KeyTranslation {
  KeyAction action = KeyAction::Ignore;
  KeyEvent key;
};

// Translates one key going down (or repeating). `modifiers` are SDL's KMOD_* bits held at
// that moment, Caps Lock included. Character keys give their character (and their scan
// code, as the BIOS keeps both); keys without a character give only the scan code of the
// two-byte entry; Shift, Ctrl, Alt and the lock keys alone give neither, which ends a pause
// and puts nothing into the buffer. Keypad digits are digits whatever Num Lock says.
KeyTranslation TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat);

}  // namespace laia::platform::sdl
