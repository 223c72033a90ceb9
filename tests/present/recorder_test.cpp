// A replay recorded while playing reproduces the run: the real game on a backend whose clock
// runs in real time (drawing takes time, keys come whenever the player types them, also in
// the middle of an animation), recorded, then replayed by the headless runner from the
// script alone: the same events in the same order, the same screen, the same game record.
#include "present/recorder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "game/game.h"
#include "game/game_state.h"
#include "services/services.h"

namespace laia::platform {
namespace {

// A player at a real screen: the clock is the wall clock, each picture shown costs a little
// drawing time, a poll sleeps to the next display refresh, and keys come at set times.
class PlayerAtAScreen final : public Backend {
 public:
  struct TimedKey {
    double at;  // seconds since the start
    KeyEvent key;
  };
  PlayerAtAScreen(double clock, std::vector<TimedKey> keys, double drawSeconds)
      : start_(clock), keys_(std::move(keys)), drawSeconds_(drawSeconds) {}

  double Now() override { return std::fmod(start_ + elapsed_, 86400.0); }
  void Present(const ScreenView& /*screen*/) override { elapsed_ += drawSeconds_; }
  void Note(std::string_view line) override { transcript.emplace_back(line); }

  void Wait(WaitReason reason, double seconds) override {
    double until = seconds >= 0 ? elapsed_ + seconds : std::numeric_limits<double>::infinity();
    if (reason == WaitReason::Poll) {
      until = std::min(until, (std::floor(elapsed_ * 60 + 1e-6) + 1) / 60);
    }
    if (next_ < keys_.size() && keys_[next_].at <= until) {
      elapsed_ = std::max(elapsed_, keys_[next_].at);
      KeyDown(keys_[next_++].key);
      return;
    }
    // The player is done: the window is closed at the next moment the game wants a key.
    if (next_ == keys_.size() && reason != WaitReason::Timed &&
        (seconds < 0 || (reason == WaitReason::Poll && KeysWaiting() == 0))) {
      throw ProgramEnd{0};
    }
    if (std::isinf(until)) throw std::logic_error("no key for an endless wait");
    elapsed_ = until;
  }

  std::vector<std::string> transcript;

