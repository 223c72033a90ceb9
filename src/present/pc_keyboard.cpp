/*
 * Turns a key going down into the character and scan code of a keyboard buffer entry, using one
 * constant table. A host finds its key by USB usage or browser code and passes it to PcKeyPress
 * with the held modifiers; a null result must be caught first, as PcKeyPress takes a reference.
 * Key scripts go through ScriptKey, which gives the entry directly. The searches run from the top
 * and take the first match, so the order of the rows matters.
 */
#include "present/pc_keyboard.h"

#include <array>

namespace laia::present {

namespace {

// Short names for the kinds keep each row of the table on one line.
constexpr PcKeyKind T = PcKeyKind::Typing;
constexpr PcKeyKind K = PcKeyKind::Keypad;
constexpr PcKeyKind N = PcKeyKind::NoCharacter;
constexpr PcKeyKind S = PcKeyKind::Silent;

// code, USB usage, script name, kind, unshifted, shifted, PC scan code.
constexpr std::array kKeys{
    PcKey{"KeyA", 0x04, "", T, 'a', 'A', 0x1E},
    PcKey{"KeyB", 0x05, "", T, 'b', 'B', 0x30},
    PcKey{"KeyC", 0x06, "", T, 'c', 'C', 0x2E},
    PcKey{"KeyD", 0x07, "", T, 'd', 'D', 0x20},
    PcKey{"KeyE", 0x08, "", T, 'e', 'E', 0x12},
    PcKey{"KeyF", 0x09, "", T, 'f', 'F', 0x21},
    PcKey{"KeyG", 0x0A, "", T, 'g', 'G', 0x22},
    PcKey{"KeyH", 0x0B, "", T, 'h', 'H', 0x23},
    PcKey{"KeyI", 0x0C, "", T, 'i', 'I', 0x17},
    PcKey{"KeyJ", 0x0D, "", T, 'j', 'J', 0x24},
    PcKey{"KeyK", 0x0E, "", T, 'k', 'K', 0x25},
    PcKey{"KeyL", 0x0F, "", T, 'l', 'L', 0x26},
    PcKey{"KeyM", 0x10, "", T, 'm', 'M', 0x32},
    PcKey{"KeyN", 0x11, "", T, 'n', 'N', 0x31},
    PcKey{"KeyO", 0x12, "", T, 'o', 'O', 0x18},
    PcKey{"KeyP", 0x13, "", T, 'p', 'P', 0x19},
    PcKey{"KeyQ", 0x14, "", T, 'q', 'Q', 0x10},
    PcKey{"KeyR", 0x15, "", T, 'r', 'R', 0x13},
    PcKey{"KeyS", 0x16, "", T, 's', 'S', 0x1F},
    PcKey{"KeyT", 0x17, "", T, 't', 'T', 0x14},
    PcKey{"KeyU", 0x18, "", T, 'u', 'U', 0x16},
    PcKey{"KeyV", 0x19, "", T, 'v', 'V', 0x2F},
    PcKey{"KeyW", 0x1A, "", T, 'w', 'W', 0x11},
    PcKey{"KeyX", 0x1B, "", T, 'x', 'X', 0x2D},
    PcKey{"KeyY", 0x1C, "", T, 'y', 'Y', 0x15},
    PcKey{"KeyZ", 0x1D, "", T, 'z', 'Z', 0x2C},
    PcKey{"Digit1", 0x1E, "", T, '1', '!', 0x02},
    PcKey{"Digit2", 0x1F, "", T, '2', '@', 0x03},
    PcKey{"Digit3", 0x20, "", T, '3', '#', 0x04},
    PcKey{"Digit4", 0x21, "", T, '4', '$', 0x05},
    PcKey{"Digit5", 0x22, "", T, '5', '%', 0x06},
    PcKey{"Digit6", 0x23, "", T, '6', '^', 0x07},
    PcKey{"Digit7", 0x24, "", T, '7', '&', 0x08},
    PcKey{"Digit8", 0x25, "", T, '8', '*', 0x09},
    PcKey{"Digit9", 0x26, "", T, '9', '(', 0x0A},
    PcKey{"Digit0", 0x27, "", T, '0', ')', 0x0B},
    PcKey{"Enter", 0x28, "Enter", T, 0x0D, 0x0D, 0x1C},
    PcKey{"Escape", 0x29, "Escape", T, 0x1B, 0x1B, 0x01},
    PcKey{"Backspace", 0x2A, "Backspace", T, 0x08, 0x08, 0x0E},
    PcKey{"Tab", 0x2B, "Tab", T, 0x09, 0x09, 0x0F},
    PcKey{"Space", 0x2C, "Space", T, ' ', ' ', 0x39},
    PcKey{"Minus", 0x2D, "", T, '-', '_', 0x0C},
    PcKey{"Equal", 0x2E, "", T, '=', '+', 0x0D},
    PcKey{"BracketLeft", 0x2F, "", T, '[', '{', 0x1A},
    PcKey{"BracketRight", 0x30, "", T, ']', '}', 0x1B},
    PcKey{"Backslash", 0x31, "", T, '\\', '|', 0x2B},
    PcKey{"", 0x32, "", T, '\\', '|', 0x2B},  // the same key where it sits beside Enter
    PcKey{"Semicolon", 0x33, "", T, ';', ':', 0x27},
    PcKey{"Quote", 0x34, "", T, '\'', '"', 0x28},
    PcKey{"Backquote", 0x35, "", T, '`', '~', 0x29},
    PcKey{"Comma", 0x36, "", T, ',', '<', 0x33},
    PcKey{"Period", 0x37, "", T, '.', '>', 0x34},
    PcKey{"Slash", 0x38, "", T, '/', '?', 0x35},
    PcKey{"IntlBackslash", 0x64, "", T, '\\', '|', 0x56},
    PcKey{"Numpad7", 0x5F, "", K, '7', '7', 0x47},
    PcKey{"Numpad8", 0x60, "", K, '8', '8', 0x48},
    PcKey{"Numpad9", 0x61, "", K, '9', '9', 0x49},
    PcKey{"Numpad4", 0x5C, "", K, '4', '4', 0x4B},
    PcKey{"Numpad5", 0x5D, "", K, '5', '5', 0x4C},
    PcKey{"Numpad6", 0x5E, "", K, '6', '6', 0x4D},
    PcKey{"Numpad1", 0x59, "", K, '1', '1', 0x4F},
    PcKey{"Numpad2", 0x5A, "", K, '2', '2', 0x50},
    PcKey{"Numpad3", 0x5B, "", K, '3', '3', 0x51},
    PcKey{"Numpad0", 0x62, "", K, '0', '0', 0x52},
    PcKey{"NumpadDecimal", 0x63, "", K, '.', '.', 0x53},
    PcKey{"NumpadEnter", 0x58, "", K, 0x0D, 0x0D, 0x1C},
    PcKey{"NumpadAdd", 0x57, "", K, '+', '+', 0x4E},
    PcKey{"NumpadSubtract", 0x56, "", K, '-', '-', 0x4A},
    PcKey{"NumpadMultiply", 0x55, "", K, '*', '*', 0x37},
    PcKey{"NumpadDivide", 0x54, "", K, '/', '/', 0x35},
    PcKey{"ArrowUp", 0x52, "Up", N, 0, 0, 0x48},
    PcKey{"ArrowDown", 0x51, "Down", N, 0, 0, 0x50},
    PcKey{"ArrowLeft", 0x50, "Left", N, 0, 0, 0x4B},
    PcKey{"ArrowRight", 0x4F, "Right", N, 0, 0, 0x4D},
    PcKey{"Home", 0x4A, "", N, 0, 0, 0x47},
    PcKey{"End", 0x4D, "", N, 0, 0, 0x4F},
    PcKey{"PageUp", 0x4B, "", N, 0, 0, 0x49},
    PcKey{"PageDown", 0x4E, "", N, 0, 0, 0x51},
    PcKey{"Insert", 0x49, "", N, 0, 0, 0x52},
    PcKey{"Delete", 0x4C, "", N, 0, 0, 0x53},
    PcKey{"F1", 0x3A, "F1", N, 0, 0, 0x3B},
    PcKey{"F2", 0x3B, "F2", N, 0, 0, 0x3C},
    PcKey{"F3", 0x3C, "F3", N, 0, 0, 0x3D},
    PcKey{"F4", 0x3D, "F4", N, 0, 0, 0x3E},
    PcKey{"F5", 0x3E, "F5", N, 0, 0, 0x3F},
    PcKey{"F6", 0x3F, "F6", N, 0, 0, 0x40},
    PcKey{"F7", 0x40, "F7", N, 0, 0, 0x41},
    PcKey{"F8", 0x41, "F8", N, 0, 0, 0x42},
    PcKey{"F9", 0x42, "F9", N, 0, 0, 0x43},
    PcKey{"F10", 0x43, "F10", N, 0, 0, 0x44},
    PcKey{"ShiftLeft", 0xE1, "Shift", S, 0, 0, 0},
    PcKey{"ShiftRight", 0xE5, "", S, 0, 0, 0},
    PcKey{"ControlLeft", 0xE0, "Ctrl", S, 0, 0, 0},
    PcKey{"ControlRight", 0xE4, "", S, 0, 0, 0},
    PcKey{"AltLeft", 0xE2, "Alt", S, 0, 0, 0},
    PcKey{"AltRight", 0xE6, "", S, 0, 0, 0},
    PcKey{"CapsLock", 0x39, "", S, 0, 0, 0},
    PcKey{"NumLock", 0x53, "", S, 0, 0, 0},
    PcKey{"ScrollLock", 0x47, "", S, 0, 0, 0},
    PcKey{"F12", 0x45, "", S, 0, 0, 0},
};

// Knows lower case only, which is enough because the callers pass `plain`, and that column holds
// letters in lower case.
bool IsLetter(char c) {
  return c >= 'a' && c <= 'z';
}
// True for keypad digits as well, so the Alt case has to test the kind separately.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

KeyEvent Stored(char character, std::uint8_t scanCode) {
  return KeyEvent{static_cast<std::uint8_t>(character), scanCode};
}

}  // namespace

// The span views the constant table itself and stays valid for the whole run.
std::span<const PcKey> PcKeys() {
  return kKeys;
}

// Gives null for a position the table lacks, such as F11 (0x44).
const PcKey* PcKeyByUsage(int usage) {
  for (const PcKey& key : kKeys) {
    if (key.usage == usage) return &key;
  }
  return nullptr;
}

const PcKey* PcKeyByCode(std::string_view code) {
  // Without this test an empty code would match the row that has no browser name, usage 0x32.
  if (code.empty()) return nullptr;
  for (const PcKey& key : kKeys) {
    if (code == key.code) return &key;
  }
  return nullptr;
}

// The order of the tests sets the precedence: the kind of key first, then Alt, then Ctrl, then
// Shift and Caps Lock. With Ctrl and Alt both held, the Alt rules apply.
KeyEvent PcKeyPress(const PcKey& key, Held held) {
  switch (key.kind) {
    case PcKeyKind::Silent:
      return {};
    case PcKeyKind::NoCharacter:
      return {0, key.scanCode};
    case PcKeyKind::Typing:
    case PcKeyKind::Keypad:
      break;
  }
  const bool keypad = key.kind == PcKeyKind::Keypad;
  if (held.alt) {
    // Alt with a letter or a top-row digit is a two-byte key; with anything else the BIOS
    // stores nothing.
    if (IsLetter(key.plain)) return {0, key.scanCode};
    if (IsDigit(key.plain) && !keypad) {
      // The codes follow the top row, where 0 comes after 9: '1' gives 0x78, '9' gives 0x80 and
      // '0' gives 0x78 + 9 = 0x81.
      return {0, static_cast<std::uint8_t>(0x78 + (key.plain == '0' ? 9 : key.plain - '1'))};
    }
    return {};
  }
  if (held.ctrl) {
    // 'a' becomes 1 and 'z' becomes 26 (0x1A). Shift and Caps Lock make no difference here.
    if (IsLetter(key.plain)) return Stored(static_cast<char>(key.plain - 'a' + 1), key.scanCode);
    // Tests the character, not the position, so the keypad's Enter gives a line feed too, with the
    // same scan code.
    if (key.plain == 0x0D) return Stored(0x0A, key.scanCode);
    if (key.plain == 0x08) return Stored(0x7F, key.scanCode);
    return {};
  }
  // Has to come before the general case: the table holds 0x09 in both columns for Tab, so
  // Shift+Tab would otherwise be stored as a plain tab.
  if (key.plain == 0x09 && held.shift) return {0, key.scanCode};  // back tab
  // Keypad rows hold the same character in both columns, which is how Shift leaves them unchanged.
  char c = held.shift ? key.shifted : key.plain;
  // Caps Lock reverses Shift for letters only: 'a' gives 'A', and with Shift 'a' again, while '1'
  // still gives '1' or '!'.
  if (IsLetter(key.plain) && held.capsLock) c = held.shift ? key.plain : key.shifted;
  return Stored(c, key.scanCode);
}

std::optional<KeyEvent> ScriptKey(std::string_view name) {
  // A single character outside this range falls through to the name search and finds nothing
  // there, since the script names have at least two characters.
  if (name.size() == 1 && name[0] >= 0x21 && name[0] <= 0x7E) {
    for (const PcKey& key : kKeys) {
      // Leaving out the keypad rows makes '7' carry scan code 0x08 and not 0x47. A backslash
      // matches the row with 0x2B, which stands before the one with 0x56.
      if (key.kind == PcKeyKind::Typing && (key.plain == name[0] || key.shifted == name[0])) {
        return Stored(name[0], key.scanCode);
      }
    }
    return std::nullopt;
  }
  // Most rows have an empty script name, so an empty name would match the first row and press 'a'.
  if (name.empty()) return std::nullopt;
  for (const PcKey& key : kKeys) {
    // Pressed with no modifier held: "Enter" gives 0x0D with 0x1C, and "Shift" gives neither a
    // character nor a scan code.
    if (name == key.scriptName) return PcKeyPress(key, {});
  }
  return std::nullopt;
}

}  // namespace laia::present
