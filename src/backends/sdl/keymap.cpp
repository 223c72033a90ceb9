#include "backends/sdl/keymap.h"

#include <array>

namespace laia::platform::sdl {

namespace {

// A key that types a character: unshifted and shifted (US layout), and the PC scan code.
struct CharKey {
  SDL_Scancode scancode;
  char plain;
  char shifted;
  std::uint8_t scan;
};

constexpr std::array kCharKeys{
    CharKey{SDL_SCANCODE_A, 'a', 'A', 0x1E},
    CharKey{SDL_SCANCODE_B, 'b', 'B', 0x30},
    CharKey{SDL_SCANCODE_C, 'c', 'C', 0x2E},
    CharKey{SDL_SCANCODE_D, 'd', 'D', 0x20},
    CharKey{SDL_SCANCODE_E, 'e', 'E', 0x12},
    CharKey{SDL_SCANCODE_F, 'f', 'F', 0x21},
    CharKey{SDL_SCANCODE_G, 'g', 'G', 0x22},
    CharKey{SDL_SCANCODE_H, 'h', 'H', 0x23},
    CharKey{SDL_SCANCODE_I, 'i', 'I', 0x17},
    CharKey{SDL_SCANCODE_J, 'j', 'J', 0x24},
    CharKey{SDL_SCANCODE_K, 'k', 'K', 0x25},
    CharKey{SDL_SCANCODE_L, 'l', 'L', 0x26},
    CharKey{SDL_SCANCODE_M, 'm', 'M', 0x32},
    CharKey{SDL_SCANCODE_N, 'n', 'N', 0x31},
    CharKey{SDL_SCANCODE_O, 'o', 'O', 0x18},
    CharKey{SDL_SCANCODE_P, 'p', 'P', 0x19},
    CharKey{SDL_SCANCODE_Q, 'q', 'Q', 0x10},
    CharKey{SDL_SCANCODE_R, 'r', 'R', 0x13},
    CharKey{SDL_SCANCODE_S, 's', 'S', 0x1F},
    CharKey{SDL_SCANCODE_T, 't', 'T', 0x14},
    CharKey{SDL_SCANCODE_U, 'u', 'U', 0x16},
    CharKey{SDL_SCANCODE_V, 'v', 'V', 0x2F},
    CharKey{SDL_SCANCODE_W, 'w', 'W', 0x11},
    CharKey{SDL_SCANCODE_X, 'x', 'X', 0x2D},
    CharKey{SDL_SCANCODE_Y, 'y', 'Y', 0x15},
    CharKey{SDL_SCANCODE_Z, 'z', 'Z', 0x2C},
    CharKey{SDL_SCANCODE_1, '1', '!', 0x02},
    CharKey{SDL_SCANCODE_2, '2', '@', 0x03},
    CharKey{SDL_SCANCODE_3, '3', '#', 0x04},
    CharKey{SDL_SCANCODE_4, '4', '$', 0x05},
    CharKey{SDL_SCANCODE_5, '5', '%', 0x06},
    CharKey{SDL_SCANCODE_6, '6', '^', 0x07},
    CharKey{SDL_SCANCODE_7, '7', '&', 0x08},
    CharKey{SDL_SCANCODE_8, '8', '*', 0x09},
    CharKey{SDL_SCANCODE_9, '9', '(', 0x0A},
    CharKey{SDL_SCANCODE_0, '0', ')', 0x0B},
    CharKey{SDL_SCANCODE_MINUS, '-', '_', 0x0C},
    CharKey{SDL_SCANCODE_EQUALS, '=', '+', 0x0D},
    CharKey{SDL_SCANCODE_LEFTBRACKET, '[', '{', 0x1A},
    CharKey{SDL_SCANCODE_RIGHTBRACKET, ']', '}', 0x1B},
    CharKey{SDL_SCANCODE_BACKSLASH, '\\', '|', 0x2B},
    CharKey{SDL_SCANCODE_NONUSHASH, '\\', '|', 0x2B},
    CharKey{SDL_SCANCODE_NONUSBACKSLASH, '\\', '|', 0x56},
    CharKey{SDL_SCANCODE_SEMICOLON, ';', ':', 0x27},
    CharKey{SDL_SCANCODE_APOSTROPHE, '\'', '"', 0x28},
    CharKey{SDL_SCANCODE_GRAVE, '`', '~', 0x29},
    CharKey{SDL_SCANCODE_COMMA, ',', '<', 0x33},
    CharKey{SDL_SCANCODE_PERIOD, '.', '>', 0x34},
    CharKey{SDL_SCANCODE_SLASH, '/', '?', 0x35},
    CharKey{SDL_SCANCODE_SPACE, ' ', ' ', 0x39},
    CharKey{SDL_SCANCODE_RETURN, 0x0D, 0x0D, 0x1C},
    CharKey{SDL_SCANCODE_ESCAPE, 0x1B, 0x1B, 0x01},
    CharKey{SDL_SCANCODE_BACKSPACE, 0x08, 0x08, 0x0E},
    CharKey{SDL_SCANCODE_TAB, 0x09, 0x09, 0x0F},
    // The keypad types its digits whatever Num Lock says: the game moves with 8, 2, 4, 6.
    CharKey{SDL_SCANCODE_KP_7, '7', '7', 0x47},
    CharKey{SDL_SCANCODE_KP_8, '8', '8', 0x48},
    CharKey{SDL_SCANCODE_KP_9, '9', '9', 0x49},
    CharKey{SDL_SCANCODE_KP_4, '4', '4', 0x4B},
    CharKey{SDL_SCANCODE_KP_5, '5', '5', 0x4C},
    CharKey{SDL_SCANCODE_KP_6, '6', '6', 0x4D},
    CharKey{SDL_SCANCODE_KP_1, '1', '1', 0x4F},
    CharKey{SDL_SCANCODE_KP_2, '2', '2', 0x50},
    CharKey{SDL_SCANCODE_KP_3, '3', '3', 0x51},
    CharKey{SDL_SCANCODE_KP_0, '0', '0', 0x52},
    CharKey{SDL_SCANCODE_KP_PERIOD, '.', '.', 0x53},
    CharKey{SDL_SCANCODE_KP_ENTER, 0x0D, 0x0D, 0x1C},
    CharKey{SDL_SCANCODE_KP_PLUS, '+', '+', 0x4E},
    CharKey{SDL_SCANCODE_KP_MINUS, '-', '-', 0x4A},
    CharKey{SDL_SCANCODE_KP_MULTIPLY, '*', '*', 0x37},
    CharKey{SDL_SCANCODE_KP_DIVIDE, '/', '/', 0x35},
};

// Keys without a character: the BIOS puts 00h and the scan code.
struct ScanKey {
  SDL_Scancode scancode;
  std::uint8_t scan;
};

constexpr std::array kScanKeys{
    ScanKey{SDL_SCANCODE_UP, 0x48},     ScanKey{SDL_SCANCODE_DOWN, 0x50},
    ScanKey{SDL_SCANCODE_LEFT, 0x4B},   ScanKey{SDL_SCANCODE_RIGHT, 0x4D},
    ScanKey{SDL_SCANCODE_HOME, 0x47},   ScanKey{SDL_SCANCODE_END, 0x4F},
    ScanKey{SDL_SCANCODE_PAGEUP, 0x49}, ScanKey{SDL_SCANCODE_PAGEDOWN, 0x51},
    ScanKey{SDL_SCANCODE_INSERT, 0x52}, ScanKey{SDL_SCANCODE_DELETE, 0x53},
    ScanKey{SDL_SCANCODE_F1, 0x3B},     ScanKey{SDL_SCANCODE_F2, 0x3C},
    ScanKey{SDL_SCANCODE_F3, 0x3D},     ScanKey{SDL_SCANCODE_F4, 0x3E},
    ScanKey{SDL_SCANCODE_F5, 0x3F},     ScanKey{SDL_SCANCODE_F6, 0x40},
    ScanKey{SDL_SCANCODE_F7, 0x41},     ScanKey{SDL_SCANCODE_F8, 0x42},
    ScanKey{SDL_SCANCODE_F9, 0x43},     ScanKey{SDL_SCANCODE_F10, 0x44},
};

// Keys of the PC keyboard that the BIOS keeps out of the buffer; they still end a pause.
constexpr std::array kSilentKeys{
    SDL_SCANCODE_LSHIFT,     SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL,    SDL_SCANCODE_RCTRL,
    SDL_SCANCODE_LALT,       SDL_SCANCODE_RALT,   SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_NUMLOCKCLEAR,
    SDL_SCANCODE_SCROLLLOCK, SDL_SCANCODE_F12,
};

bool IsLetter(char c) {
  return c >= 'a' && c <= 'z';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

KeyTranslation PressOf(std::uint8_t character, std::uint8_t scan) {
  return {KeyAction::Press, KeyEvent{character, scan}};
}

}  // namespace

KeyTranslation TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat) {
  const bool shift = (modifiers & KMOD_SHIFT) != 0;
  const bool ctrl = (modifiers & KMOD_CTRL) != 0;
  const bool alt = (modifiers & KMOD_ALT) != 0;
  const bool caps = (modifiers & KMOD_CAPS) != 0;

  // Holding the full-screen key does not make the window flicker between the two.
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (scancode == SDL_SCANCODE_F11 || (alt && enter)) {
    return {repeat ? KeyAction::Ignore : KeyAction::ToggleFullScreen, {}};
  }

  for (const ScanKey& k : kScanKeys) {
    if (k.scancode == scancode) return PressOf(0, k.scan);
  }
  for (SDL_Scancode s : kSilentKeys) {
    if (s == scancode) return PressOf(0, 0);
  }
  for (const CharKey& k : kCharKeys) {
    if (k.scancode != scancode) continue;
    const bool keypad = scancode >= SDL_SCANCODE_KP_DIVIDE && scancode <= SDL_SCANCODE_KP_PERIOD;
    if (alt) {
      // Alt with a letter or a top-row digit is a two-byte key; with anything else the BIOS
      // stores nothing.
      if (IsLetter(k.plain)) return PressOf(0, k.scan);
      if (IsDigit(k.plain) && !keypad) {
        return PressOf(0, static_cast<std::uint8_t>(0x78 + (k.plain == '0' ? 9 : k.plain - '1')));
      }
      return PressOf(0, 0);
    }
    if (ctrl) {
      // Ctrl with a letter types its control code (Ctrl+A is 01h); Ctrl+Enter is a line feed
      // and Ctrl+Backspace a delete.
      if (IsLetter(k.plain)) return PressOf(static_cast<std::uint8_t>(k.plain - 'a' + 1), k.scan);
      if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) {
        return PressOf(0x0A, k.scan);
      }
      if (scancode == SDL_SCANCODE_BACKSPACE) return PressOf(0x7F, k.scan);
      return PressOf(0, 0);
    }
    if (scancode == SDL_SCANCODE_TAB && shift) return PressOf(0, 0x0F);  // back tab
    char c = shift ? k.shifted : k.plain;
    if (IsLetter(k.plain) && caps) c = shift ? k.plain : k.shifted;
    return PressOf(static_cast<std::uint8_t>(c), k.scan);
  }
  return {};
}

