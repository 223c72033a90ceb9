// The PC keyboard (US layout) as the game's BIOS sees it: for each key, by its position,
// what the BIOS puts into the keyboard buffer when it goes down. The window, the page and the
// key scripts of the headless machine all press keys through this one table.
//
// The machine the game was written for has no keyboard driver loaded, so the BIOS turns the
// position of a key into its character with the US layout: hosts look keys up by position
// (a USB usage, a browser's key code), never by the host's layout or its Num Lock state.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "machine/backend.h"

namespace laia::present {

using platform::KeyEvent;

enum class PcKeyKind : std::uint8_t {
  Typing,       // types `plain`, or `shifted` with Shift (letters swap with Caps Lock)
  Keypad,       // types `plain` whatever Shift and Num Lock say: the game moves with 8 2 4 6
  NoCharacter,  // puts 00h and its scan code (the arrows, Home, F1..F10, ...)
  Silent,       // Shift, Ctrl, Alt, the lock keys, F12: ends a pause, puts nothing in the buffer
};

struct PcKey {
  const char* code;        // the position as browsers name it (KeyboardEvent.code); "" for none
  std::uint16_t usage;     // the position's USB usage (keyboard page), as SDL's scancodes are
  const char* scriptName;  // the name in a key script ("Enter", "Up", "F1"); "" for none
  PcKeyKind kind;
  char plain;
  char shifted;
  std::uint8_t scanCode;  // PC scan code (set 1)
};

// Every key of the table, in a fixed order (the page refers to keys by their index).
std::span<const PcKey> PcKeys();

const PcKey* PcKeyByUsage(int usage);
const PcKey* PcKeyByCode(std::string_view code);

// The keys held while a key goes down.
struct Held {
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool capsLock = false;
};

// What the BIOS stores for `key` going down (or repeating) with `held`: its character and
// scan code; 00h and the scan code for a key without a character (Alt with a letter or a
// top-row digit, Shift+Tab, the arrows); neither for a key that only ends a pause (Shift,
// Ctrl, Alt alone, a combination the BIOS does not store). Ctrl with a letter types its
// control code (Ctrl+A is 01h), Ctrl+Enter a line feed, Ctrl+Backspace a delete.
KeyEvent PcKeyPress(const PcKey& key, Held held);

// A key script's name for a key: one printable character (0x21..0x7E, typed with Shift where
// it needs it, with the scan code of the key that types it outside the keypad), or a key's
// script name. Nothing for anything else.
std::optional<KeyEvent> ScriptKey(std::string_view name);

}  // namespace laia::present
