// The keyboard buffer, the key poll, pauses and the number input.
#include <cmath>
#include <string>
#include <vector>

#include "fake_backend.h"

namespace laia::platform::testing {
namespace {

using KeyboardTest = MachineTest;

// Drives the key buffer, the poll, the pauses and the number input with scripted keys. KeyDown
// puts a key in the buffer at once, while the fake's script hands keys out at later waits. Waiting
// moves the fake clock, so a pause can be measured without real time passing. The recorded waits
// and notes show what the machine asked for and printed, and steps left in the script show a call
// that ended too soon. A wait without a time limit on an empty script throws, so a call that wants
// more keys than planned ends its test.
constexpr KeyEvent kShift{0, 0};
constexpr KeyEvent kSix{'6', 0x07};
// A key without a character polls as a zero byte followed by its second number. With both numbers
// zero, as in kShift, nothing enters the buffer, yet the press still ends a pause.
constexpr KeyEvent kUp{0, 0x48};

// Whole timer ticks since midnight, about 18.2 to the second: 0.05 seconds gives 0 and 0.06 gives
// 1.
std::int64_t Ticks(double seconds) {
  return static_cast<std::int64_t>(std::floor(seconds * 1193180.0 / 65536.0));
}

TEST_F(KeyboardTest, PollReturnsOldestKeyInItsOneOrTwoByteForm) {
  KeyDown({'a', 0x1E});
  KeyDown(kUp);
  KeyDown(kShift);  // adds nothing
  KeyDown({0x0D, 0x1C});
  EXPECT_EQ(KeysWaiting(), 3);
  EXPECT_EQ(PollKey(), "a");
  // The length is given because the text begins with a zero byte, where a plain literal would end.
  EXPECT_EQ(PollKey(), std::string("\0\x48", 2));
  EXPECT_EQ(PollKey(), "\r");
  EXPECT_EQ(PollKey(), "");
  // Each poll waits exactly once, also when a key is already there.
  ASSERT_EQ(fake.waits.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(fake.waits[i].reason, WaitReason::Poll);
    // With keys waiting a poll does not linger; with none it may wait one display frame.
    EXPECT_DOUBLE_EQ(fake.waits[i].seconds, i < 3 ? 0.0 : 1.0 / 60.0);
  }
}

TEST_F(KeyboardTest, PollTakesAKeyPressedDuringItsWait) {
  // The buffer is empty when the poll begins, so the key is found only if the poll looks again
  // after its wait.
  fake.script.push_back({{kSix}, 0.0});
  EXPECT_EQ(PollKey(), "6");
  EXPECT_EQ(KeysWaiting(), 0);
}

TEST_F(KeyboardTest, FullBufferDropsNewKeys) {
  // Of the letters a to t the first 15 stay; a full buffer turns away the new key and keeps the
  // oldest.
  for (int i = 0; i < 20; ++i) KeyDown({static_cast<std::uint8_t>('a' + i), 0});
  EXPECT_EQ(KeysWaiting(), 15);
  std::string got;
  for (std::string k = PollKey(); !k.empty(); k = PollKey()) got += k;
  EXPECT_EQ(got, "abcdefghijklmno");
}

// Keys that wait before a pause neither end it nor get lost: the polls afterwards return them
// first, then the key that ended the pause if it has a buffer form.
struct PauseEndCase {
  const char* name;
  std::vector<KeyEvent> waiting;   // before the pause
  KeyEvent press;                  // the key that ends it
  std::vector<std::string> polls;  // what the polls after it return
};

class PauseEnd : public KeyboardTest, public ::testing::WithParamInterface<PauseEndCase> {};

TEST_P(PauseEnd, WaitsForANewPressAndTakesNothing) {
  const PauseEndCase& c = GetParam();
  for (const KeyEvent& k : c.waiting) KeyDown(k);
  fake.script.push_back({{}, 0.5});  // a wait that brings no key: the pause goes on
  // In keyWaitingBefore the x is in the buffer all along, the step above passes half a second
  // without a key, and only the 6 given here ends the pause.
  fake.script.push_back({{c.press}, 0.0});
  Pause(0);
  EXPECT_EQ(fake.script.size(), 0u) << "the pause ended before the new key";
  EXPECT_EQ(fake.notes.at(0), "pause 0");
  for (const WaitCall& w : fake.waits) {
    EXPECT_EQ(w.reason, WaitReason::KeyPress);
    // A negative time asks for a wait without limit.
    EXPECT_LT(w.seconds, 0.0);
  }
  std::vector<std::string> polls;
  // Each list ends with an empty text, which shows that the buffer holds nothing more.
  for (std::size_t i = 0; i < c.polls.size(); ++i) polls.push_back(PollKey());
  EXPECT_EQ(polls, c.polls);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PauseEnd,
    ::testing::Values(PauseEndCase{"digit", {}, kSix, {"6", ""}},
                      PauseEndCase{"shiftAlone", {}, kShift, {""}},
                      PauseEndCase{"arrow", {}, kUp, {std::string("\0\x48", 2), ""}},
                      PauseEndCase{"keyWaitingBefore", {{'x', 0x2D}}, kSix, {"x", "6", ""}},
                      PauseEndCase{"shiftWithKeyWaiting", {{'x', 0x2D}}, kShift, {"x", ""}}),
    NameOfCase);

// The ticks are 18 for each second plus a fifth of the seconds, rounded to the nearest whole: 3
// seconds give 54 + 1 = 55 and 8 give 144 + 2 = 146.
struct TimedPauseCase {
  const char* name;
  std::int32_t seconds;
  std::int64_t ticks;
  double start;  // clock at the start
};

class TimedPause : public KeyboardTest, public ::testing::WithParamInterface<TimedPauseCase> {};

TEST_P(TimedPause, RunsOutAfterItsTicks) {
  const TimedPauseCase& c = GetParam();
  fake.clock = c.start;
  Pause(c.seconds);
  // Ticks passed, counted across midnight.
  std::int64_t passed = Ticks(fake.clock) - Ticks(c.start);
  // A day has 1800B0h ticks. From 86399.5 the count starts at 1573030 and ends at 8 after
  // midnight, so the difference of -1573022 becomes 18.
  if (passed < 0) passed += 0x1800B0;
  EXPECT_EQ(passed, c.ticks);
  for (const WaitCall& w : fake.waits) {
    // A timed pause also waits for a key press, with the time left as its limit, so that a key can
    // cut it short.
    EXPECT_EQ(w.reason, WaitReason::KeyPress);
    EXPECT_GE(w.seconds, 0.0);
  }
  // Waking at every tick would take some 18 waits for the shortest case.
  EXPECT_LE(fake.waits.size(), 3u) << "a timed pause sleeps to its deadline";
}

// The last two cases begin less than their own length before midnight, so the clock falls back to
// 0 on the way.
INSTANTIATE_TEST_SUITE_P(Seconds, TimedPause,
                         ::testing::Values(TimedPauseCase{"n1_at43200_0", 1, 18, 43200.0},
                                           TimedPauseCase{"n3_at43200_0", 3, 55, 43200.0},
                                           TimedPauseCase{"n5_at43200_0", 5, 91, 43200.0},
                                           TimedPauseCase{"n7_at43200_0", 7, 127, 43200.0},
                                           TimedPauseCase{"n1_at1000_03", 1, 18, 1000.03},
                                           TimedPauseCase{"n2_at0_0", 2, 36, 0.0},
                                           TimedPauseCase{"n8_at5000_51", 8, 146, 5000.51},
                                           TimedPauseCase{"n10_at20_0", 10, 182, 20.0},
                                           TimedPauseCase{"n1_at86399_5", 1, 18, 86399.5},
                                           TimedPauseCase{"n60_at86380_0", 60, 1092, 86380.0}),
                         NameOfCase);

TEST_F(KeyboardTest, PausesLongerThanADayCountEveryTick) {
  for (std::int32_t n : {100000, 131071}) {
    fake.elapsed = 0;
    fake.clock = 3000.0;
    Pause(n);
    // For 100000 seconds this is 1820000 ticks, more than a day, so the test measures the fake's
    // running total and not its clock, which starts again at midnight.
    const double ticks = 18.0 * n + std::round(n / 5.0);
    // The tolerance is a little over one tick, because the pause may begin in the middle of a
    // tick.
    EXPECT_NEAR(fake.elapsed, ticks * 65536.0 / 1193180.0, 0.06) << n;
  }
}

TEST_F(KeyboardTest, TimedPauseEndsEarlyOnAKeyPress) {
  // The key comes a quarter of a second into a pause of seven, and though it adds nothing to the
  // buffer it ends the pause.
  fake.script.push_back({{kShift}, 0.25});
  const double start = fake.clock;
  Pause(7);
  EXPECT_NEAR(fake.clock - start, 0.25, 1e-9);
}

TEST_F(KeyboardTest, PausesOutsideTheTimedRangeWaitForAKey) {
  // Timed pauses run from 1 to 131071 seconds; the values on both sides of that range wait for a
  // key without limit.
  for (std::int32_t n : {0, -1, -100000, 131072, 2000000000}) {
    fake.waits.clear();
    fake.script.push_back({{kShift}, 0.0});
    Pause(n);
    ASSERT_EQ(fake.waits.size(), 1u) << n;
    EXPECT_LT(fake.waits[0].seconds, 0.0) << n;
  }
  fake.waits.clear();
  fake.script.push_back({{kShift}, 0.0});
  // The largest timed value: its wait has a limit, and the scripted key ends it at once.
  Pause(131071);
  ASSERT_EQ(fake.waits.size(), 1u);
  EXPECT_GE(fake.waits[0].seconds, 0.0);
}

// ---- Number input -------------------------------------------------------------------------

struct InputCase {
  const char* name;
  const char* typed;  // \b Backspace, \r Enter
  // The value of the first line that is accepted; refused lines before it only add to the counts
  // below.
  std::int16_t value;
  // A number too large counts here as well, since the overflow message is followed by the request
  // to start again.
  int redos;
  int overflows;
};

class NumberInput : public KeyboardTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(NumberInput, ReadsTheTypedNumberOrAsksAgain) {
  const InputCase& c = GetParam();
  SetScreenMode(0x12);
  fake.Type(c.typed);
  const std::int16_t value = InputNumber();
  EXPECT_EQ(value, c.value);
  int redos = 0, overflows = 0;
  for (const auto& n : fake.notes) {
    // A printed line is noted with its row and column in front, so only its end is compared.
    redos += n.ends_with(" Redo from start") ? 1 : 0;
    overflows += n.ends_with(" Overflow") ? 1 : 0;
  }
  EXPECT_EQ(redos, c.redos);
  EXPECT_EQ(overflows, c.overflows);
  EXPECT_EQ(fake.script.size(), 0u) << "every typed key is used";
}

// Halves round to the even neighbour, and the range is checked after rounding. So 2.5 gives 2 and
// 3.5 gives 4, while 32767.5 becomes 32768 and overflows, and -32768.5 becomes -32768 and passes.
INSTANTIATE_TEST_SUITE_P(
    Lines, NumberInput,
    ::testing::Values(
        InputCase{"empty", "\r", 0, 0, 0}, InputCase{"blanksOnly", "   \r", 0, 0, 0},
        InputCase{"sevenBetweenBlanks", " 7 \r", 7, 0, 0},
        InputCase{"letters", "abc\r7\r", 7, 1, 0},
        InputCase{"trailingLetter", "7x\r-3\r", -3, 1, 0},
        InputCase{"twoNumbers", "1 2\r5\r", 5, 1, 0}, InputCase{"halfToEvenDown", "2.5\r", 2, 0, 0},
        InputCase{"halfToEvenUp", "3.5\r", 4, 0, 0}, InputCase{"negativeHalf", "-2.5\r", -2, 0, 0},
        InputCase{"aboveHalf", "2.51\r", 3, 0, 0}, InputCase{"belowHalf", "2.49\r", 2, 0, 0},
        InputCase{"halfWithTrailingZeros", "6.500\r", 6, 0, 0},
        InputCase{"negative", "-45\r", -45, 0, 0}, InputCase{"plusSign", "+7\r", 7, 0, 0},
        InputCase{"leadingPoint", ".5\r", 0, 0, 0}, InputCase{"trailingPoint", "5.\r", 5, 0, 0},
        InputCase{"leadingZeros", "000000000012\r", 12, 0, 0},
        InputCase{"largest", "32767\r", 32767, 0, 0},
        InputCase{"smallest", "-32768\r", -32768, 0, 0},
        InputCase{"oneTooBig", "32768\r0\r", 0, 1, 1},
        InputCase{"oneTooSmall", "-32769\r1\r", 1, 1, 1},
        InputCase{"roundsOverTheTop", "32767.5\r2\r", 2, 1, 1},
        InputCase{"roundsToSmallest", "-32768.5\r", -32768, 0, 0},
        InputCase{"manyDigits", "123456789012345678901234567890\r9\r", 9, 1, 1},
        InputCase{"signAlone", "-\r8\r", 8, 1, 0}, InputCase{"pointAlone", ".\r8\r", 8, 1, 0},
        InputCase{"blankAfterSign", "- 5\r8\r", 8, 1, 0},
        InputCase{"noExponents", "1e3\r8\r", 8, 1, 0},
        InputCase{"twoPoints", "1.2.3\r8\r", 8, 1, 0},
        InputCase{"backspaceEdits", "12\b3\r", 13, 0, 0},
        InputCase{"backspaceOnEmptyLine", "\b\b4\r", 4, 0, 0},
        InputCase{"backspaceRemovesTheBadPart", "7x\b\r", 7, 0, 0},
        InputCase{"controlKeysIgnored",
                  "\x1b"
                  "4\t2\r",
                  42, 0, 0},
        InputCase{"redoTwice", "x\ry\r6\r", 6, 2, 0}),
    NameOfCase);

TEST_F(KeyboardTest, InputEchoesAtTheCursorAndAnswersOnTheRowsBelow) {
  SetScreenMode(0x12);
  SetCursor(4, 1);
  PrintText("Command?", false);
  // Drops the note of the question, so that the list below begins with the first typed line.
  fake.notes.clear();
  fake.Type("abc\r40000\r12\b5\r");
  EXPECT_EQ(InputNumber(), 15);
  // Enter after abc moves to row 5 and the answer comes one row lower, on 6. The next line is
  // typed on 7, its two answers stand on 9 and 10, and the last line is typed on 11.
  const std::vector<std::string> expect = {
      "input abc",         "text 6 1 Redo from start",  "input 40000",
      "text 9 1 Overflow", "text 10 1 Redo from start", "input 15"};
  EXPECT_EQ(fake.notes, expect);
  // Echo right after the question, without the wrap check; answers below it.
  EXPECT_EQ(GridRow(4).substr(0, 11), std::string("Command?abc"));
  // Zero cells were never written, unlike cells holding a blank.
  EXPECT_EQ(GridRow(5), std::string(80, '\0'));
  EXPECT_EQ(GridRow(7).substr(0, 5), "40000");
  EXPECT_EQ(GridRow(11).substr(0, 3), std::string("15\0", 3));  // the 2 taken back, 5 over it
  PrintText("!", false);                                        // Enter ended the line
  EXPECT_EQ(fake.notes.back(), "text 12 1 !");
}

TEST_F(KeyboardTest, EchoRunsOnPastTheRowEndAndBackspaceComesBack) {
  SetScreenMode(0x13);
  SetCursor(3, 38);
  // From column 38 of 40 the digits take columns 38 to 40 and then column 1 of row 4. Four
  // Backspaces go back over the row's edge to where the line began.
  fake.Type("1234\b\b\b\b9\r");  // the 4 went to the next row
  EXPECT_EQ(InputNumber(), 9);
  EXPECT_EQ(TextCell(3, 38), '9');
  EXPECT_EQ(TextCell(3, 39), 0);
  EXPECT_EQ(TextCell(3, 40), 0);
  EXPECT_EQ(TextCell(4, 1), 0);
  // The blanked cells are colour 0 again.
  const ScreenView s = CurrentScreen();
  for (int y = 16; y < 32; ++y) {
    const int x0 = y < 24 ? 38 * 8 : 0;
    for (int x = x0; x < x0 + (y < 24 ? 16 : 8); ++x) ASSERT_EQ(s.pixels[y * 320 + x], 0);
  }
}

TEST_F(KeyboardTest, BackspaceFindsCharactersLeftOnTheLastRowByTheScroll) {
  SetScreenMode(0x13);
  SetCursor(25, 39);
  fake.Type("123\b\b\b9\r");  // the 3 ends row 25, which stays, and scrolls rows 1-24
  EXPECT_EQ(InputNumber(), 9);
  EXPECT_EQ(TextCell(25, 39), '9');
  EXPECT_EQ(TextCell(25, 40), 0);
  // Nothing typed may be left at these places on the row above: the erasing and the 9 both belong
  // to row 25.
  EXPECT_EQ(TextCell(24, 1), 0);
  EXPECT_EQ(TextCell(24, 39), 0);
}

TEST_F(KeyboardTest, KeysAlreadyWaitingStartTheLine) {
  KeyDown({'4', 0x05});  // e.g. the key that ended the last pause
  KeyDown(kUp);          // two-byte keys take no part
  fake.Type("2\r");
  EXPECT_EQ(InputNumber(), 42);
  // It waited only when the buffer ran dry, and for a key press without a time limit.
  for (const WaitCall& w : fake.waits) {
    EXPECT_EQ(w.reason, WaitReason::KeyPress);
    EXPECT_LT(w.seconds, 0.0);
    EXPECT_EQ(w.keysWaiting, 0);
  }
  // One wait for the 2 and one for Enter; the 4 and the arrow were already there and cost none.
  EXPECT_EQ(fake.waits.size(), 2u);
}

TEST_F(KeyboardTest, LinesStopGrowingAt255Characters) {
  SetScreenMode(0x12);
  fake.notes.clear();
  // The line keeps 255 ones and drops the other 45. Backspace must then take off a kept one,
  // leaving 254 and room for the 2; if dropped keys counted, it would remove one of those instead.
  fake.Type(std::string(300, '1') + "\b2\r5\r");
  EXPECT_EQ(InputNumber(), 5);  // 254 ones and a 2: far too big
  ASSERT_GE(fake.notes.size(), 1u);
  EXPECT_EQ(fake.notes[0], "input " + std::string(254, '1') + "2");
}

}  // namespace
}  // namespace laia::platform::testing
