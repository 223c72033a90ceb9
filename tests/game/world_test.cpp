// The world screen on the headless machine: the map, the moves, the places with their
// trades, obstacles and borders, the opening, and whole games from the first pause of the
// opening to the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "battle/picture_fixture.h"
#include "game/game_state.h"
#include "game/scenarios.h"
#include "platform/core/cp437.h"
#include "platform/headless/headless.h"
#include "platform/services.h"

namespace laia {
namespace {

using platform::Cp437ToUtf8;
using testing::Cell;
using testing::PictureFolder;
using testing::Walk;

constexpr double kNoon = 12 * 3600.0;

// Start clocks found by trying: with them the walks named meet no random battle, or only
// the ones they expect. The virtual clock makes every run with the same keys the same.
constexpr double kQuietGameClock = kNoon + 43;  // the whole game, no field battle
constexpr double kOneBattleClock = kNoon + 45;  // the whole game, one field battle ...
constexpr int kOneBattleMove = 99;              // ... after this move

const std::vector<std::string>& PlacePictures() {
  static const std::vector<std::string> names = {
      "intro1.gif", "intro2.gif", "intro3.gif", "intro4.gif", "intro5.gif", "mebrok1.gif",
      "title.gif",  "talk1.gif",  "talk2.gif",  "ecave.gif",  "etower1.gif"};
  return names;
}

// A folder with a tiny picture under every name the game shows.
class GameFolder {
 public:
  GameFolder() {
    int seed = 40;
    for (const std::string& name : PlacePictures())
      folder_.Write(name, testing::FixturePalette(seed++));
    folder_.WriteAll();
  }
  std::string Path() const { return folder_.Path(); }

