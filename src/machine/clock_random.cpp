// The system timer (the BIOS tick count since midnight) and the game's random-number
// generator (a 24-bit seed, reseeded from the timer).
#include <bit>
#include <cmath>
#include <cstdint>

#include "machine/backend.h"
#include "machine/machine_state.h"
#include "services/services.h"

namespace laia {
namespace platform::internal {

namespace {
constexpr std::uint32_t kStartSeed = 327680;
constexpr std::uint32_t kSeedMask = 0xFFFFFF;  // the seed is 24 bits wide
}  // namespace

void ResetClockAndRandom() {
  M().seed = kStartSeed;
}

std::int64_t TickAt(double seconds) {
  if (!(seconds > 0.0)) return 0;
  const auto tick = static_cast<std::int64_t>(std::floor(seconds * kTicksPerSecond));
  // The last few milliseconds of a day would be tick 1800B0h, which the BIOS never shows.
  return tick % kTicksPerDay;
}

double TickStart(std::int64_t tick) {
  return static_cast<double>(tick) / kTicksPerSecond;
}

}  // namespace platform::internal

float ReadTimer() {
  using namespace platform::internal;
  const std::int64_t tick = TickAt(NeedBackend().Now());
  // Hundredths of a second, rounded down: tick * 65536 / 1193180 seconds.
  const std::int64_t hundredths = tick * 6553600 / 1193180;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

void Reseed(double value) {
  auto& m = platform::internal::M();
  const auto bits = std::bit_cast<std::uint64_t>(value);
  // Bytes 4-5 and 6-7 of the double, each pair a little-endian word.
  const std::uint32_t low = static_cast<std::uint32_t>(bits >> 32) & 0xFFFFu;
  const std::uint32_t high = static_cast<std::uint32_t>(bits >> 48) & 0xFFFFu;
  m.seed = ((low ^ high) << 8) | (m.seed & 0xFFu);
}

float NextRandom() {
  auto& m = platform::internal::M();
  m.seed = static_cast<std::uint32_t>((static_cast<std::uint64_t>(m.seed) * 16598013u + 12820163u) &
                                      platform::internal::kSeedMask);
  return static_cast<float>(m.seed) / 16777216.0f;
}

}  // namespace laia
