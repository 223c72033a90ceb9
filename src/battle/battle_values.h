// The arithmetic of the battle's hit points and counters, open to the battle's own tests.
#pragma once

#include <cstdint>

namespace laia {

// value + change as 16-bit integers: a result outside -32768..32767 never wraps; it ends the
// program with "Overflow" on the fatal-error path.
std::int16_t AddBattleValue(std::int16_t value, int change);

}  // namespace laia