namespace {

bool IsAlt(SDL_Scancode s) {
  return s == SDL_SCANCODE_LALT || s == SDL_SCANCODE_RALT;
}

}  // namespace

KeyOutcome PcKeyboard::Down(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat) {
  KeyOutcome out;
  if (IsAlt(scancode)) {
    // A held Alt that repeats is a press each time, the first one included.
    if (!repeat) {
      altHeldBack_ = true;
      return out;
    }
    if (altHeldBack_) out.keys.push_back({});
    altHeldBack_ = false;
    out.keys.push_back({});
    return out;
  }
  const KeyTranslation t = TranslateKey(scancode, modifiers, repeat);
  if (t.action == KeyAction::ToggleFullScreen) {
    altHeldBack_ = false;
    out.toggleFullScreen = true;
    return out;
  }
  if (t.action != KeyAction::Press) return out;
  if (altHeldBack_) out.keys.push_back({});
  altHeldBack_ = false;
  out.keys.push_back(t.key);
  return out;
}

KeyOutcome PcKeyboard::Up(SDL_Scancode scancode) {
  KeyOutcome out;
  if (IsAlt(scancode) && altHeldBack_) out.keys.push_back({});
  if (IsAlt(scancode)) altHeldBack_ = false;
  return out;
}

}  // namespace laia::platform::sdl
