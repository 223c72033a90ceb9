// Headless runs of little programs: the virtual clock, when scripted keys are pressed, when
// a run stops, and what it reports.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "services/services.h"

namespace laia::headless {
namespace {

constexpr double kStart = 12 * 3600.0;
constexpr double kTicksPerSecond = 18.2;  // near enough to tell one tick from the next
constexpr double kFrame = 1.0 / 60.0;

RunOptions Script(const std::string& keys, double maxSeconds = 3600) {
  RunOptions options;
  options.keys = keys;
  options.startClock = kStart;
  options.maxSeconds = maxSeconds;
  return options;
}

bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// ---- The virtual clock -----------------------------------------------------------------------

struct PauseCase {
  int seconds;
  int ticks;
};

TEST(VirtualClock, TimedPauseWithNoKeysRunsOut) {
  const PauseCase cases[] = {{1, 18}, {3, 55}, {5, 91}, {7, 127}};
  for (const PauseCase& c : cases) {
    SCOPED_TRACE(c.seconds);
    const RunResult result = headless::Run([&] { Pause(c.seconds); }, Script(""));
    EXPECT_EQ(result.stop, Stop::Ended);
    EXPECT_NEAR(result.clock - kStart, c.ticks / kTicksPerSecond, 0.01);
  }
}

TEST(VirtualClock, EachEmptyPollIsOneFrame) {
  // wait=1 is a second of empty polls, then the key comes at the next poll.
  for (const double idle : {0.5, 1.0, 2.5}) {
    SCOPED_TRACE(idle);
    int emptyPolls = 0;
    std::string got;
    const RunResult result = headless::Run(
        [&] {
          for (;;) {
            got = PollKey();
            if (!got.empty()) return;
            ++emptyPolls;
          }
        },
        Script("wait=" + std::to_string(idle) + " 6"));
    EXPECT_EQ(result.stop, Stop::Ended);
    EXPECT_EQ(got, "6");
    EXPECT_EQ(emptyPolls, static_cast<int>(std::lround(idle / kFrame)));
    EXPECT_NEAR(result.clock - kStart, idle, 1e-6);
  }
}

TEST(VirtualClock, KeysTakeNoTimeAndTimedWaitsTakeTheirOwn) {
  std::vector<double> readings;
  const RunResult result = headless::Run(
      [&] {
        readings.push_back(ReadTimer());
        PollKey();  // a
        PollKey();  // b
        readings.push_back(ReadTimer());
        for (int i = 0; i < 8; ++i) PaceStep(0.25);
        readings.push_back(ReadTimer());
      },
      Script("a b"));
  EXPECT_EQ(result.stop, Stop::Ended);
  ASSERT_EQ(readings.size(), 3u);
  EXPECT_NEAR(readings[1] - readings[0], 0.0, 0.06);  // within a timer tick
  EXPECT_NEAR(readings[2] - readings[1], 2.0, 0.06);
  EXPECT_NEAR(result.clock - kStart, 2.0, 1e-6);
}

TEST(VirtualClock, TimedWaitsPressNoKeys) {
  int waiting = -1;
  const RunResult result = headless::Run(
      [&] {
        PaceStep(1.0);
        waiting = platform::KeysWaiting();
      },
      Script("x y"));
  EXPECT_EQ(result.stop, Stop::Ended);
  EXPECT_EQ(waiting, 0);
}

TEST(VirtualClock, WrapsAtMidnight) {
  RunOptions options = Script("");
  options.startClock = 86399.5;
  std::vector<float> readings;
  const RunResult result = headless::Run(
      [&] {
        readings.push_back(ReadTimer());
        PaceStep(1.0);
        readings.push_back(ReadTimer());
      },
      options);
  EXPECT_NEAR(result.clock, 0.5, 1e-6);
  ASSERT_EQ(readings.size(), 2u);
  EXPECT_GT(readings[0], 86399.0f);
  EXPECT_LT(readings[1], 1.0f);
}

// After most of a year of virtual time a display frame is still exactly a frame and the frame
// wait still moves on by one timer tick: the clock counts whole units, not sums of fractions.
TEST(VirtualClock, StaysExactAfterTheLongestWaits) {
  for (const char* idle : {"wait=31535999", "wait=31535000.999999999"}) {
    SCOPED_TRACE(idle);
    int emptyPolls = 0;
    bool frameWaitEnded = false;
    RunOptions options = Script(std::string(idle) + " Shift wait=0.5 6", kLongestRunSeconds);
    const RunResult result = headless::Run(
        [&] {
          Pause(0);  // ends with Shift, after the long wait
          while (PollKey().empty()) ++emptyPolls;
          WaitForTimerPast(ReadTimer(), 0);
          frameWaitEnded = true;
        },
        options);
    EXPECT_EQ(result.stop, Stop::Ended);
    EXPECT_EQ(emptyPolls, 30);
    EXPECT_TRUE(frameWaitEnded);
  }
}

TEST(VirtualClock, ThousandsOfFramesAddUpExactly) {
  // 36,000 empty polls are exactly ten minutes, not a sum of 36,000 rounded sixtieths.
  int emptyPolls = 0;
  const RunResult result = headless::Run(
      [&] {
        while (PollKey().empty()) ++emptyPolls;
      },
      Script("wait=600 x"));
  EXPECT_EQ(result.stop, Stop::Ended);
  EXPECT_EQ(emptyPolls, 36000);
  EXPECT_EQ(result.clock, kStart + 600);
}

// ---- When keys are pressed -----------------------------------------------------------------

TEST(ScriptedKeys, WaitTokenLetsATimedPauseRunOut) {
  double pauseEnded = 0;
  int waitingAfterPause = -1;
  double keyCame = 0;
  const RunResult result = headless::Run(
      [&] {
        Pause(3);
        pauseEnded = ReadTimer();
        waitingAfterPause = platform::KeysWaiting();
        while (PollKey().empty()) {
        }
        keyCame = ReadTimer();
      },
      Script("wait=10 k"));
  EXPECT_EQ(result.stop, Stop::Ended);
  EXPECT_NEAR(pauseEnded - kStart, 55 / kTicksPerSecond, 0.06);
  EXPECT_EQ(waitingAfterPause, 0);  // the pause ended by its time, not by "k"
  EXPECT_NEAR(keyCame - kStart, 10.0, 0.06);
}

struct PauseKeyCase {
  std::string key;
  int waitingAfter;
  std::string polled;
};

TEST(ScriptedKeys, KeyEndsAPauseAndStaysInTheBufferWhenItTypes) {
  const PauseKeyCase cases[] = {
      {"Shift", 0, ""},
      {"Ctrl", 0, ""},
      {"Alt", 0, ""},
      {"6", 1, "6"},
      {"Enter", 1, "\r"},
      {"Up", 1, std::string("\0H", 2)},
      {"F10", 1, std::string("\0D", 2)},
  };
  for (const PauseKeyCase& c : cases) {
    SCOPED_TRACE(c.key);
    int waiting = -1;
    std::string polled = "unset";
    const RunResult result = headless::Run(
        [&] {
          Pause(0);  // no time limit: only the key ends it
          waiting = platform::KeysWaiting();
          if (waiting > 0) polled = PollKey();
        },
        Script(c.key));
    EXPECT_EQ(result.stop, Stop::Ended);
    EXPECT_EQ(waiting, c.waitingAfter);
    if (c.waitingAfter > 0) {
      EXPECT_EQ(polled, c.polled);
    }
    EXPECT_NEAR(result.clock, kStart, 1e-9);  // pressed at once, no time passed
  }
}

TEST(ScriptedKeys, NumberInputTakesItsCharacters) {
  std::int16_t value = 0;
  const RunResult result = headless::Run(
      [&] {
        SetScreenMode(kWorldMode);
        value = InputNumber();
      },
      Script("4 2 Backspace 7 Enter"));
  EXPECT_EQ(result.stop, Stop::Ended);
  EXPECT_EQ(value, 47);
  EXPECT_TRUE(Contains(result.transcript, "input 47"));
}

// ---- Stopping ------------------------------------------------------------------------------

TEST(Stopping, PollWithNoTokenLeftIsWaiting) {
  std::vector<std::string> keys;
  const RunResult result = headless::Run(
      [&] {
        for (;;) {
          const std::string key = PollKey();
          if (!key.empty()) keys.push_back(key);
        }
      },
      Script("a wait=1 b"));
  EXPECT_EQ(result.stop, Stop::Waiting);
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
  EXPECT_NEAR(result.clock - kStart, 1.0, 1e-6);
}

TEST(Stopping, UntimedWaitWithNoTokenLeftIsWaiting) {
  struct Case {
    std::string keys;
    std::function<void()> program;
  };
  const Case cases[] = {
      {"", [] { Pause(0); }},
      {"", [] { Pause(200000); }},  // beyond the timed range: waits for a key only
      {"a",
       [] {
         Pause(0);
         Pause(0);
       }},
      {"wait=2", [] { Pause(0); }},  // idles first, then nothing is left
      {"", [] { InputNumber(); }},
      {"1 2", [] { InputNumber(); }},  // no Enter
      {"1 2 Enter 3",
       [] {
         InputNumber();
         InputNumber();
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    bool reached = false;
    const RunResult result = headless::Run(
        [&] {
          SetScreenMode(kWorldMode);
          c.program();
          reached = true;
        },
        Script(c.keys));
    EXPECT_EQ(result.stop, Stop::Waiting);
    EXPECT_FALSE(reached);
  }
}

TEST(Stopping, TimeoutAfterMaxSeconds) {
  struct Case {
    std::string keys;
    std::function<void()> program;
  };
  const Case cases[] = {
      {"",
       [] {
         for (;;) Pause(1);
       }},
      {"",
       [] {
         for (;;) PaceStep(0.3);
       }},
      {"wait=100",
       [] {
         for (;;) PollKey();
       }},
      {"wait=100", [] { Pause(0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const RunResult result = headless::Run(c.program, Script(c.keys, 10));
    EXPECT_EQ(result.stop, Stop::Timeout);
    EXPECT_NEAR(result.clock - kStart, 10.0, 1e-6);
  }
}

TEST(Stopping, EndedWithTheProgramsExitStatus) {
  const RunResult returned = headless::Run([] {}, Script(""));
  EXPECT_EQ(returned.stop, Stop::Ended);
  EXPECT_EQ(returned.exitStatus, 0);

  const RunResult ended = headless::Run(
      [] {
        SetScreenMode(kWorldMode);
        EndProgram();
      },
      Script(""));
  EXPECT_EQ(ended.stop, Stop::Ended);
  EXPECT_EQ(ended.exitStatus, 0);
  EXPECT_TRUE(Contains(ended.transcript, "end"));
  EXPECT_EQ(ended.mode, kTextMode);  // the start-up mode again

  const RunResult failed = headless::Run([] { SetCursor(99, 1); }, Script("x"));
  EXPECT_EQ(failed.stop, Stop::Ended);
  EXPECT_EQ(failed.exitStatus, 1);

  const RunResult failedWaiting = headless::Run([] { SetCursor(99, 1); }, Script(""));
  EXPECT_EQ(failedWaiting.stop, Stop::Waiting);  // the fatal path awaits one new key
}

TEST(Stopping, BadScriptIsRefusedBeforeAnythingRuns) {
  bool ran = false;
  EXPECT_THROW(headless::Run([&] { ran = true; }, Script("6 6 Entr")), ScriptError);
  for (const double clock : {-1.0, 86400.0, std::nan("")}) {
    RunOptions options = Script("");
    options.startClock = clock;
    EXPECT_THROW(headless::Run([&] { ran = true; }, options), ScriptError) << clock;
  }
  // Past a year the clock would no longer count exactly; such runs are refused.
  for (const double seconds : {-1.0, std::nan(""), kLongestRunSeconds + 1, 1e11}) {
    EXPECT_THROW(headless::Run([&] { ran = true; }, Script("", seconds)), ScriptError) << seconds;
  }
  EXPECT_FALSE(ran);
}

// ---- What a run reports ------------------------------------------------------------------

TEST(RunReport, TextGridAndTranscript) {
  const RunResult result = headless::Run(
      [] {
        SetScreenMode(kWorldMode);
        SetCursor(2, 3);
        PrintText("Hi  there", true);
        PrintText("\x01\xEF", false);
        SetCursor(5, 1);
        PrintNumber(-45);  // its blank at the end is trimmed
        Pause(0);
      },
      Script(""));
  EXPECT_EQ(result.stop, Stop::Waiting);
  ASSERT_EQ(result.text.size(), 30u);
  EXPECT_EQ(result.text[0], "");
  EXPECT_EQ(result.text[1], "  Hi  there");
  EXPECT_EQ(result.text[2], "\u263A\u2229");
  EXPECT_EQ(result.text[3], "");
  EXPECT_EQ(result.text[4], "-45");
  EXPECT_EQ(result.transcript,
            (std::vector<std::string>{"mode 12h", "text 2 3 Hi  there", "text 3 1 \u263A\u2229",
                                      "text 5 1 -45 ", "pause 0"}));
  EXPECT_EQ(result.mode, kWorldMode);
  EXPECT_EQ(result.width, 640);
  EXPECT_EQ(result.height, 480);
  EXPECT_EQ(result.pixels.size(), 640u * 480u);
}

TEST(RunReport, EventsAreKeptOnlyWhenAskedFor) {
  const auto program = [] {
    SetScreenMode(kWorldMode);
    PrintText("Hi", true);
    Pause(0);
  };
  const std::vector<std::string> expected = {"mode 12h", "text 1 1 Hi", "pause 0"};
  RunOptions options = Script("");
  std::vector<std::string> streamed;
  options.onEvent = [&streamed](std::string_view line) { streamed.emplace_back(line); };
  EXPECT_EQ(headless::Run(program, options).transcript, expected);
  EXPECT_EQ(streamed, expected);

  options.keepTranscript = false;
  streamed.clear();
  EXPECT_TRUE(headless::Run(program, options).transcript.empty());
  EXPECT_EQ(streamed, expected);  // handed over one by one, none held
}

TEST(RunReport, PictureScreenPixelsAndPalette) {
  const RunResult result = headless::Run(
      [] {
        SetScreenMode(kPictureMode);
        PutScreenByte(0, 7);
        PutScreenByte(320 * 199 + 319, 200);
        SetColourIndex(200);
        PutColourComponent(1);
        PutColourComponent(2);
        PutColourComponent(3);
        Pause(0);
      },
      Script(""));
  EXPECT_EQ(result.mode, kPictureMode);
  ASSERT_EQ(result.pixels.size(), 64000u);
  EXPECT_EQ(result.pixels[0], 7);
  EXPECT_EQ(result.pixels[63999], 200);
  EXPECT_EQ(result.pixels[1], 0);
  EXPECT_EQ(result.palette[200], (std::array<std::uint8_t, 3>{1, 2, 3}));
  EXPECT_EQ(result.palette[15], (std::array<std::uint8_t, 3>{63, 63, 63}));
  EXPECT_EQ(result.text.size(), 25u);
}

// A program whose screen depends on the clock, random numbers and keys.
void ClockAndRandomProgram() {
  SetScreenMode(kPictureMode);
  for (int i = 0; i < 12; ++i) {
    Reseed(static_cast<double>(ReadTimer()));
    const float r = NextRandom();
    DrawCircle(static_cast<std::int16_t>(r * 320), 100, r * 90, static_cast<std::int16_t>(i + 1));
    PrintNumber(static_cast<std::int16_t>(r * 1000));
    const std::string key = PollKey();
    if (!key.empty()) PrintText(key, false);
    Pause(1);
  }
  EndProgram();
}

TEST(RunReport, SameScriptSameRun) {
  const RunOptions options = Script("3 wait=0.7 x Shift y wait=2 Enter 9");
  const RunResult first = headless::Run(ClockAndRandomProgram, options);
  const RunResult second = headless::Run(ClockAndRandomProgram, options);
  EXPECT_EQ(first.stop, second.stop);
  EXPECT_EQ(first.transcript, second.transcript);
  EXPECT_EQ(first.text, second.text);
  EXPECT_EQ(first.pixels, second.pixels);
  EXPECT_EQ(first.palette, second.palette);
  EXPECT_EQ(first.clock, second.clock);

  // Another start clock gives other random numbers: the runs do depend on the clock.
  RunOptions later = options;
  later.startClock += 5000;
  const RunResult third = headless::Run(ClockAndRandomProgram, later);
  EXPECT_NE(first.transcript, third.transcript);
}

TEST(RunReport, EachRunStartsOnAFreshMachine) {
  // The first run stops with keys in the buffer, picture mode on and text on the screen.
  const RunResult first = headless::Run(
      [] {
        SetScreenMode(kPictureMode);
        PrintText("left over", false);
        Pause(0);
        Pause(0);
        Pause(0);
      },
      Script("a b"));
  EXPECT_EQ(first.stop, Stop::Waiting);
  int waiting = -1;
  const RunResult second = headless::Run([&] { waiting = platform::KeysWaiting(); }, Script(""));
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(second.mode, kTextMode);
  EXPECT_TRUE(second.transcript.empty());
  for (const std::string& line : second.text) EXPECT_EQ(line, "");
}

// ---- Every shorter run in one go ---------------------------------------------------------

// All a run reports but its transcript, as one string.
std::string Report(const RunResult& r) {
  std::ostringstream out;
  out.precision(17);
  out << static_cast<int>(r.stop) << " " << r.exitStatus << " " << r.clock << " " << r.mode << " "
      << r.width << "x" << r.height << "\n";
  for (const std::string& line : r.text) out << line << "\n";
  out.write(reinterpret_cast<const char*>(r.pixels.data()),
            static_cast<std::streamsize>(r.pixels.size()));
  for (const auto& colour : r.palette) out << int{colour[0]} << int{colour[1]} << int{colour[2]};
  return out.str();
}

// Each copy made by forkShorterRuns stops exactly as a run with the first K tokens does:
// where the game runs out of keys at once, and where it goes on without them for a while
// (a timed pause running out, a key still in the buffer, a wait= cut short).
TEST(ShorterRuns, EachCopyStopsAsTheShorterScriptWould) {
  const std::vector<std::string> tokens = {"Shift",  "wait=0.5", "6",      "x", "Shift",
                                           "wait=2", "Enter",    "wait=0", "7", "8"};
  const auto program = [] {
    SetScreenMode(kWorldMode);
    Pause(3);  // a timed pause: without a key it runs out by itself
    PrintText("after the pause", true);
    Pause(0);
    for (std::int16_t row = 5; row < 8; ++row) {
      std::string key;
      while ((key = PollKey()).empty()) {
      }
      SetCursor(row, 1);
      PrintText("key " + key, false);
    }
    Pause(1);
    PrintNumber(InputNumber());
  };
  std::string keys;
  for (const std::string& token : tokens) keys += token + " ";
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("laia_shorter_runs_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);

  RunOptions options = Script(keys);
  options.forkShorterRuns = true;
  const RunResult result = headless::Run(program, options);
  if (result.shorterRun) {  // a copy: report and end
    std::ofstream(dir / std::to_string(result.tokensUsed), std::ios::binary) << Report(result);
    std::fflush(nullptr);
    ::_exit(0);
  }
  EXPECT_EQ(result.stop, Stop::Waiting);
  ASSERT_EQ(result.tokensUsed, tokens.size());
  ASSERT_EQ(result.shorterRuns.size(), tokens.size());
  for (std::size_t k = 0; k < tokens.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(result.shorterRuns[k].tokensUsed, k);
    EXPECT_EQ(result.shorterRuns[k].exitStatus, 0);
    std::string shorterKeys;
    for (std::size_t i = 0; i < k; ++i) shorterKeys += tokens[i] + " ";
    const RunResult shorter = headless::Run(program, Script(shorterKeys));
    std::ifstream copy(dir / std::to_string(k), std::ios::binary);
    const std::string copied((std::istreambuf_iterator<char>(copy)),
                             std::istreambuf_iterator<char>());
    EXPECT_EQ(copied, Report(shorter));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace laia::headless
