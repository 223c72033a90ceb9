// The trade scenes, game over, the finale and its closing animation on the headless
// machine: pictures, pauses, lines, the end of the program and the circles' pixels.
#include "scenes/scenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "battle/battle_model.h"
#include "battle/picture_fixture.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace laia {
namespace {

using testing::BattleModel;
using testing::DecidedLines;
using testing::Outcome;
using testing::Palette;
using testing::PictureFolder;

// Counts whole lines that are equal, so "pause 0" does not match "pause 7". The cast to int lets
// the result be compared with plain numbers.
int CountLines(const std::vector<std::string>& transcript, std::string_view line) {
  return static_cast<int>(std::count(transcript.begin(), transcript.end(), line));
}

// Keeps the matching lines in transcript order. rfind with position 0 can match at the start of
// the line alone, so a prefix found further in does not count.
std::vector<std::string> LinesStartingWith(const std::vector<std::string>& transcript,
                                           std::string_view prefix) {
  std::vector<std::string> kept;
  for (const std::string& line : transcript) {
    if (line.rfind(prefix, 0) == 0) kept.push_back(line);
  }
  return kept;
}

// Runs a program on the headless machine with the given keys and picture folder. The default limit
// of 3600 seconds is far beyond the length of a scene, so the tests here that expect a timeout
// pass a smaller one.
headless::RunResult RunProgram(const std::function<void()>& program, const std::string& keys,
                               const std::string& directory, double maxSeconds = 3600) {
  headless::RunOptions options;
  options.directory = directory;
  options.keys = keys;
  options.maxSeconds = maxSeconds;
  return headless::Run(program, options);
}

// Writes the fixture pictures before each test. The folder is a member, so it exists for as long
// as the test runs, and a test may replace single files in it before its run.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override { pictures_.WriteAll(); }
  std::string Folder() const { return pictures_.Path(); }
  PictureFolder pictures_;
};

// ---- The five-picture scenes --------------------------------------------------------------

struct TradeSceneCase {
  const char* name;
  void (*scene)();
  // In the order in which the scene shows them.
  std::array<const char*, 5> files;
};

// SceneTest already derives from testing::Test, so the parameter comes through WithParamInterface;
// TestWithParam would bring in a second Test base.
class TradeScenes : public SceneTest, public ::testing::WithParamInterface<TradeSceneCase> {
 protected:
  // The world loop's side of a scene: its screen before, the keys left in the buffer after.
  headless::RunResult Play(const std::string& keys, const std::string& directory) {
    // The pointer is copied into a local so that the lambda captures it by value and needs nothing
    // from the fixture.
    void (*scene)() = GetParam().scene;
    return RunProgram(
        [scene] {
          SetScreenMode(kWorldMode);
          scene();
          NoteEvent("returned");
          // Five polls: a sixth with the buffer empty and the script spent stops the run.
          std::string left;
          // Each poll takes one key from the buffer, and the string keeps them in the order they
          // were typed.
          for (int poll = 0; poll < 5; ++poll) left += PollKey();
          NoteEvent("left " + left);
        },
        keys, directory);
  }
};

TEST_P(TradeScenes, FivePicturesEachWithAPauseThenTheWorldScreen) {
  const TradeSceneCase& c = GetParam();
  const headless::RunResult result = Play("8 2 4 6 8", Folder());
  std::vector<std::string> expected;
  for (const char* file : c.files) {
    expected.push_back(std::string("picture ") + file);
    expected.push_back("pause 0");
  }
  expected.push_back("returned");
  // The keys that ended the pauses wait for the world loop, in the order typed.
  expected.push_back("left 82468");
  // The expected list has no mode lines, so the place of the mode switch is checked on the full
  // transcript below.
  EXPECT_EQ(DecidedLines(result.transcript), expected);
  // The switch back to the world screen comes after the fifth pause.
  const auto lastPause = std::find(result.transcript.rbegin(), result.transcript.rend(), "pause 0");
  const auto worldMode =
      std::find(result.transcript.rbegin(), result.transcript.rend(), "mode 12h");
  // These are reverse iterators, so the smaller one lies nearer the end: the last "mode 12h" comes
  // after the last "pause 0". Were there no such mode line, worldMode would be rend() and the
  // check would fail.
  EXPECT_LT(worldMode, lastPause);
  EXPECT_EQ(LinesStartingWith(result.transcript, "text ").size(), 0u);
}

