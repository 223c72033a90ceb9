// The BIOS keyboard buffer filled by the keyboard interrupt, the key poll, the pause that
// the keyboard and timer interrupts end, and the number input.
#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "machine/backend.h"
#include "machine/cp437.h"
#include "machine/machine_state.h"
#include "services/services.h"

namespace laia {
namespace platform {

void KeyDown(const KeyEvent& key) {
  if (internal::M().keyTap) {
    internal::M().keyTap(key);
    return;
  }
  PressKey(key);
}

void DivertKeys(std::function<void(const KeyEvent&)> tap) {
  internal::M().keyTap = std::move(tap);
}

void PressKey(const KeyEvent& key) {
  internal::Machine& m = internal::M();
  ++m.keyPresses;  // every press counts for a pause, Shift alone and repeats too
  if (key.character == 0 && key.scanCode == 0) return;
  if (m.keys.size() < internal::kKeyBufferCapacity) m.keys.push_back(key);
}

int KeysWaiting() {
  return static_cast<int>(internal::M().keys.size());
}

namespace internal {

void ResetKeyboard() {
  M().keys.clear();
  M().keyPresses = 0;
}

namespace {

// The number input's line: a typed text and where each of its characters was echoed, so
// Backspace can take them back even across a row boundary.
struct EchoedCharacter {
  int row;
  int column;
  std::uint64_t scrollCount;  // scrolls so far when it was painted
};

constexpr std::size_t kLongestInputLine = 255;

KeyEvent TakeKeyWaiting() {
  Machine& m = M();
  EndPacing();
  while (m.keys.empty()) {
    Present();
    NeedBackend().Wait(WaitReason::KeyPress, -1.0);
  }
  const KeyEvent key = m.keys.front();
  m.keys.pop_front();
  return key;
}

// Reads one typed line at the cursor: each character echoed, Backspace takes the last one
// back, Enter ends the line.
std::string ReadLine() {
  Machine& m = M();
  std::string line;
  std::vector<EchoedCharacter> echoed;
  for (;;) {
    const KeyEvent key = TakeKeyWaiting();
    const std::uint8_t c = key.character;
    if (c == 0) continue;  // arrows, function keys: no editing of our own
    if (c == 0x0D) break;
    if (c == 0x08) {
      if (line.empty()) continue;
      const EchoedCharacter at = echoed.back();
      echoed.pop_back();
      line.pop_back();
      // Rows of the scroll area have moved up since; the screen's last row never moves.
      const long long row = at.row > m.scrollBottom
                                ? at.row
                                : at.row - static_cast<long long>(m.scrollCount - at.scrollCount);
      const int r = static_cast<int>(std::max<long long>(row, 1));
      BlankCell(r, at.column);
      m.cursorRow = r;
      m.cursorColumn = at.column;
      continue;
    }
    if (c < 0x20 || c == 0x7F) continue;  // Tab, Escape and other control keys: ignored
    if (line.size() >= kLongestInputLine) continue;
    if (m.cursorColumn > m.textColumns) EndLine();
    echoed.push_back({m.cursorRow, m.cursorColumn, m.scrollCount});
    PaintByteAtCursor(c);
    line.push_back(static_cast<char>(c));
  }
  Note("input " + Cp437ToUtf8(line));
  EndLine();
  return line;
}

enum class Parsed { Number, Bad, Overflow };

// One number between blanks: optional sign, digits, optional fraction; the fraction rounds
// the value to the nearest whole number, a half to the even one.
Parsed ParseNumber(const std::string& line, std::int16_t& value) {
  std::size_t begin = line.find_first_not_of(' ');
  if (begin == std::string::npos) {
    value = 0;
    return Parsed::Number;
  }
  const std::size_t end = line.find_last_not_of(' ') + 1;
  std::size_t i = begin;
  bool negative = false;
  if (line[i] == '+' || line[i] == '-') {
    negative = line[i] == '-';
    ++i;
  }
  auto isDigit = [](char ch) { return ch >= '0' && ch <= '9'; };
  long long whole = 0;
  bool tooBig = false;
  int digits = 0;
  for (; i < end && isDigit(line[i]); ++i, ++digits) {
    if (!tooBig) whole = whole * 10 + (line[i] - '0');
    if (whole > 1000000) tooBig = true;
  }
  int firstFraction = -1;  // first digit after the point
  bool restNonZero = false;
  if (i < end && line[i] == '.') {
    ++i;
    for (; i < end && isDigit(line[i]); ++i, ++digits) {
      if (firstFraction < 0) {
        firstFraction = line[i] - '0';
      } else if (line[i] != '0') {
        restNonZero = true;
      }
    }
  }
  if (digits == 0 || i != end) return Parsed::Bad;
  if (tooBig) return Parsed::Overflow;
  if (firstFraction > 5 || (firstFraction == 5 && (restNonZero || (whole & 1) != 0))) ++whole;
  const long long signedValue = negative ? -whole : whole;
  if (signedValue < -32768 || signedValue > 32767) return Parsed::Overflow;
  value = static_cast<std::int16_t>(signedValue);
  return Parsed::Number;
}

}  // namespace
}  // namespace internal
}  // namespace platform

std::string PollKey() {
  auto& m = platform::internal::M();
  platform::internal::EndPacing();
  platform::internal::Present();
  platform::internal::NeedBackend().Wait(platform::WaitReason::Poll,
                                         m.keys.empty() ? 1.0 / 60.0 : 0.0);
  if (m.keys.empty()) return {};
  const platform::KeyEvent key = m.keys.front();
  m.keys.pop_front();
  if (key.character != 0) return std::string(1, static_cast<char>(key.character));
  std::string twoBytes(1, '\0');
  twoBytes.push_back(static_cast<char>(key.scanCode));
  return twoBytes;
}

void Pause(std::int32_t seconds) {
  using namespace platform::internal;
  platform::internal::Note("pause " + std::to_string(seconds));
  EndPacing();
  auto& m = M();
  platform::Backend& backend = NeedBackend();
  const std::uint64_t pressesAtStart = m.keyPresses;
  const bool timed = seconds >= 1 && seconds < 131072;
  // 18.2 ticks a second: 18 per second plus one for every fifth, rounded.
  const std::int64_t ticksToWait =
      timed ? 18LL * seconds + (static_cast<std::int64_t>(seconds) + 2) / 5 : 0;
  std::int64_t lastTick = timed ? TickAt(backend.Now()) : 0;
  std::int64_t ticksPassed = 0;
  for (;;) {
    if (m.keyPresses != pressesAtStart) return;
    double waitFor = -1.0;
    if (timed) {
      const double now = backend.Now();
      const std::int64_t tick = TickAt(now);
      ticksPassed += (tick - lastTick + kTicksPerDay) % kTicksPerDay;  // over midnight too
      lastTick = tick;
      if (ticksPassed >= ticksToWait) return;
      // Sleep until the deadline's tick begins (at most an hour at a time, so the tick
      // count between two readings is never ambiguous).
      waitFor = TickStart(tick + (ticksToWait - ticksPassed)) - now + 1e-6;
      waitFor = std::min(std::max(waitFor, 0.0), 3600.0);
    }
    Present();
    backend.Wait(platform::WaitReason::KeyPress, waitFor);
  }
}

std::int16_t InputNumber() {
  using namespace platform::internal;
  for (;;) {
    const std::string line = ReadLine();
    std::int16_t value = 0;
    const Parsed parsed = ParseNumber(line, value);
    if (parsed == Parsed::Number) return value;
    EndLine();
    if (parsed == Parsed::Overflow) PrintText("Overflow", true);
    PrintText("Redo from start", true);
  }
}

}  // namespace laia
