// Battles played on the headless machine with key scripts: the turn screen, the seven
// commands and their counters, the enemy's answer, victory, defeat and escape.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "battle/battle_model.h"
#include "battle/picture_fixture.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {
namespace {

using testing::BattleModel;
using testing::DecidedLines;
using testing::Outcome;
using testing::PictureFolder;

std::vector<std::string> Pictures(const std::vector<std::string>& transcript) {
  std::vector<std::string> names;
  for (const std::string& line : transcript) {
    if (line.rfind("picture ", 0) == 0) names.push_back(line.substr(8));
  }
  return names;
}

int CountLines(const std::vector<std::string>& transcript, std::string_view line) {
  return static_cast<int>(std::count(transcript.begin(), transcript.end(), line));
}

// The world loop would have its screen on when an encounter starts, and goes on with the
// game-over scene after a lost battle, as the finale does; the note after the call shows
// that a battle won or escaped came back, and where in the transcript. `outcome` gets what
// the battle returned.
headless::RunResult RunBattle(BattleVariant variant, const std::string& keys,
                              const std::string& directory, double startClock = 12 * 3600.0,
                              std::optional<BattleOutcome>* outcome = nullptr) {
  headless::RunOptions options;
  options.directory = directory;
  options.keys = keys;
  options.startClock = startClock;
  options.maxSeconds = 3600;
  if (outcome != nullptr) outcome->reset();
  return headless::Run(
      [variant, outcome] {
        SetScreenMode(kWorldMode);
        const BattleOutcome result = Battle(variant);
        if (outcome != nullptr) *outcome = result;
        if (result == BattleOutcome::Lost) GameOver();
        NoteEvent("returned");
      },
      options);
}

class BattleScenario : public ::testing::Test {
 protected:
  void SetUp() override { pictures_.WriteAll(); }
  std::string Folder() const { return pictures_.Path(); }
  PictureFolder pictures_;
};

std::string VariantName(BattleVariant variant) {
  return variant == BattleVariant::FieldBattle ? "FieldBattle" : "TowerBattle";
}

// ---- The turn screen ----------------------------------------------------------------------

struct TurnScreenCase {
  BattleVariant variant;
  const char* laiaRow;
  const char* tankyRow;
  const char* enemyRow;
};

class TurnScreenRows : public BattleScenario,
                       public ::testing::WithParamInterface<TurnScreenCase> {};

TEST_P(TurnScreenRows, TwelveRowsOverThePicture) {
  const TurnScreenCase& c = GetParam();
  // "4 2" typed without Enter: the echo shows where the command line is.
  const headless::RunResult result = RunBattle(c.variant, "4 2", Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(result.mode, kPictureMode);
  const std::vector<std::string> expected = {c.laiaRow,
                                             c.tankyRow,
                                             c.enemyRow,
                                             "Chose command:",
                                             "Laia attack,Tanky Heal = 1",
                                             "Tanky attack,Laia Heal = 2",
                                             "Laia special = 3",
                                             "Tanky special = 4",
                                             "Laia and Tanky Combo-atack = 5",
                                             "Use healing drink = 6",
                                             "Run = 7",
                                             "42"};
  ASSERT_GE(result.text.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(result.text[row], expected[row]) << "row " << row + 1;
  }
  EXPECT_EQ(result.text[12], "");
  // Row 1 ends with a blank of its own after the number's blank; the grid trims it, the
  // transcript shows it.
  EXPECT_EQ(CountLines(result.transcript, "text 1 1 Laia Hp = "), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 3 1 Enemy Hp ="), 1);
  EXPECT_EQ(Pictures(result.transcript), std::vector<std::string>{"batt1.gif"});
}

INSTANTIATE_TEST_SUITE_P(
    BothVariants, TurnScreenRows,
    ::testing::Values(TurnScreenCase{BattleVariant::FieldBattle, "Laia Hp =  2000",
                                     "Tanky Hp =  2000", "Enemy Hp = 1700"},
                      TurnScreenCase{BattleVariant::TowerBattle, "Laia Hp =  2700",
                                     "Tanky Hp =  2700", "Enemy Hp = 3500"}),
    [](const ::testing::TestParamInfo<TurnScreenCase>& p) { return VariantName(p.param.variant); });

TEST_F(BattleScenario, FirstRowEndsWithAnExtraBlank) {
  const headless::RunResult result = RunBattle(BattleVariant::FieldBattle, "", Folder());
  EXPECT_EQ(CountLines(result.transcript, "text 1 11  2000 "), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 1 17  "), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 2 12  2000 "), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 3 11  1700 "), 1);
}

// ---- Whole battles against the model of the rules ----------------------------------------

struct ScriptCase {
  const char* name;
  BattleVariant variant;
  std::vector<std::string> typed;  // the lines typed at the command line, in order
  Outcome outcome;
};

class BattleScripts : public BattleScenario, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(BattleScripts, TranscriptFollowsTheRules) {
  const ScriptCase& c = GetParam();
  BattleModel model(c.variant);
  for (const std::string& typed : c.typed) model.Type(typed);
  ASSERT_EQ(model.outcome(), c.outcome) << "the case's script does not do what it says";

  std::optional<BattleOutcome> outcome;
  const headless::RunResult result =
      RunBattle(c.variant, model.keys(), Folder(), 12 * 3600.0, &outcome);
  EXPECT_EQ(DecidedLines(result.transcript), model.lines());
  switch (c.outcome) {
    case Outcome::Victory:
      EXPECT_EQ(result.stop, headless::Stop::Ended);
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(outcome, BattleOutcome::Won);
      break;
    case Outcome::Defeat:
      EXPECT_EQ(result.stop, headless::Stop::Ended);
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(outcome, BattleOutcome::Lost);
      EXPECT_EQ(CountLines(result.transcript, "returned"), 0);
      break;
    case Outcome::Waiting:
      EXPECT_EQ(result.stop, headless::Stop::Waiting);
      EXPECT_EQ(outcome, std::nullopt);
      break;
  }
}

std::vector<std::string> Repeat(const std::vector<std::string>& pattern, int times) {
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) out.insert(out.end(), pattern.begin(), pattern.end());
  return out;
}

std::vector<std::string> Join(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const BattleVariant kField = BattleVariant::FieldBattle;
const BattleVariant kTower = BattleVariant::TowerBattle;

INSTANTIATE_TEST_SUITE_P(
    Battles, BattleScripts,
    ::testing::Values(
        // 700 + 4 x 300 is the only way past 1700 in five turns; four can not do it.
        ScriptCase{"FieldFewestTurns", kField, {"5", "3", "3", "4", "4"}, Outcome::Victory},
        ScriptCase{"FieldEnemyAtExactlyZero", kField, {"5", "3", "3", "4", "1"}, Outcome::Victory},
        // Laia loses 200 a turn and nobody heals her: at exactly 0 after ten answers.
        ScriptCase{"FieldLaiaFallsToTheAnswer", kField, Repeat({"1"}, 10), Outcome::Defeat},
        ScriptCase{"FieldTankyFallsToTheAnswer", kField, Repeat({"2"}, 10), Outcome::Defeat},
        ScriptCase{"FieldDrinksThenAttacks", kField,
                   Join(Join({"6", "6"}, Repeat({"1", "2"}, 8)), {"1"}), Outcome::Victory},
        ScriptCase{"TowerWon", kTower,
                   Join({"5", "3", "3", "4", "4", "6", "6", "6"}, Repeat({"1", "2"}, 8)),
                   Outcome::Victory},
        ScriptCase{"TowerLost", kTower, Repeat({"1"}, 14), Outcome::Defeat},
        ScriptCase{"NoCommandsCostNothing",
                   kField,
                   {"0", "8", "-3", "", "32767", "-32768", "1"},
                   Outcome::Waiting},
        ScriptCase{"TowerRefusesToRun", kTower, {"7", "7", "1", "7"}, Outcome::Waiting},
        ScriptCase{"RefusalsStayRefused",
                   kField,
                   {"5", "5", "5", "3", "3", "3", "3", "6", "6", "6", "6"},
                   Outcome::Waiting}),
    [](const ::testing::TestParamInfo<ScriptCase>& p) { return std::string(p.param.name); });

// ---- Counters -----------------------------------------------------------------------------

struct CounterCase {
  BattleVariant variant;
  const char* command;
  const char* usedMarker;  // the line a carried-out choice leaves in the transcript
  int uses;
  const char* refusal;
};

class Counters : public BattleScenario, public ::testing::WithParamInterface<CounterCase> {};

TEST_P(Counters, ChoicesAfterTheLastUseAreRefusedAndCostNothing) {
  const CounterCase& c = GetParam();
  // Two choices more than the uses: both are refused, the second shows the counter does not
  // come back.
  std::string keys;
  for (int choice = 0; choice < c.uses + 2; ++choice) {
    keys += std::string(c.command) + " Enter ";
    const bool refused = choice >= c.uses;
    const bool drink = std::string_view(c.command) == "6";
    if (refused || drink) keys += "Shift ";  // ends the message's pause
  }
  const headless::RunResult result = RunBattle(c.variant, keys, Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  const std::string refusalLine = std::string("text 13 1 ") + c.refusal;
  EXPECT_EQ(CountLines(result.transcript, c.usedMarker), c.uses);
  EXPECT_EQ(CountLines(result.transcript, refusalLine), 2);
  EXPECT_EQ(CountLines(result.transcript, "picture enmatck.gif"), c.uses);
  // After each refusal: its pause, then straight to the turn screen.
  for (std::size_t i = 0; i + 2 < result.transcript.size(); ++i) {
    if (result.transcript[i] == refusalLine) {
      EXPECT_EQ(result.transcript[i + 1], "pause 0");
      EXPECT_EQ(result.transcript[i + 2], "picture batt1.gif");
    }
  }
  EXPECT_EQ(CountLines(result.transcript, "picture batt1.gif"), c.uses + 3);
}

INSTANTIATE_TEST_SUITE_P(
    BothVariants, Counters,
    ::testing::Values(CounterCase{kField, "3", "picture laiaspec.gif", 2,
                                  "You have no uses left for this attack."},
                      CounterCase{kField, "4", "picture tankyspc.gif", 2,
                                  "You have no uses left for this attack."},
                      CounterCase{kField, "5", "picture combatck.gif", 1,
                                  "You have no uses left for this attack."},
                      CounterCase{kField, "6", "text 13 1 Laia and Tanky got 700hp each.", 2,
                                  "You have no more healing drinks."},
                      CounterCase{kTower, "3", "picture laiaspec.gif", 2,
                                  "You have no uses left for this attack."},
                      CounterCase{kTower, "4", "picture tankyspc.gif", 2,
                                  "You have no uses left for this attack."},
                      CounterCase{kTower, "5", "picture combatck.gif", 1,
                                  "You have no uses left for this attack."},
                      CounterCase{kTower, "6", "text 13 1 Laia and Tanky got 700hp each.", 3,
                                  "You have no more healing drinks."}),
    [](const ::testing::TestParamInfo<CounterCase>& p) {
      const std::string_view command = p.param.command;
      const char* choice = command == "3"   ? "LaiaSpecial"
                           : command == "4" ? "TankySpecial"
                           : command == "5" ? "Combo"
                                            : "HealingDrink";
      return VariantName(p.param.variant) + "_" + choice;
    });

// ---- Single rules -------------------------------------------------------------------------

TEST_F(BattleScenario, HealsHaveNoCap) {
  // A drink in the first turn: 2000 + 700 - 200 on the next turn screen.
  const headless::RunResult result = RunBattle(kField, "6 Enter Shift", Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(result.text[0], "Laia Hp =  2500");
  EXPECT_EQ(result.text[1], "Tanky Hp =  2500");
  EXPECT_EQ(result.text[2], "Enemy Hp = 1700");
}

TEST_F(BattleScenario, EnterEndingARefusalsPauseEntersAnEmptyLine) {
  const headless::RunResult result = RunBattle(kField, "5 Enter 5 Enter Enter", Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  const std::vector<std::string> lines = DecidedLines(result.transcript);
  const auto refusal =
      std::find(lines.begin(), lines.end(), "text 13 1 You have no uses left for this attack.");
  ASSERT_NE(refusal, lines.end());
  ASSERT_NE(std::find(refusal, lines.end(), "input "), lines.end());
  // The empty line is no command: one more turn screen, with nothing changed.
  EXPECT_EQ(CountLines(result.transcript, "picture batt1.gif"), 4);
  EXPECT_EQ(CountLines(result.transcript, "picture enmatck.gif"), 1);
  EXPECT_EQ(result.text[2], "Enemy Hp = 1000");
}

TEST_F(BattleScenario, DigitEndingARefusalsPauseStandsFirstOnTheNextLine) {
  const headless::RunResult result = RunBattle(kField, "5 Enter 5 Enter 3 Enter", Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(CountLines(result.transcript, "input 3"), 1);
  EXPECT_EQ(CountLines(result.transcript, "picture laiaspec.gif"), 1);
  EXPECT_EQ(result.text[2], "Enemy Hp = 700");
}

// "typed_2point5", "typed_blank1blank": what a row types on the command line.
std::string TypedName(std::string_view typed) {
  std::string name = "typed_";
  for (const char c : typed) {
    name += c == '.'   ? std::string("point")
            : c == ' ' ? std::string("blank")
            : c == '-' ? std::string("minus")
                       : std::string(1, c);
  }
  return name;
}

struct RoundingCase {
  const char* typed;
  const char* picture;
};

class Rounding : public BattleScenario, public ::testing::WithParamInterface<RoundingCase> {};

TEST_P(Rounding, FractionsGoToTheNearestCommandHalvesToEven) {
  const RoundingCase& c = GetParam();
  const headless::RunResult result = RunBattle(kField, testing::TypedLine(c.typed), Folder());
  const std::vector<std::string> pictures = Pictures(result.transcript);
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_EQ(pictures[1], c.picture);
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, Rounding,
    ::testing::Values(RoundingCase{"2.5", "tankyatc.gif"}, RoundingCase{"3.5", "tankyspc.gif"},
                      RoundingCase{" 1 ", "laiaatck.gif"}, RoundingCase{"0.6", "laiaatck.gif"}),
    [](const ::testing::TestParamInfo<RoundingCase>& p) { return TypedName(p.param.typed); });

struct RetypeCase {
  const char* typed;
  std::vector<std::string> answer;  // the rows printed below the typed line
};

class Retype : public BattleScenario, public ::testing::WithParamInterface<RetypeCase> {};

TEST_P(Retype, CommandLineIsReadAgainWithoutANewTurnScreen) {
  const RetypeCase& c = GetParam();
  const headless::RunResult result =
      RunBattle(kField, testing::TypedLine(c.typed) + "1 Enter", Folder());
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  // One turn screen before the accepted 1, the attack, the answer, the next turn screen.
  EXPECT_EQ(Pictures(result.transcript),
            (std::vector<std::string>{"batt1.gif", "laiaatck.gif", "enmatck.gif", "batt1.gif"}));
  // Row 12 holds what was typed; below it an empty row, the answer, then the new line. The
  // next turn screen overwrote rows 1-11 only.
  ASSERT_GE(result.text.size(), 14 + c.answer.size());
  EXPECT_EQ(result.text[11], c.typed);
  EXPECT_EQ(result.text[12], "");
  for (std::size_t i = 0; i < c.answer.size(); ++i) {
    EXPECT_EQ(result.text[13 + i], c.answer[i]);
  }
  EXPECT_EQ(result.text[13 + c.answer.size()], "1");
  EXPECT_EQ(result.text[2], "Enemy Hp = 1600");
}

INSTANTIATE_TEST_SUITE_P(CommandLine, Retype,
                         ::testing::Values(RetypeCase{"abc", {"Redo from start"}},
                                           RetypeCase{"7x", {"Redo from start"}},
                                           RetypeCase{"40000", {"Overflow", "Redo from start"}},
                                           RetypeCase{"-32769", {"Overflow", "Redo from start"}}),
                         [](const ::testing::TestParamInfo<RetypeCase>& p) {
                           return TypedName(p.param.typed);
                         });

TEST_F(BattleScenario, EveryCallStartsAfresh) {
  headless::RunOptions options;
  options.directory = Folder();
  // First battle: the fewest turns, the combo used. Second: the combo is there again.
  options.keys = "5 Enter 3 Enter 3 Enter 4 Enter 4 Enter 5 Enter";
  const headless::RunResult result = headless::Run(
      [] {
        SetScreenMode(kWorldMode);
        EXPECT_EQ(FieldBattle(), BattleOutcome::Won);
        NoteEvent("returned");
        (void)FieldBattle();
      },
      options);
  ASSERT_EQ(result.stop, headless::Stop::Waiting);
  const auto returned = std::find(result.transcript.begin(), result.transcript.end(), "returned");
  ASSERT_NE(returned, result.transcript.end());
  EXPECT_EQ(*std::prev(returned), "picture winbatle.gif");
  const std::vector<std::string> second(returned, result.transcript.end());
  EXPECT_EQ(CountLines(second, "text 1 11  2000 "), 1);
  EXPECT_EQ(CountLines(second, "text 3 11  1700 "), 1);
  EXPECT_EQ(CountLines(second, "picture combatck.gif"), 1);
  EXPECT_EQ(result.text[2], "Enemy Hp = 1000");
}

TEST_F(BattleScenario, GameOverLinesFollowTheBattlesText) {
  // Ten answers bring Laia to 0; the last turn printed no message, so the game-over lines
  // take the rows after the command line.
  BattleModel model(kField);
  for (int turn = 0; turn < 10; ++turn) model.Type("1");
  ASSERT_EQ(model.outcome(), Outcome::Defeat);
  const headless::RunResult result = RunBattle(kField, model.keys(), Folder());
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  ASSERT_GE(result.transcript.size(), 2u);
  EXPECT_EQ(result.transcript.back(), "end");
  const auto gameOver =
      std::find(result.transcript.begin(), result.transcript.end(), "picture gm1.gif");
  ASSERT_NE(gameOver, result.transcript.end());
  // The defeat is found before another turn screen is drawn.
  const std::vector<std::string> before(result.transcript.begin(), gameOver);
  EXPECT_EQ(Pictures(before).back(), "enmatck.gif");
  EXPECT_EQ(CountLines(result.transcript, "text 13 1 You died, you could get the powerstone"), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 14 1 and without it the world has no chans"), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 15 1 against the ewil."), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 16 1 Game Over!"), 1);
}

TEST_F(BattleScenario, MissingPicturesLeaveTheTextToCarryTheBattle) {
  PictureFolder empty;
  const headless::RunResult result =
      RunBattle(kField, "5 Enter 3 Enter 3 Enter 4 Enter 4 Enter", empty.Path());
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(Pictures(result.transcript).back(), "winbatle.gif");
  EXPECT_EQ(result.transcript.back(), "returned");
  EXPECT_GT(CountLines(result.transcript, "message File Not Found"), 0);
}

// ---- Escape -------------------------------------------------------------------------------

// The roll reseeds from the clock at the moment of the choice, which the headless machine's
// virtual clock decides: scripted keys cost no virtual time, so the clock at the choice is
// the start clock. Found by trying start clocks a hundredth of a second apart from noon:
// 12:00:00.00 gives an escaping roll (2 or 3), 12:00:00.11 a blocked one (1 or 4).
constexpr double kEscapingClock = 12 * 3600.0;
constexpr double kBlockedClock = 12 * 3600.0 + 0.11;

TEST_F(BattleScenario, RunAwayEndsTheBattleAndLeavesTheKey) {
  headless::RunOptions options;
  options.directory = Folder();
  options.keys = "7 Enter 6";
  options.startClock = kEscapingClock;
  const headless::RunResult result = headless::Run(
      [] {
        SetScreenMode(kWorldMode);
        EXPECT_EQ(FieldBattle(), BattleOutcome::Escaped);
        NoteEvent("returned");
        NoteEvent("key " + PollKey());
      },
      options);
  EXPECT_EQ(DecidedLines(result.transcript).back(), "key 6");
  const std::vector<std::string> tail(result.transcript.end() - 5, result.transcript.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"input 7", "text 13 1 You ran away!", "pause 5",
                                            "returned", "key 6"}));
  EXPECT_EQ(Pictures(result.transcript), std::vector<std::string>{"batt1.gif"});
}

TEST_F(BattleScenario, BlockedEscapeAnswersAndSkipsTheCheck) {
  // Nine turns of command 1 leave Laia at 200; the blocked escape's blow brings her to 0,
  // and still the next turn screen is played. Command 1 then reaches the end of turn, where
  // the defeat is found before the enemy answers.
  std::string keys;
  for (int turn = 0; turn < 9; ++turn) keys += "1 Enter ";
  keys += "7 Enter Shift ";
  const headless::RunResult waiting = RunBattle(kField, keys, Folder(), kBlockedClock);
  ASSERT_EQ(waiting.stop, headless::Stop::Waiting);
  ASSERT_EQ(CountLines(waiting.transcript, "text 13 1 The enemy is blocking the path."), 1)
      << "the pinned clock no longer gives a blocked roll";
  EXPECT_EQ(waiting.text[0], "Laia Hp =  0");
  EXPECT_EQ(waiting.text[1], "Tanky Hp =  900");
  EXPECT_EQ(waiting.text[2], "Enemy Hp = 800");
  const auto blocked = std::find(waiting.transcript.begin(), waiting.transcript.end(),
                                 "text 13 1 The enemy is blocking the path.");
  const std::vector<std::string> after(blocked, waiting.transcript.end());
  EXPECT_EQ(after[1], "pause 5");
  EXPECT_EQ(Pictures(after), (std::vector<std::string>{"enmatck.gif", "batt1.gif"}));

  const headless::RunResult lost =
      RunBattle(kField, keys + "1 Enter Shift Shift", Folder(), kBlockedClock);
  EXPECT_EQ(lost.stop, headless::Stop::Ended);
  const std::vector<std::string> pictures = Pictures(lost.transcript);
  ASSERT_GE(pictures.size(), 2u);
  EXPECT_EQ(pictures[pictures.size() - 2], "laiaatck.gif");
  EXPECT_EQ(pictures.back(), "gm1.gif");
}

// The escape roll as the machine's random numbers give it for a timer reading: a fresh
// seed of 327680, bits 8-23 replaced by the exclusive or of the two upper 16-bit words of
// the reading widened to a double, one step of the sequence, floor(4r) + 1.
int ExpectedEscapeRoll(float timer) {
  const double widened = timer;
  std::uint8_t bytes[8];
  std::memcpy(bytes, &widened, sizeof bytes);
  const std::uint32_t low = static_cast<std::uint32_t>(bytes[4] | (bytes[5] << 8));
  const std::uint32_t high = static_cast<std::uint32_t>(bytes[6] | (bytes[7] << 8));
  std::uint32_t seed = (327680u & 0xFFu) | ((low ^ high) << 8);
  seed = static_cast<std::uint32_t>((std::uint64_t{seed} * 16598013u + 12820163u) % 16777216u);
  const float r = static_cast<float>(seed) / 16777216.0f;
  return static_cast<int>(std::floor(4.0f * r)) + 1;
}

TEST_F(BattleScenario, EscapeFollowsTheRollOfTheClock) {
  // Over a range of start clocks every roll turns up; 2 and 3 escape, 1 and 4 do not.
  std::array<int, 5> seen{};
  for (int step = 0; step < 60; ++step) {
    const double clock = 12 * 3600.0 + 0.37 * step;
    float before = 0;
    float after = 0;
    headless::RunOptions options;
    options.directory = Folder();
    options.keys = "7 Enter Shift";
    options.startClock = clock;
    const headless::RunResult result = headless::Run(
        [&before, &after] {
          SetScreenMode(kWorldMode);
          before = ReadTimer();
          EXPECT_EQ(FieldBattle(), BattleOutcome::Escaped);
          after = ReadTimer();
        },
        options);
    const bool escaped = CountLines(result.transcript, "text 13 1 You ran away!") == 1;
    const bool blocked =
        CountLines(result.transcript, "text 13 1 The enemy is blocking the path.") == 1;
    ASSERT_NE(escaped, blocked) << "clock " << clock;
    // Scripted keys cost no virtual time: the choice saw the timer read before the battle.
    if (escaped) {
      ASSERT_EQ(after, before) << "clock " << clock;
    }
    const int roll = ExpectedEscapeRoll(before);
    ASSERT_GE(roll, 1);
    ASSERT_LE(roll, 4);
    ++seen[static_cast<std::size_t>(roll)];
    EXPECT_EQ(escaped, roll == 2 || roll == 3) << "clock " << clock << " roll " << roll;
    EXPECT_EQ(result.stop, escaped ? headless::Stop::Ended : headless::Stop::Waiting);
  }
  for (int roll = 1; roll <= 4; ++roll) EXPECT_GT(seen[roll], 0) << "roll " << roll;
}

}  // namespace
}  // namespace laia
