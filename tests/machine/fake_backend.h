// A backend for the machine's tests: a clock that moves only when the machine waits,
// scripted key presses handed out at the waits where a player could type, and a record of
// every call.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/backend.h"
#include "services/services.h"

namespace laia::platform::testing {

// Thrown when the machine waits for a key the script does not have: ends a test instead of
// hanging it.
struct OutOfKeys {};

struct WaitCall {
  WaitReason reason;
  double seconds;
  int keysWaiting;      // when the wait began
  bool presentedFirst;  // Present was called since the previous wait
};

// What happens at one Poll or KeyPress wait.
struct Step {
  std::vector<KeyEvent> keys;  // pressed at that wait
  double seconds = 0.0;        // clock advance at that wait
};

class FakeBackend : public Backend {
 public:
  double clock = 12 * 3600.0;
  double elapsed = 0.0;  // all the time that passed, days included
  // Timed waits advance the clock by this share of what was asked (a backend may return
  // early), never less than one millisecond.
  double timedShare = 1.0;
  std::deque<Step> script;
  std::vector<std::string> notes;
  std::vector<WaitCall> waits;
  int presents = 0;
  ScreenView lastScreen;

  double Now() override { return clock; }

  void Present(const ScreenView& screen) override {
    ++presents;
    presented_ = true;
    lastScreen = screen;
  }

  void Wait(WaitReason reason, double seconds) override {
    waits.push_back({reason, seconds, KeysWaiting(), presented_});
    presented_ = false;
    if (reason != WaitReason::Timed && !script.empty()) {
      const Step step = script.front();
      script.pop_front();
      Advance(step.seconds);
      for (const KeyEvent& key : step.keys) KeyDown(key);
      return;
    }
    if (seconds < 0) throw OutOfKeys{};
    Advance(reason == WaitReason::Timed ? std::max(seconds * timedShare, 0.001) : seconds);
  }

  void Note(std::string_view line) override { notes.emplace_back(line); }

  void Advance(double seconds) {
    elapsed += seconds;
    clock = std::fmod(clock + seconds, 86400.0);
  }

  // Queues one wait step per character of `typed` (08h Backspace, 0Dh Enter).
  void Type(std::string_view typed) {
    for (char c : typed) script.push_back({{KeyEvent{static_cast<std::uint8_t>(c), 0}}, 0.0});
  }

  int CountNotes(std::string_view line) const {
    int n = 0;
    for (const auto& note : notes) n += note == line ? 1 : 0;
    return n;
  }

  bool EveryWaitPresentedFirst() const {
    for (const auto& w : waits) {
      if (!w.presentedFirst) return false;
    }
    return true;
  }

 private:
  bool presented_ = false;
};

// Names parameterised cases by their `name` field.
struct NameOfCaseFn {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& p) const {
    return p.param.name;
  }
};
inline constexpr NameOfCaseFn NameOfCase{};

// Every test starts on a machine fresh from power-on, with the fake behind it.
class MachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallBackend(&fake);
    ProvideMemoryFiles(std::nullopt);
    ResetMachine();
  }
  void TearDown() override {
    EXPECT_TRUE(fake.EveryWaitPresentedFirst()) << "a wait without showing the screen first";
    ResetMachine();
    InstallBackend(nullptr);
  }

  // Runs `body` as the program; a key is ready for a fatal-error path's final key wait.
  int RunEndingWithAKey(const std::function<void()>& body) {
    fake.script.push_back({{KeyEvent{' ', 0x39}}, 0.0});
    return RunProgram(body);
  }

  std::vector<std::uint8_t> Pixels() const {
    const ScreenView s = CurrentScreen();
    return {s.pixels, s.pixels + static_cast<std::size_t>(s.width) * s.height};
  }

  std::string GridRow(int row) const {
    std::string text;
    for (int c = 1; c <= TextColumns(); ++c) text.push_back(static_cast<char>(TextCell(row, c)));
    return text;
  }

  FakeBackend fake;
};

}  // namespace laia::platform::testing
