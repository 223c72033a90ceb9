/*
 * Compares the key's script name with the four arrow names and builds the digit through ScriptKey,
 * so no event is assembled here.
 */
#include "present/arrow_keys.h"

#include <string_view>

namespace laia::present {

std::optional<KeyEvent> ArrowAsWalk(const PcKey& key) {
  const std::string_view name = key.scriptName;
  if (name == "Up") return ScriptKey("8");
  if (name == "Down") return ScriptKey("2");
  if (name == "Left") return ScriptKey("4");
  if (name == "Right") return ScriptKey("6");
  return std::nullopt;
}

}  // namespace laia::present