 private:
  double start_;
  double elapsed_ = 0;
  std::vector<TimedKey> keys_;
  std::size_t next_ = 0;
  double drawSeconds_;
};

struct RecordCase {
  const char* name;
  double clock;   // the wall clock at the start
  unsigned seed;  // of the player's keys and their times
  double drawSeconds;
};

class Replay : public ::testing::TestWithParam<RecordCase> {};

// Keys a player might type: moves mostly, battle commands, and keys the game passes over.
std::vector<PlayerAtAScreen::TimedKey> PlayerKeys(unsigned seed) {
  const KeyEvent choices[] = {{'6', 0x07},  {'6', 0x07},  {'2', 0x03},  {'4', 0x05},
                              {'8', 0x09},  {'6', 0x48},  {'1', 0x02},  {'3', 0x04},
                              {0x0D, 0x1C}, {0x0D, 0x1C}, {0x08, 0x0E}, {' ', 0x39},
                              {0, 0},       {0, 0x47},    {0x01, 0x1E}, {0, 0x48}};
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::size_t> pick(0, std::size(choices) - 1);
  std::exponential_distribution<double> gap(2.0);  // half a second apart on average
  std::vector<PlayerAtAScreen::TimedKey> keys;
  double at = 0.3;
  // Through the opening: circles (keys typed into them), timed pauses, pictures.
  for (int i = 0; i < 30; ++i) keys.push_back({at += 0.8, {' ', 0x39}});
  for (int i = 0; i < 400; ++i) keys.push_back({at += gap(random), choices[pick(random)]});
  return keys;
}

TEST_P(Replay, TheHeadlessRunnerReplaysTheRecordedRun) {
  const RecordCase& c = GetParam();
  PlayerAtAScreen screen(c.clock, PlayerKeys(c.seed), c.drawSeconds);
  std::string script, streamed;
  std::vector<std::uint8_t> pixels;
  GameState record;
  {
    Recorder recorder(screen);
    recorder.OnText([&streamed](std::string_view piece) { streamed += piece; });
    InstallBackend(&recorder);
    ResetMachine();
    SetCurrentDirectory(LAIA_PICTURES_DIR);
    EXPECT_EQ(RunProgram([] {
                gameState = {};
                RunGame();
              }),
              0);
    InstallBackend(nullptr);
    script = recorder.Script();
    const ScreenView shown = CurrentScreen();
    pixels.assign(shown.pixels, shown.pixels + std::size_t(shown.width) * shown.height);
    record = gameState;
  }
  // What was streamed while playing is the script but for the time since the last key.
  EXPECT_EQ(script.rfind(streamed, 0), 0u) << streamed;
  EXPECT_EQ(script.find('\n'), script.find("--clock") + 19) << script.substr(0, 80);
  // The run went far enough to matter: pictures, battles.
  auto count = [](const std::vector<std::string>& lines, const std::string& line) {
    return std::count(lines.begin(), lines.end(), line);
  };
  EXPECT_GE(count(screen.transcript, "picture batt1.gif"), 1) << "no random encounter";

  headless::RunOptions options;
  options.directory = LAIA_PICTURES_DIR;
  options.keys = script;
  options.startClock = headless::ParseClock(*ReplayClock(script));
  options.maxSeconds = 3600;
  const headless::RunResult replay = headless::Run(
      [] {
        gameState = {};
        RunGame();
      },
      options);
  EXPECT_EQ(replay.stop, headless::Stop::Waiting);
  ASSERT_EQ(replay.transcript.size(), screen.transcript.size());
  for (std::size_t i = 0; i < replay.transcript.size(); ++i) {
    ASSERT_EQ(replay.transcript[i], screen.transcript[i]) << "event " << i;
  }
  EXPECT_EQ(replay.pixels, pixels) << "the screen at the end";
  EXPECT_EQ(gameState.playerRow, record.playerRow);
  EXPECT_EQ(gameState.playerCol, record.playerCol);
  EXPECT_EQ(gameState.encounterRoll, record.encounterRoll);
}

INSTANTIATE_TEST_SUITE_P(Runs, Replay,
                         ::testing::Values(RecordCase{"morning", 10 * 3600 + 20 * 60 + 30.456, 1,
                                                      0.0004},
                                           RecordCase{"slowDrawing", 15 * 3600 + 0.5, 2, 0.003},
                                           RecordCase{"overMidnight", 86400 - 50.123, 3, 0.001},
                                           RecordCase{"instantDrawing", 8 * 3600, 4, 0.0}),
                         [](const auto& param) { return std::string(param.param.name); });

// A screen whose timers fire late, as a browser's do on a busy machine: every wait lasts a
// display frame longer than asked, every picture shown costs a millisecond. The recorder's
// clock sees each animation step exactly as long as asked, yet the player must see the
// opening's first animation take its four seconds, not three times as long.
class LateTimers final : public Backend {
 public:
  double Now() override { return std::fmod(12 * 3600.0 + elapsed_, 86400.0); }
  void Present(const ScreenView& /*screen*/) override { elapsed_ += 0.001; }
  void Note(std::string_view line) override {
    if (line == "pause 3" && !greetingAt) greetingAt = elapsed_;
  }
  void Wait(WaitReason reason, double seconds) override {
    if (greetingAt) throw ProgramEnd{0};  // the greeting is up: enough
    if (reason == WaitReason::Timed && !firstStepAt) firstStepAt = elapsed_;
    if (seconds < 0) throw std::logic_error("the opening waits for a key before the greeting");
    if (seconds > 0) elapsed_ += seconds + 1.0 / 60;
  }
  std::optional<double> firstStepAt, greetingAt;

 private:
  double elapsed_ = 0;
};

TEST(RecordedPace, TheOpeningsAnimationTakesItsFourSecondsOnLateTimers) {
  LateTimers screen;
  {
    Recorder recorder(screen);
    InstallBackend(&recorder);
    ResetMachine();
    SetCurrentDirectory(LAIA_PICTURES_DIR);
    EXPECT_EQ(RunProgram([] {
                gameState = {};
                RunGame();
              }),
              0);
    InstallBackend(nullptr);
  }
  ASSERT_TRUE(screen.firstStepAt && screen.greetingAt);
  // From the first step's wait to the greeting: 499 more steps of 8 ms and the last wait.
  EXPECT_NEAR(*screen.greetingAt - *screen.firstStepAt, 4.0, 0.03);
}

TEST(ReplayClock, ReadsTheClockFromTheFirstLineOnly) {
  EXPECT_EQ(ReplayClock("# laia replay: laia-run --keys FILE --clock 14:03:27.51\n6 6\n"),
            std::optional<std::string>("14:03:27.51"));
  EXPECT_EQ(ReplayClock("6 6\n# --clock 14:03:27.51\n"), std::nullopt);
  EXPECT_EQ(ReplayClock("# no clock here\n"), std::nullopt);
  EXPECT_EQ(ReplayClock(""), std::nullopt);
}

}  // namespace
}  // namespace laia::platform
