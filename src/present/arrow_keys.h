// The arrow keys as the game's walking keys. The game walks only with the digits 8 2 4 6;
// players of a port reach for the arrows first, so the window and the page turn an arrow
// into its digit before the machine sees it (the game, and a recording, get the digit).
// Players who want the keyboard exactly as it was turn this off (laia --no-arrows).
#pragma once

#include <optional>

#include "present/pc_keyboard.h"

namespace laia::present {

// The digit key that `key` walks as: 8 for Up, 2 for Down, 4 for Left, 6 for Right (the
// arrow block's keys, whatever is held with them), as the top-row digit types it. Nothing
// for any other key, the keypad included (its keys are digits already).
std::optional<KeyEvent> ArrowAsWalk(const PcKey& key);

}  // namespace laia::present
