// The machine as a whole: the fatal-error path, the program's end, the run, the clock waits
// and the transcript notes.
#include <cmath>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "fake_backend.h"

namespace laia::platform::testing {
namespace {

using RunTest = MachineTest;

int TextRowsOf(int mode) {
  return mode == 0x12 ? 30 : 25;
}

struct FatalCase {
  const char* name;
  int mode;
  int row, column;  // cursor when the failure happens
  int messageRow;   // where the report starts
};

class FatalPath : public RunTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FatalPath, ReportsWaitsForOneNewKeyAndEndsInTextMode) {
  const FatalCase& c = GetParam();
  const int status = RunEndingWithAKey([&] {
    SetScreenMode(c.mode);
    SetCursor(static_cast<std::int16_t>(c.row), static_cast<std::int16_t>(c.column));
    KeyDown({'a', 0x1E});  // typed ahead: the report must not be dismissed by these
    KeyDown({'b', 0x30});
    fake.notes.clear();
    FatalError("Out of memory", "ShowGif");
  });
  EXPECT_EQ(status, 1);
  const std::vector<std::string> expect = {
      "text " + std::to_string(c.messageRow) + " 1 Out of memory in ShowGif",
      "text " + std::to_string(std::min(c.messageRow + 1, TextRowsOf(c.mode) - 1)) +
          " 1 Hit any key to return to system",
      "mode 03h"};
  EXPECT_EQ(fake.notes,
            c.mode == 0x03 ? std::vector<std::string>(expect.begin(), expect.end() - 1) : expect);
  EXPECT_EQ(CurrentScreen().mode, 0x03);
  EXPECT_EQ(KeysWaiting(), 0);
  // First a delay the keys cannot cut short, then one key press with the buffer emptied.
  double delayed = 0;
  std::size_t i = 0;
  for (; i < fake.waits.size() && fake.waits[i].reason == WaitReason::Timed; ++i) {
    delayed += fake.waits[i].seconds;
  }
  EXPECT_GE(delayed, 0.4);
  EXPECT_LE(delayed, 1.0);
  ASSERT_EQ(fake.waits.size(), i + 1);
  EXPECT_EQ(fake.waits[i].reason, WaitReason::KeyPress);
  EXPECT_LT(fake.waits[i].seconds, 0.0);
  EXPECT_EQ(fake.waits[i].keysWaiting, 0);
}

INSTANTIATE_TEST_SUITE_P(Cursors, FatalPath,
                         ::testing::Values(FatalCase{"worldAtColumn1", 0x12, 5, 1, 5},
                                           FatalCase{"worldMidRow", 0x12, 5, 10, 6},
                                           FatalCase{"worldBottomOfScrollArea", 0x12, 29, 3, 29},
                                           FatalCase{"pictureMidRow", 0x13, 12, 40, 13},
                                           FatalCase{"textMode", 0x03, 2, 2, 3}),
                         NameOfCase);

TEST_F(RunTest, FatalReportAlsoGoesToStandardError) {
  ::testing::internal::CaptureStderr();
  RunEndingWithAKey([] { FatalError("Disk not ready", "OpenFileForReading"); });
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Disk not ready in OpenFileForReading"), std::string::npos);
  EXPECT_NE(err.find("Hit any key to return to system"), std::string::npos);
}

TEST_F(RunTest, EndProgramSetsTheStartModeAgainOnlyWhenChanged) {
  struct Case {
    int mode;  // the game's mode at the end, 0 = never changed
    std::vector<std::string> notes;
  };
  const Case cases[] = {{0, {"end"}},
                        {0x12, {"mode 12h", "mode 03h", "end"}},
                        {0x13, {"mode 13h", "mode 03h", "end"}}};
  for (const Case& c : cases) {
    ResetMachine();
    fake.notes.clear();
    const int status = RunProgram([&] {
      if (c.mode != 0) SetScreenMode(c.mode);
      if (c.mode == 0x13) PutScreenByte(100, 1);
      EndProgram();
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(fake.notes, c.notes);
    EXPECT_EQ(CurrentScreen().mode, 0x03);
    EXPECT_EQ(detail::pictureMemory, nullptr);
  }
}

TEST_F(RunTest, OtherExceptionsPassThroughTheRun) {
  struct Stop {};
  EXPECT_THROW(RunProgram([] { throw Stop{}; }), Stop);
  EXPECT_THROW(RunProgram([] { throw std::runtime_error("x"); }), std::runtime_error);
  EXPECT_EQ(RunProgram([] {}), 0);
}

TEST_F(RunTest, ExhaustedMemoryEndsThroughTheFatalPath) {
  const int status = RunEndingWithAKey([&] {
    SetScreenMode(0x13);
    PrintText("Laia", false);
    fake.notes.clear();
    throw std::bad_alloc();
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.notes,
            (std::vector<std::string>{"text 2 1 Out of memory in program",
                                      "text 3 1 Hit any key to return to system", "mode 03h"}));
  EXPECT_EQ(CurrentScreen().mode, 0x03);
  ASSERT_FALSE(fake.waits.empty());
  EXPECT_EQ(fake.waits.back().reason, WaitReason::KeyPress);
}

TEST_F(RunTest, NotesReachTheBackend) {
  NoteEvent("picture intro1.gif");
  NoteEvent("message Not a GIF file");
  EXPECT_EQ(fake.notes, (std::vector<std::string>{"picture intro1.gif", "message Not a GIF file"}));
}

struct PaceCase {
  const char* name;
  double seconds;
  double start;
  double share;  // of each wait the backend really lets pass
};

class Pace : public RunTest, public ::testing::WithParamInterface<PaceCase> {};

TEST_P(Pace, WaitsTheWholeStepOfMachineTime) {
  const PaceCase& c = GetParam();
  fake.clock = c.start;
  fake.timedShare = c.share;
  KeyDown({'6', 0x07});
  PaceStep(c.seconds);
  double passed = fake.clock - c.start;
  if (passed < 0) passed += 86400.0;
  EXPECT_GE(passed, c.seconds - 1e-9);
  EXPECT_LE(passed, c.seconds + 0.002);
  EXPECT_GE(fake.presents, 1);
  for (const WaitCall& w : fake.waits) EXPECT_EQ(w.reason, WaitReason::Timed);
  EXPECT_EQ(KeysWaiting(), 1);  // keys stay for later
}

INSTANTIATE_TEST_SUITE_P(Steps, Pace,
                         ::testing::Values(PaceCase{"short", 0.05, 100.0, 1.0},
                                           PaceCase{"backendReturnsEarly", 0.25, 100.0, 0.3},
                                           PaceCase{"overMidnight", 2.0, 86399.5, 1.0},
                                           PaceCase{"overMidnightReturningEarly", 1.0, 86399.9,
                                                    0.5},
                                           PaceCase{"zero", 0.0, 10.0, 1.0}),
                         NameOfCase);

// An animation keeps deadlines from its first step: a backend that lets more time pass than
// asked, or a step drawn late, does not stretch it, and no step is left out.
struct AnimationCase {
  const char* name;
  double share;    // of each wait the backend really lets pass
  double stallAt;  // after this many steps the drawing takes `stall` seconds (0: never)
  double stall;
};

class Animation : public RunTest, public ::testing::WithParamInterface<AnimationCase> {};

TEST_P(Animation, TakesItsTimeFromItsStartWhateverTheClockDoes) {
  const AnimationCase& c = GetParam();
  constexpr int kSteps = 500;
  constexpr double kStep = 4.0 / kSteps;
  fake.clock = 86398.0;  // over midnight too
  fake.timedShare = c.share;
  const double start = fake.elapsed;
  int stepsWithoutWaiting = 0;
  for (int k = 1; k <= kSteps; ++k) {
    if (k == c.stallAt) fake.Advance(c.stall);
    const std::size_t waitsBefore = fake.waits.size();
    const int presentsBefore = fake.presents;
    PaceStep(kStep);
    EXPECT_GT(fake.presents, presentsBefore) << "step " << k << " was not shown";
    if (fake.waits.size() == waitsBefore) ++stepsWithoutWaiting;
    // Never early: step k ends no sooner than k steps after the first began.
    ASSERT_GE(fake.elapsed - start + 1e-9, k * kStep - (k > 1 ? 0 : kStep)) << "step " << k;
  }
  const double took = fake.elapsed - start;
  // A stall longer than what was left of the animation makes every later step due at once.
  const double extra = std::max(0.0, (c.stallAt - 1) * kStep + c.stall - 4.0);
  EXPECT_GE(took, 4.0 - 1e-9);
  // At most the last wait's overshoot beyond the 500th deadline.
  EXPECT_LE(took, 4.0 + extra + kStep * c.share + 1e-9) << "the steps' overshoots added up";
  if (c.stall > 0) {
    // The steps due during the stall are shown at once, one after the other.
    EXPECT_GE(stepsWithoutWaiting, static_cast<int>(std::min(c.stall, 3.9) / kStep) - 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, Animation,
                         ::testing::Values(AnimationCase{"exactClock", 1.0, 0, 0},
                                           AnimationCase{"overshootsByHalf", 1.5, 0, 0},
                                           AnimationCase{"overshootsThreefold", 3.0, 0, 0},
                                           AnimationCase{"returnsEarly", 0.3, 0, 0},
                                           AnimationCase{"drawingStallsASecond", 1.2, 100, 1.0},
                                           AnimationCase{"stallsLongerThanTheAnimation", 1.0, 10,
                                                         6.0}),
                         NameOfCase);

TEST_F(RunTest, AnotherWaitBetweenStepsStartsANewAnimation) {
  fake.script.push_back({{}, 0.0});
  PaceStep(0.5);
  PaceStep(0.5);
  EXPECT_NEAR(fake.elapsed, 1.0, 1e-9);
  (void)PollKey();  // the world loop's poll between two animations
  fake.Advance(2.0);
  PaceStep(0.5);  // counted from now, not from the first animation's start
  EXPECT_NEAR(fake.elapsed, 3.5, 1e-9);
  PaceStep(0.25);  // another step length: another animation
  EXPECT_NEAR(fake.elapsed, 3.75, 1e-9);
}

struct FrameWaitCase {
  const char* name;
  double start;
  float delay;
  double share;
};

class FrameWait : public RunTest, public ::testing::WithParamInterface<FrameWaitCase> {};

TEST_P(FrameWait, EndsAtTheFirstReadingPastTheMark) {
  const FrameWaitCase& c = GetParam();
  fake.clock = c.start;
  fake.timedShare = c.share;
  const float t0 = ReadTimer();
  WaitForTimerPast(t0, c.delay);
  const float now = ReadTimer();
  EXPECT_GT(now, t0 + c.delay);
  // One tick earlier it had not yet passed: the wait did not oversleep.
  fake.clock -= 65536.0 / 1193180.0;
  EXPECT_LE(ReadTimer(), t0 + c.delay);
  EXPECT_LE(fake.waits.size(), static_cast<std::size_t>(8 + c.delay * 19 / c.share));
  for (const WaitCall& w : fake.waits) {
    EXPECT_EQ(w.reason, WaitReason::Timed);
    EXPECT_GT(w.seconds, 0.0);
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, FrameWait,
                         ::testing::Values(FrameWaitCase{"nextTickFromTickStart", 100.0, 0.0f, 1.0},
                                           FrameWaitCase{"nextTickFromMidTick", 100.02, 0.0f, 1.0},
                                           FrameWaitCase{"halfSecond", 5000.0, 0.5f, 1.0},
                                           FrameWaitCase{"halfSecondReturningEarly", 5000.0, 0.5f,
                                                         0.25},
                                           FrameWaitCase{"twoSeconds", 7.3, 2.0f, 1.0}),
                         NameOfCase);

TEST_F(RunTest, FrameWaitStopsAtMidnight) {
  fake.clock = 86399.8;
  const float t0 = ReadTimer();
  WaitForTimerPast(t0, 5.0f);
  EXPECT_LT(fake.clock, 1.0);  // just after midnight, not five seconds into the new day
  EXPECT_LT(ReadTimer(), t0);
}

}  // namespace
}  // namespace laia::platform::testing
