#include "backends/sdl/keymap.h"

#include "present/arrow_keys.h"
#include "present/pc_keyboard.h"

namespace laia::platform::sdl {

// SDL's scancodes are the keys' USB usages, by which the PC keyboard table knows them.
static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RETURN == 0x28 && SDL_SCANCODE_F1 == 0x3A &&
              SDL_SCANCODE_KP_0 == 0x62 && SDL_SCANCODE_NONUSBACKSLASH == 0x64 &&
              SDL_SCANCODE_LCTRL == 0xE0 && SDL_SCANCODE_RALT == 0xE6);

KeyTranslation TranslateKey(SDL_Scancode scancode, std::uint16_t modifiers, bool repeat,
                            bool arrowsWalk) {
  const bool alt = (modifiers & KMOD_ALT) != 0;

  // Holding the full-screen key does not make the window flicker between the two.
  const bool enter = scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER;
  if (scancode == SDL_SCANCODE_F11 || (alt && enter)) {
    return {repeat ? KeyAction::Ignore : KeyAction::ToggleFullScreen, {}};
  }
  // The game does nothing with F1 on the map (it is no move) and takes it as any key in a
  // pause; the window takes it for its help card.
  if (scancode == SDL_SCANCODE_F1) return {repeat ? KeyAction::Ignore : KeyAction::ToggleHelp, {}};

  const present::PcKey* key = present::PcKeyByUsage(scancode);
  if (key == nullptr) return {};  // not a key of the PC keyboard (media keys, the Windows keys)
  if (arrowsWalk) {
    if (const std::optional<KeyEvent> walk = present::ArrowAsWalk(*key)) {
      return {KeyAction::Press, *walk};
    }
  }
  const present::Held held{(modifiers & KMOD_SHIFT) != 0, (modifiers & KMOD_CTRL) != 0, alt,
                           (modifiers & KMOD_CAPS) != 0};
  return {KeyAction::Press, present::PcKeyPress(*key, held)};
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
  const KeyTranslation t = TranslateKey(scancode, modifiers, repeat, arrowsWalk_);
  if (t.action == KeyAction::ToggleFullScreen || t.action == KeyAction::ToggleHelp) {
    altHeldBack_ = false;
    (t.action == KeyAction::ToggleFullScreen ? out.toggleFullScreen : out.toggleHelp) = true;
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
