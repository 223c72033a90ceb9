// How long each wait lasts when the keys come from a script, worked out by hand from what
// the game's waits are: an animation step, a poll, a pause.
#include "present/scripted_wait.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "../case_names.h"

namespace laia::platform {
namespace {

// One wait and the two answers expected for it. A negative `seconds` and a zero one are different
// requests: the first leaves the length open, the second asks for no time at all.
struct LimitCase {
  const char* what;
  WaitReason reason;
  double seconds;  // what the game asks for; negative: no length of its own
  double limit;    // the most that passes without a key; -1: no limit
  bool takesKey;
};

class ScriptedWaitTable : public testing::TestWithParam<LimitCase> {};

// `takesKey` is looked up from the reason alone, so rows that share a reason must agree on it
// whatever their length.
TEST_P(ScriptedWaitTable, LastsAtMostItsLimitAndTakesAKeyUnlessTimed) {
  const LimitCase& c = GetParam();
  EXPECT_DOUBLE_EQ(ScriptedWaitLimit(c.reason, c.seconds), c.limit);
  EXPECT_EQ(TakesScriptedKey(c.reason), c.takesKey);
}

// The table calls `ScriptedWaitLimit` without a frame length, so the rows expecting `kFrame` hold
// only while the function's own default is a sixtieth of a second.
constexpr double kFrame = 1.0 / 60;

INSTANTIATE_TEST_SUITE_P(
    Waits, ScriptedWaitTable,
    testing::Values(
        LimitCase{"an animation step lasts its own length", WaitReason::Timed, 0.055, 0.055, false},
        LimitCase{"a timed wait with no length lasts one frame", WaitReason::Timed, -1, kFrame,
                  false},
        LimitCase{"a timed wait of nothing lasts nothing", WaitReason::Timed, 0, 0, false},
        LimitCase{"a timed wait longer than a frame is not cut", WaitReason::Timed, 2.5, 2.5,
                  false},
        LimitCase{"a poll finding no key waits one frame", WaitReason::Poll, kFrame, kFrame, true},
        LimitCase{"a poll asked for longer still waits one frame", WaitReason::Poll, 2, kFrame,
                  true},
        LimitCase{"a poll asked for less waits that", WaitReason::Poll, 0.004, 0.004, true},
        LimitCase{"a poll with keys in the buffer waits nothing", WaitReason::Poll, 0, 0, true},
        LimitCase{"a poll with no length waits one frame", WaitReason::Poll, -1, kFrame, true},
        LimitCase{"a pause with a deadline waits up to it", WaitReason::KeyPress, 3.5, 3.5, true},
        LimitCase{"a pause with no deadline has no limit", WaitReason::KeyPress, -1, -1, true}),
    case_names::ByWhat{});

// The headless runner counts its clock in whole units; one frame of them is exact.
TEST(ScriptedWaitUnits, AFrameIsTheGivenCountAndALengthIsConverted) {
  // A thousand units to the second, with the fraction cut off. A frame converted this way would be
  // 16 (from 16.67), so the count of 17 is passed in separately.
  const auto units = [](double s) { return static_cast<std::int64_t>(s * 1000); };
  // The missing length gives the frame count itself; converting -1 would give -1000.
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::Timed, -1, 17, units), 17);
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::Timed, 0.25, 17, units), 250);
  // 0.25 s converts to 250, which the 17-unit frame cuts; the 5 units of the next line are under
  // it and stay.
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::Poll, 0.25, 17, units), 17);
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::Poll, 0.005, 17, units), 5);
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::KeyPress, 0.25, 17, units), 250);
  // The mark for no limit is a plain -1 in units too, not a converted length.
  EXPECT_EQ(ScriptedWaitLimit<std::int64_t>(WaitReason::KeyPress, -1, 17, units), -1);
}

// A wait met once the script has no more keys, and whether the run can go on past it.
struct OutOfKeysCase {
  const char* what;
  WaitReason reason;
  // False only for the pauses with no deadline, the waits whose limit is -1 in the table above.
  bool limited;
  int keysWaiting;
  bool goesOn;
};

class OutOfKeysTable : public testing::TestWithParam<OutOfKeysCase> {};

TEST_P(OutOfKeysTable, GoesOnOnlyWhereNoKeyIsNeeded) {
  const OutOfKeysCase& c = GetParam();
  EXPECT_EQ(GoesOnWithoutKeys(c.reason, c.limited, c.keysWaiting), c.goesOn);
}

// The buffer count decides for a poll, the limit for a pause: a key already in the buffer does not
// get the run past a pause with no deadline.
INSTANTIATE_TEST_SUITE_P(
    ScriptEnded, OutOfKeysTable,
    testing::Values(
        OutOfKeysCase{"an animation step", WaitReason::Timed, true, 0, true},
        OutOfKeysCase{"a poll with keys in the buffer", WaitReason::Poll, true, 2, true},
        OutOfKeysCase{"a poll with an empty buffer", WaitReason::Poll, true, 0, false},
        OutOfKeysCase{"a pause with a deadline", WaitReason::KeyPress, true, 0, true},
        OutOfKeysCase{"a pause with no deadline", WaitReason::KeyPress, false, 0, false},
        OutOfKeysCase{"a pause with no deadline and keys in the buffer", WaitReason::KeyPress,
                      false, 1, false}),
    case_names::ByWhat{});

}  // namespace
}  // namespace laia::platform