 private:
  PictureFolder folder_;
};

headless::RunResult Play(const Walk& walk, double clock, const std::string& directory) {
  headless::RunOptions options;
  options.directory = directory;
  options.keys = walk.Script();
  options.startClock = clock;
  options.maxSeconds = 3600;
  return headless::Run(RunGame, options);
}

std::string TextLine(int row, int column, std::string_view bytes) {
  return "text " + std::to_string(row) + " " + std::to_string(column) + " " + Cp437ToUtf8(bytes);
}

int Count(const std::vector<std::string>& transcript, std::string_view line) {
  return static_cast<int>(std::count(transcript.begin(), transcript.end(), line));
}

// The battles begun: a turn screen that follows no picture of a battle turn.
int BattlesBegun(const std::vector<std::string>& transcript) {
  static const std::set<std::string> turn = {"picture batt1.gif",    "picture laiaatck.gif",
                                             "picture tankyatc.gif", "picture laiaspec.gif",
                                             "picture tankyspc.gif", "picture combatck.gif",
                                             "picture enmatck.gif"};
  std::string previous;
  int begun = 0;
  for (const std::string& line : transcript) {
    if (line.rfind("picture ", 0) != 0) continue;
    if (line == "picture batt1.gif" && turn.count(previous) == 0) ++begun;
    previous = line;
  }
  return begun;
}

// "text ROW COL TEXT" as "text TEXT"; other lines as they are.
std::string WithoutCell(const std::string& line) {
  if (line.rfind("text ", 0) != 0) return line;
  const std::size_t afterRow = line.find(' ', 5);
  const std::size_t afterColumn = line.find(' ', afterRow + 1);
  return "text " + line.substr(afterColumn + 1);
}

// `expected` appears in `transcript` in this order, other lines between allowed; reports
// the first line not found.
::testing::AssertionResult InOrder(const std::vector<std::string>& transcript,
                                   const std::vector<std::string>& expected) {
  auto at = transcript.begin();
  for (const std::string& line : expected) {
    at = std::find(at, transcript.end(), line);
    if (at == transcript.end())
      return ::testing::AssertionFailure() << "missing in order: " << line;
    ++at;
  }
  return ::testing::AssertionSuccess();
}

std::vector<std::string> Lines(std::string_view picture, int firstRow,
                               const std::vector<std::pair<int, std::string_view>>& rowsAndLines) {
  std::vector<std::string> out = {"picture " + std::string(picture)};
  (void)firstRow;
  for (const auto& [row, line] : rowsAndLines) out.push_back(TextLine(row, 1, line));
  out.push_back("pause 0");
  return out;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& more) {
  to.insert(to.end(), more.begin(), more.end());
}

std::vector<std::string> ScenePictures(std::initializer_list<const char*> names) {
  std::vector<std::string> out;
  for (const char* name : names) {
    out.push_back(std::string("picture ") + name);
    out.push_back("pause 0");
  }
  return out;
}

// Every trade in order, each giver's closing line on the visit after, the finale, the end.
std::vector<std::string> WholeGameLines() {
  std::vector<std::string> lines = {
      "mode 12h", "pause 1",           "pause 3", "pause 3", "picture mebrok1.gif",
      "pause 3",  "picture title.gif", "pause 0"};
  Append(lines,
         ScenePictures({"intro1.gif", "intro2.gif", "intro3.gif", "intro4.gif", "intro5.gif"}));
  Append(lines,
         Lines("ecave.gif", 1,
               {{1, "You walk down in the old cave."}, {2, "And you find a mirror there."}}));
  Append(lines, Lines("talk1.gif", 1,
                      {{1, "Ohh,a mirror! Thanks,here,you can get this old lamp!"},
                       {3, "I got it for ten years ago!"}}));
  Append(lines, Lines("talk1.gif", 1, {{1, "Thanks for the mirror!"}}));
  Append(lines, Lines("talk1.gif", 1,
                      {{1, "Ohh,there is the lamp!"},
                       {2, "Can you give it to me,please?"},
                       {3, "Thanks! "},
                       {4, "Here,take this fishing rod."},
                       {5, "I don\xEFt need it anymore!"}}));
  Append(lines, Lines("talk1.gif", 1, {{1, "I have searched so long for this lamp!"}}));
  Append(lines, Lines("talk2.gif", 1,
                      {{1, "Wow, a fishrod!"},
                       {2, "The man tries the fishrod."},
                       {3, "And gets a big fish!"},
                       {4, "Here is a big fish! Please take it."}}));
  Append(lines,
         ScenePictures({"mouse1.gif", "mouse2.gif", "mouse3.gif", "mouse4.gif", "mouse5.gif"}));
  Append(lines, Lines("talk2.gif", 1, {{1, "I am going to catch many fishes with this one!"}}));
  Append(lines, Lines("talk1.gif", 1,
                      {{1, "-Is that a fish?"},
                       {3, "The man takes the fish from Laias hand."},
                       {4, "and starts to eat it."},
                       {5, "O thanks,here take this diamond."},
                       {6, "I don\xEFt need it!"}}));
  Append(lines, ScenePictures(
                    {"mouse21.gif", "mouse22.gif", "mouse23.gif", "mouse24.gif", "mouse25.gif"}));
  Append(lines, Lines("talk1.gif", 1, {{1, "That was great...but i am still a little hungry!"}}));
  Append(lines, ScenePictures({"t1.gif", "t2.gif", "t3.gif"}));
  lines.push_back("picture batt1.gif");
  lines.push_back("picture winbatle.gif");
  Append(lines, ScenePictures({"tt1.gif", "tt2.gif", "tt3.gif", "tt4.gif"}));
  lines.push_back(TextLine(15, 11, "Thanks for playing!"));
  lines.push_back("pause 7");
  lines.push_back("end");
  return lines;
}

void ExpectAllTradesDone() {
  EXPECT_EQ(gameState.mirrorFound, 1);
  EXPECT_EQ(gameState.lampReceived, 1);
  EXPECT_EQ(gameState.rodReceived, 1);
  EXPECT_EQ(gameState.fishReceived, 1);
  EXPECT_EQ(gameState.diamondReceived, 1);
  EXPECT_EQ(gameState.playerRow, 11);
  EXPECT_EQ(gameState.playerCol, 10);
}

// ---- Whole games --------------------------------------------------------------------------

TEST(WholeGame, EveryTradeInOrderToTheEnd) {
  GameFolder folder;
  const headless::RunResult result = Play(testing::FullGame(), kQuietGameClock, folder.Path());
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(result.exitStatus, 0);
  EXPECT_EQ(BattlesBegun(result.transcript), 1) << "only the tower battle";
  EXPECT_TRUE(InOrder(result.transcript, WholeGameLines()));
  // Each request line belongs to a visit before the trade, which this walk never makes.
  EXPECT_EQ(Count(result.transcript, TextLine(1, 1, "Have you got a mirror. I need one!")), 0);
  EXPECT_EQ(Count(result.transcript, "picture talk1.gif"), 6);
  EXPECT_EQ(Count(result.transcript, "picture talk2.gif"), 2);
  EXPECT_EQ(Count(result.transcript, "picture gm1.gif"), 0);
  ExpectAllTradesDone();
}

#ifdef LAIA_PICTURES_DIR
TEST(WholeGame, WithTheGamesOwnPictures) {
  const headless::RunResult result = Play(testing::FullGame(), kQuietGameClock, LAIA_PICTURES_DIR);
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(BattlesBegun(result.transcript), 1);
  EXPECT_TRUE(InOrder(result.transcript, WholeGameLines()));
  EXPECT_EQ(Count(result.transcript, "message File Not Found"), 0);
  ExpectAllTradesDone();
}
#endif

TEST(WholeGame, ARandomBattleWonOnTheWayAndTheGameGoesOn) {
  GameFolder folder;
  const Walk walk = testing::FullGame({kOneBattleMove});
  const headless::RunResult result = Play(walk, kOneBattleClock, folder.Path());
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(BattlesBegun(result.transcript), 2) << "the field battle and the tower battle";
  EXPECT_EQ(Count(result.transcript, "picture winbatle.gif"), 2);
  EXPECT_TRUE(InOrder(result.transcript, WholeGameLines()));
  ExpectAllTradesDone();

  // The same walk without the battle's commands: the field battle takes the move keys as
  // its number, so the battle really begins after that move.
  const headless::RunResult unprepared = Play(testing::FullGame(), kOneBattleClock, folder.Path());
  EXPECT_NE(unprepared.stop, headless::Stop::Ended);
}

TEST(WholeGame, ALostFieldBattleEndsInGameOver) {
  GameFolder folder;
  Walk walk = testing::FullGame({kOneBattleMove}, testing::kFieldLoss, kOneBattleMove);
  walk.StopAfter(-1).Press("Shift", 2);  // the two pauses of game over
  const headless::RunResult result = Play(walk, kOneBattleClock, folder.Path());
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_TRUE(InOrder(result.transcript,
                      {"picture batt1.gif", "picture gm1.gif", "pause 0", "pause 0", "end"}));
  EXPECT_EQ(Count(result.transcript, "picture winbatle.gif"), 0);
  EXPECT_EQ(gameState.diamondReceived, 0);
}

TEST(WholeGame, PlayableWithoutAnyPictureFile) {
  PictureFolder empty;
  const headless::RunResult result = Play(testing::FullGame(), kQuietGameClock, empty.Path());
  ASSERT_EQ(result.stop, headless::Stop::Ended);
  // The lines follow each message on the world screen, so only their texts are compared.
  std::vector<std::string> expected;
  for (const std::string& line : WholeGameLines()) {
    expected.push_back(WithoutCell(line));
    if (line.rfind("picture ", 0) == 0) expected.push_back("message File Not Found");
  }
  std::vector<std::string> seen;
  for (const std::string& line : result.transcript) seen.push_back(WithoutCell(line));
  EXPECT_TRUE(InOrder(seen, expected));
  int pictures = 0;
  for (const std::string& line : result.transcript) pictures += line.rfind("picture ", 0) == 0;
  EXPECT_EQ(Count(result.transcript, "message File Not Found"), pictures);
  // No picture switches; only the closing animation sets the picture screen itself.
  EXPECT_EQ(Count(result.transcript, "mode 13h"), 1);
  EXPECT_TRUE(InOrder(result.transcript, {"picture tt4.gif", "mode 13h", "end"}));
  ExpectAllTradesDone();
  EXPECT_TRUE(std::filesystem::is_empty(empty.Path())) << "no file created";
}

}  // namespace
}  // namespace laia