// Four keys end four pauses. The fifth pause is noted before its key is awaited, so there are five
// pause lines, but the scene has not returned.
TEST_P(TradeScenes, NeedsFiveKeyPresses) {
  const headless::RunResult result = Play("Shift Shift Shift Shift", Folder());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(CountLines(result.transcript, "pause 0"), 5);
  EXPECT_EQ(CountLines(result.transcript, "returned"), 0);
}

// The folder is empty, so each of the five pictures gives its message. Its pause still follows and
// needs a key, hence five keys.
TEST_P(TradeScenes, MissingPicturesStillPauseAndReturnToTheWorld) {
  PictureFolder empty;
  const headless::RunResult result = Play("Shift Shift Shift Shift Shift", empty.Path());
  EXPECT_EQ(CountLines(result.transcript, "message File Not Found"), 5);
  EXPECT_EQ(CountLines(result.transcript, "pause 0"), 5);
  EXPECT_EQ(CountLines(result.transcript, "returned"), 1);
  // Every picture failed, so the world screen was on all along: no switch at all.
  EXPECT_EQ(CountLines(result.transcript, "mode 13h"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, TradeScenes,
    ::testing::Values(TradeSceneCase{"Fish",
                                     FishTradeScene,
                                     {"mouse1.gif", "mouse2.gif", "mouse3.gif", "mouse4.gif",
                                      "mouse5.gif"}},
                      TradeSceneCase{"Diamond",
                                     DiamondTradeScene,
                                     {"mouse21.gif", "mouse22.gif", "mouse23.gif", "mouse24.gif",
                                      "mouse25.gif"}}),
    [](const ::testing::TestParamInfo<TradeSceneCase>& p) { return std::string(p.param.name); });

// ---- Game over ----------------------------------------------------------------------------

struct GameOverCase {
  const char* name;
  int screenMode;  // on when GameOver starts
  int cursorRow;   // where the cursor stands then (picture screen only)
  int firstRow;    // row of the first line
};

class GameOverLines : public SceneTest, public ::testing::WithParamInterface<GameOverCase> {
 protected:
  headless::RunResult Play(const std::string& keys) {
    // A copy, so that the lambda holds its own case and no reference to the parameter.
    const GameOverCase c = GetParam();
    return RunProgram(
        [c] {
          SetScreenMode(c.screenMode);
          if (c.screenMode == kPictureMode) SetCursor(static_cast<std::int16_t>(c.cursorRow), 1);
          GameOver();
        },
        keys, Folder());
  }
};

TEST_P(GameOverLines, ThreeLinesAPauseGameOverAPause) {
  const GameOverCase& c = GetParam();
  // One key ends the first pause, and the run stops at the second. The lines are read there
  // because the end of the program restores the text mode.
  const headless::RunResult waiting = Play("Shift");
  ASSERT_EQ(waiting.stop, headless::Stop::Waiting);
  const std::vector<std::string> rows = {"You died, you could get the powerstone",
                                         "and without it the world has no chans",
                                         "against the ewil.", "Game Over!"};
  // Rows count from 1 and text from 0. With firstRow 17 the four lines are text[16] to text[19],
  // so at least 20 rows must exist before the loop may index them.
  ASSERT_GE(waiting.text.size(), static_cast<std::size_t>(c.firstRow + 3));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(waiting.text[c.firstRow - 1 + i], rows[i]) << "line " << i + 1;
  }

  const headless::RunResult ended = Play("Shift Shift");
  EXPECT_EQ(ended.stop, headless::Stop::Ended);
  EXPECT_EQ(ended.exitStatus, 0);
  std::vector<std::string> expected = {"picture gm1.gif"};
  // Three lines from firstRow on, then Game Over! on the fourth row. For the second case these are
  // rows 17, 18, 19 and 20, which shows that the picture leaves the cursor where it was.
  for (int i = 0; i < 3; ++i) {
    expected.push_back("text " + std::to_string(c.firstRow + i) + " 1 " + rows[i]);
  }
  expected.push_back("pause 0");
  expected.push_back("text " + std::to_string(c.firstRow + 3) + " 1 Game Over!");
  expected.push_back("pause 0");
  expected.push_back("end");
  EXPECT_EQ(DecidedLines(ended.transcript), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Scenes, GameOverLines,
    ::testing::Values(GameOverCase{"FromTheWorldMap", kWorldMode, 1, 1},
                      GameOverCase{"BelowTextOnThePictureScreen", kPictureMode, 17, 17}),
    [](const ::testing::TestParamInfo<GameOverCase>& p) { return std::string(p.param.name); });

// ---- The finale ---------------------------------------------------------------------------

std::vector<std::string> TowerBattleWon() {
  // Eight opening choices, then 1 and 2 in turn eight times: 24 in all. Whether this wins is up to
  // the battle model, so a test that uses the list must assert Victory before it relies on it.
  std::vector<std::string> typed = {"5", "3", "3", "4", "4", "6", "6", "6"};
  for (int i = 0; i < 8; ++i) {
    typed.push_back("1");
    typed.push_back("2");
  }
  return typed;
}

TEST_F(SceneTest, FinaleWonEndsAfterTheThanks) {
  BattleModel battle(BattleVariant::TowerBattle);
  for (const std::string& typed : TowerBattleWon()) battle.Type(typed);
  ASSERT_EQ(battle.outcome(), Outcome::Victory);

  // Three keys for t1 to t3, the battle's own, and four for tt1 to tt4. The closing pause is timed
  // and gets no key. No space is put in after battle.keys(), so that string has to end with its
  // own separator.
  const std::string keys = "Shift Shift Shift " + battle.keys() + "Shift Shift Shift Shift";
  const headless::RunResult result = RunProgram(
      [] {
        SetScreenMode(kWorldMode);
        PlayFinale();
      },
      keys, Folder());
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(result.exitStatus, 0);

  std::vector<std::string> expected;
  for (const char* name : {"t1.gif", "t2.gif", "t3.gif"}) {
    expected.push_back(std::string("picture ") + name);
    expected.push_back("pause 0");
  }
  // A copy, since the last line has to be removed before the list is joined to the rest.
  std::vector<std::string> fight = battle.lines();
  fight.pop_back();  // the model's "returned": the finale goes straight on
  expected.insert(expected.end(), fight.begin(), fight.end());
  for (const char* name : {"tt1.gif", "tt2.gif", "tt3.gif", "tt4.gif"}) {
    expected.push_back(std::string("picture ") + name);
    expected.push_back("pause 0");
  }
  expected.push_back("text 15 11 Thanks for playing!");
  expected.push_back("pause 7");
  expected.push_back("end");
  EXPECT_EQ(DecidedLines(result.transcript), expected);
  // The first picture switched to the picture screen; the closing animation's switch found
  // it on and did nothing.
  EXPECT_EQ(CountLines(result.transcript, "mode 13h"), 1);
}

TEST_F(SceneTest, FinaleLostEndsInGameOver) {
  BattleModel battle(BattleVariant::TowerBattle);
  for (int turn = 0; turn < 14; ++turn) battle.Type("1");
  ASSERT_EQ(battle.outcome(), Outcome::Defeat);
  // No keys follow those of the battle, so battle.keys() must also hold the ones that end the
  // pauses of game over.
  const headless::RunResult result = RunProgram(
      [] {
        SetScreenMode(kWorldMode);
        PlayFinale();
      },
      "Shift Shift Shift " + battle.keys(), Folder());
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  std::vector<std::string> expected = {"picture t1.gif", "pause 0",        "picture t2.gif",
                                       "pause 0",        "picture t3.gif", "pause 0"};
  // begin() and end() come from two separate calls, so lines() must return a reference to one
  // vector; with copies the iterators would not belong together. The model's lines run through to
  // the end of the program here, so nothing is taken off.
  expected.insert(expected.end(), battle.lines().begin(), battle.lines().end());
  EXPECT_EQ(DecidedLines(result.transcript), expected);
}

TEST_F(SceneTest, FinaleWithoutPicturesSwitchesOnlyForTheCircles) {
  PictureFolder empty;
  // With no pictures the battle runs on the world screen, its pauses as with pictures.
  BattleModel battle(BattleVariant::TowerBattle);
  for (const std::string& typed : TowerBattleWon()) battle.Type(typed);
  ASSERT_EQ(battle.outcome(), Outcome::Victory);
  const headless::RunResult result = RunProgram(
      [] {
        SetScreenMode(kWorldMode);
        PlayFinale();
      },
      "Shift Shift Shift " + battle.keys() + "Shift Shift Shift Shift", empty.Path());
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  const std::vector<std::string> modes = LinesStartingWith(result.transcript, "mode 13h");
  EXPECT_EQ(modes.size(), 1u);
  const auto switched = std::find(result.transcript.begin(), result.transcript.end(), "mode 13h");
  const auto lastPicture =
      std::find(result.transcript.begin(), result.transcript.end(), "picture tt4.gif");
  // These iterators run forwards, so smaller means earlier. The picture line is noted even though
  // the file is missing; without it lastPicture would be end() and the check would fail.
  EXPECT_LT(lastPicture, switched);
  EXPECT_EQ(CountLines(result.transcript, "text 15 11 Thanks for playing!"), 1);
}

// ---- The closing animation ----------------------------------------------------------------

// The grey ramp of the adapter's default colours at entries 16 to 31.
constexpr std::array<std::uint8_t, 16> kGreyRamp = {0,  5,  8,  11, 14, 17, 20, 24,
                                                    28, 32, 36, 40, 45, 50, 56, 63};

// The first step of the closing animation: a ring of radius 1 round every centre, colour 17
// (the colour steps from 16 before the first ring). A ring of radius 1 is the four pixels
// beside its centre, which stays as it was (black).
TEST_F(SceneTest, TheFirstClosingStepShowsAPlusAtEachCentreOnTheScreen) {
  // The run stops at the first wait, the pause after the first step.
  const headless::RunResult result = RunProgram(
      [] {
        SetScreenMode(kPictureMode);
        ClosingAnimation();
      },
      "", Folder(), 0.0);
  ASSERT_EQ(result.stop, headless::Stop::Timeout);
  ASSERT_EQ(result.mode, kPictureMode);
  const auto at = [&result](int x, int y) {
    return result.pixels[static_cast<std::size_t>(y * kPictureWidth + x)];
  };
  struct Plus {
    const char* what;
    int x, y;
  };
  for (const Plus& p :
       {Plus{"the first centre", 180, 180}, Plus{"the odd one out", 89, 160},
        Plus{"the one drawn twice", 50, 150}, Plus{"the last one shown", 250, 10}}) {
    SCOPED_TRACE(p.what);
    EXPECT_EQ(at(p.x, p.y), 0);
    EXPECT_EQ(at(p.x - 1, p.y), 17);
    EXPECT_EQ(at(p.x + 1, p.y), 17);
    EXPECT_EQ(at(p.x, p.y - 1), 17);
    EXPECT_EQ(at(p.x, p.y + 1), 17);
    EXPECT_EQ(at(p.x + 1, p.y + 1), 0);
  }
  // Twenty centres: one of them twice and one right of the screen, so 18 pluses of four
  // pixels, none touching another; nothing else is drawn.
  int ink = 0;
  int other = 0;
  for (const std::uint8_t pixel : result.pixels) {
    ink += pixel == 17;
    other += pixel != 17 && pixel != 0;
  }
  EXPECT_EQ(ink, 18 * 4);
  EXPECT_EQ(other, 0);
}

struct ClosingCase {
  const char* name;
  bool pictureShown;  // tt4.gif shown before, with its own colours
};

class ClosingColours : public SceneTest, public ::testing::WithParamInterface<ClosingCase> {};

TEST_P(ClosingColours, CirclesTakeEntries16To31OfTheColoursLoaded) {
  const bool pictureShown = GetParam().pictureShown;
  const Palette tt4 = testing::FixturePalette(77);
  pictures_.Write("tt4.gif", tt4);
  // Stop during the closing pause, before the end of the program restores the text mode.
  const headless::RunResult result = RunProgram(
      [pictureShown] {
        if (pictureShown) {
          ShowGif("tt4.gif", 0.0f);
        } else {
          SetScreenMode(kWorldMode);
        }
        // Something on the screen that the animation must clear away first.
        PrintText("left over from the pictures", true);
        ClosingAnimation();
      },
      "", Folder(), 9.0);
  ASSERT_EQ(result.stop, headless::Stop::Timeout);
  ASSERT_EQ(result.mode, kPictureMode);
  ASSERT_EQ(result.pixels.size(), static_cast<std::size_t>(kPictureWidth * kPictureHeight));
  EXPECT_EQ(CountLines(result.transcript, "pause 7"), 1);
  EXPECT_EQ(CountLines(result.transcript, "text 15 11 Thanks for playing!"), 1);
  // The text left before was cleared away; only the thanks remain.
  for (std::size_t row = 0; row < result.text.size(); ++row) {
    EXPECT_EQ(result.text[row], row == 14 ? "          Thanks for playing!" : "")
        << "row " << row + 1;
  }

  for (int entry = 16; entry < 32; ++entry) {
    const std::array<std::uint8_t, 3> grey = {kGreyRamp[entry - 16], kGreyRamp[entry - 16],
                                              kGreyRamp[entry - 16]};
    EXPECT_EQ(result.palette[entry], pictureShown ? tt4[entry] : grey) << "entry " << entry;
  }

  // Outside the closing text every pixel is a ring's colour, 16 to 31, or black where no
  // ring passed; every colour of the ramp shows. The last ring of the last centre on the
  // screen, (250, 10) with radius 250 and colour 16 + 250 % 16 = 26, reaches the left edge at
  // row 10, and nothing is drawn after it there. Inside the text's cells only the glyphs
  // (colour 15) and their opaque ground (0).
  EXPECT_EQ(result.pixels[10 * kPictureWidth + 0], 26);
  int wrong = 0;
  int glyphPixels = 0;
  std::set<int> ringColours;
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      const std::uint8_t pixel = result.pixels[static_cast<std::size_t>(y * kPictureWidth + x)];
      const bool inText = y >= 14 * 8 && y < 15 * 8 && x >= 10 * 8 && x < 29 * 8;
      if (inText) {
        if (pixel == 15) {
          ++glyphPixels;
        } else if (pixel != 0) {
          ++wrong;
        }
      } else if (pixel >= 16 && pixel < 32) {
        ringColours.insert(pixel);
      } else if (pixel != 0) {
        ++wrong;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_GT(glyphPixels, 0);
  EXPECT_EQ(ringColours.size(), 16u);
}

INSTANTIATE_TEST_SUITE_P(Finale, ClosingColours,
                         ::testing::Values(ClosingCase{"AfterThePictures", true},
                                           ClosingCase{"WithTheDefaultColours", false}),
                         [](const ::testing::TestParamInfo<ClosingCase>& p) {
                           return std::string(p.param.name);
                         });

// Measures the circles as the difference between two runs on the machine's clock. The second run
// repeats by hand what the animation does around the circles, so a change to its text, cursor
// position or pause has to be made here too.
TEST_F(SceneTest, ClosingAnimationTakesAboutFiveSeconds) {
  // The same end without the circles, to take away the closing pause and the rest.
  const headless::RunResult animated = RunProgram(
      [] {
        SetScreenMode(kPictureMode);
        ClosingAnimation();
      },
      "", Folder());
  const headless::RunResult plain = RunProgram(
      [] {
        SetScreenMode(kPictureMode);
        ClearScreen();
        SetCursor(15, 11);
        PrintText("Thanks for playing!", true);
        Pause(7);
        EndProgram();
      },
      "", Folder());
  ASSERT_EQ(animated.stop, headless::Stop::Ended);
  ASSERT_EQ(plain.stop, headless::Stop::Ended);
  // Both runs contain the same pause of seven seconds, which cancels out and leaves the drawing
  // time, accepted from 4.8 to 5.2 seconds.
  const double circles = animated.clock - plain.clock;
  EXPECT_NEAR(circles, 5.0, 0.2);
}

}  // namespace
}  // namespace laia
