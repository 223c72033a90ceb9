// The world screen on the headless machine: the map, the moves, the places with their
// trades, obstacles and borders, the opening, and whole games from the first pause of the
// opening to the end of the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/picture_fixture.h"
#include "game/game_state.h"
#include "game/scenarios.h"
#include "machine/cp437.h"
#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {
namespace {

using platform::Cp437ToUtf8;
using testing::Cell;
using testing::PictureFolder;
using testing::Walk;

constexpr double kNoon = 12 * 3600.0;

using testing::kQuietGameClock;

// Start clocks found by trying: with them the walks named meet no random battle, or only
// the ones they expect. The virtual clock makes every run with the same keys the same.
constexpr double kOneBattleClock = kNoon + 45;  // the whole game, one field battle ...
constexpr int kOneBattleMove = 99;              // ... after this move

// A folder with a tiny picture under every name the game shows.
class GameFolder {
 public:
  GameFolder() { folder_.WriteAll(); }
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

// A place's picture, its lines at the rows given, its pause.
std::vector<std::string> Lines(std::string_view picture,
                               const std::vector<std::pair<int, std::string_view>>& rowsAndLines) {
  std::vector<std::string> out = {"picture " + std::string(picture)};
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
  Append(lines, Lines("ecave.gif", {{1, "You walk down in the old cave."},
                                    {2, "And you find a mirror there."}}));
  Append(lines, Lines("talk1.gif", {{1, "Ohh,a mirror! Thanks,here,you can get this old lamp!"},
                                    {3, "I got it for ten years ago!"}}));
  Append(lines, Lines("talk1.gif", {{1, "Thanks for the mirror!"}}));
  Append(lines, Lines("talk1.gif", {{1, "Ohh,there is the lamp!"},
                                    {2, "Can you give it to me,please?"},
                                    {3, "Thanks! "},
                                    {4, "Here,take this fishing rod."},
                                    {5, "I don\xEFt need it anymore!"}}));
  Append(lines, Lines("talk1.gif", {{1, "I have searched so long for this lamp!"}}));
  Append(lines, Lines("talk2.gif", {{1, "Wow, a fishrod!"},
                                    {2, "The man tries the fishrod."},
                                    {3, "And gets a big fish!"},
                                    {4, "Here is a big fish! Please take it."}}));
  Append(lines,
         ScenePictures({"mouse1.gif", "mouse2.gif", "mouse3.gif", "mouse4.gif", "mouse5.gif"}));
  Append(lines, Lines("talk2.gif", {{1, "I am going to catch many fishes with this one!"}}));
  Append(lines, Lines("talk1.gif", {{1, "-Is that a fish?"},
                                    {3, "The man takes the fish from Laias hand."},
                                    {4, "and starts to eat it."},
                                    {5, "O thanks,here take this diamond."},
                                    {6, "I don\xEFt need it!"}}));
  Append(lines, ScenePictures(
                    {"mouse21.gif", "mouse22.gif", "mouse23.gif", "mouse24.gif", "mouse25.gif"}));
  Append(lines, Lines("talk1.gif", {{1, "That was great...but i am still a little hungry!"}}));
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

// Runs `walk` from the first start clock, counting from noon in whole seconds, that meets
// no random battle on it: the walks below are about the places, not about encounters.
headless::RunResult PlayQuietly(const Walk& walk, const std::string& directory) {
  for (int second = 0; second < 200; ++second) {
    headless::RunResult result = Play(walk, kNoon + second, directory);
    if (BattlesBegun(result.transcript) == 0) return result;
  }
  ADD_FAILURE() << "every start clock met a battle";
  return {};
}

Walk ShortWalk(Cell to, const std::string& keys = "", std::vector<std::string> after = {}) {
  Walk walk = testing::Opening();
  walk.To(to).Keys(keys);
  for (const std::string& token : after) walk.Press(token);
  return walk;
}

constexpr std::string_view kObstacleMessage =
    "You can't walk through stuff!                           ";
constexpr std::string_view kBorderMessage = "You can\xEFt walk more in that way or you will die!";
constexpr std::string_view kNothingHere = "There is nothing here.";

// The colours of one cell of the world screen.
std::set<int> CellColours(const headless::RunResult& result, Cell cell) {
  std::set<int> colours;
  for (int y = (cell.row - 1) * 16; y < cell.row * 16; ++y) {
    for (int x = (cell.column - 1) * 8; x < cell.column * 8; ++x) {
      colours.insert(result.pixels.at(static_cast<std::size_t>(y * result.width + x)));
    }
  }
  return colours;
}

// The text grid's row as painted (UTF-8, trailing blanks left out).
std::string Row(const headless::RunResult& result, int row) {
  return result.text.at(static_cast<std::size_t>(row - 1));
}

// ---- The map ------------------------------------------------------------------------------

// The world screen after the map was drawn `times` times over a cleared screen, with the
// player at `player`, then `after`.
headless::RunResult DrawnMap(Cell player, std::int16_t diamond, int times = 1,
                             const std::function<void()>& after = {}) {
  const auto program = [&] {
    gameState = GameState{};
    gameState.playerRow = static_cast<std::int16_t>(player.row);
    gameState.playerCol = static_cast<std::int16_t>(player.column);
    gameState.diamondReceived = diamond;
    SetScreenMode(kWorldMode);
    for (int i = 0; i < times; ++i) DrawWorld();
    if (after) after();
  };
  return headless::Run(program, headless::RunOptions{});
}

// The golden screen as runs of equal bytes, "colour count" per line.
std::string RunLengths(const std::vector<std::uint8_t>& pixels) {
  std::ostringstream out;
  for (std::size_t at = 0; at < pixels.size();) {
    std::size_t end = at;
    while (end < pixels.size() && pixels[end] == pixels[at]) ++end;
    out << int{pixels[at]} << ' ' << (end - at) << '\n';
    at = end;
  }
  return out.str();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The start screen, pinned after checking its picture (start_screen.png) against the
// drawing table by eye. LAIA_UPDATE_GOLDEN=1 writes both files anew.
TEST(GameRecord, OneNameValueLinePerFieldInRecordOrder) {
  GameState state;
  state.playerRow = 7;
  state.playerCol = -3;
  state.mirrorFound = 1;
  state.rodReceived = 1;
  state.lastMove = 2.5f;
  state.encounterRoll = 40;
  EXPECT_EQ(GameRecordText(state),
            "playerRow=7\nplayerCol=-3\nmirrorFound=1\nlampReceived=0\nrodReceived=1\n"
            "fishReceived=0\ndiamondReceived=0\nlastMove=2.5\nencounterRoll=40\n");
}

TEST(Map, TheStartScreenMatchesItsGolden) {
  const headless::RunResult once = DrawnMap({20, 20}, 0);
  ASSERT_EQ(once.mode, kWorldMode);
  const std::string golden = std::string(LAIA_GOLDEN_DIR) + "/start_screen";
  if (std::getenv("LAIA_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden + ".rle") << RunLengths(once.pixels);
    headless::WritePng(golden + ".png", once.width, once.height, once.pixels, once.palette);
  }
  EXPECT_EQ(RunLengths(once.pixels), ReadFile(golden + ".rle"));
  // Drawn over itself the map stays the same.
  EXPECT_EQ(DrawnMap({20, 20}, 0, 3).pixels, once.pixels);
}

TEST(Map, ThePlayerMarkerAndWhatCoversIt) {
  struct Case {
    const char* name;
    Cell player;
    std::int16_t diamond;
    std::set<int> colours;  // of the player's cell
  };
  const std::vector<Case> cases = {
      {"the start", {20, 20}, 0, {0, 11}},
      {"a tree's black blank", {7, 47}, 0, {0}},
      {"the club above the tower", {20, 50}, 0, {0, 11}},
      {"the tower, drawn before the marker", {21, 50}, 0, {0, 11}},
      {"the other tower", {21, 40}, 0, {0, 7}},
      {"the harmless spike", {15, 20}, 0, {0, 3}},
      {"a stone block", {18, 18}, 0, {0, 8}},
      {"the last person drawn", {23, 20}, 0, {0, 14}},
      {"the finale cell before the diamond", {11, 10}, 0, {0, 11}},
      {"the finale tower's base", {11, 10}, 1, {0, 7}},
      {"the finale tower's top", {10, 10}, 1, {0, 10}},
      {"the finale tower's left", {10, 9}, 1, {0, 10}},
      {"the finale tower's right", {10, 11}, 1, {0, 10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CellColours(DrawnMap(c.player, c.diamond), c.player), c.colours);
  }
}

TEST(Map, TheFinaleTowerStandsOnlyAfterTheDiamond) {
  const headless::RunResult before = DrawnMap({20, 20}, 0);
  const headless::RunResult after = DrawnMap({20, 20}, 1);
  const struct {
    Cell cell;
    std::set<int> colours;
  } tower[] = {{{10, 10}, {0, 10}}, {{11, 10}, {0, 7}}, {{10, 11}, {0, 10}}, {{10, 9}, {0, 10}}};
  for (const auto& part : tower) {
    EXPECT_EQ(CellColours(before, part.cell), std::set<int>{0});
    EXPECT_EQ(CellColours(after, part.cell), part.colours);
  }
  // Nothing else differs.
  const auto inTower = [&](std::size_t i) {
    const int row = static_cast<int>(i) / before.width / 16 + 1;
    const int column = static_cast<int>(i) % before.width / 8 + 1;
    return std::any_of(std::begin(tower), std::end(tower), [&](const auto& part) {
      return part.cell == Cell{row, column};
    });
  };
  std::size_t differing = 0, outside = 0;
  for (std::size_t i = 0; i < before.pixels.size(); ++i) {
    const bool differs = before.pixels[i] != after.pixels[i];
    differing += differs;
    outside += differs && !inTower(i);
  }
  EXPECT_GT(differing, 0u);
  EXPECT_EQ(outside, 0u);
  EXPECT_EQ(CellColours(after, {20, 20}), CellColours(before, {20, 20}));
}

TEST(Map, LeavesColourTenAndTheCursorAtRowTwentyFour) {
  const headless::RunResult result = DrawnMap({20, 20}, 0, 1, [] { PrintText("X", false); });
  EXPECT_EQ(result.transcript.back(), "text 24 1 X");
  EXPECT_EQ(CellColours(result, {24, 1}), (std::set<int>{0, 10}));
}

// ---- The opening --------------------------------------------------------------------------

// Without picture files the opening stays on the world screen, where its texts, the
// circles and the pictures' messages can be seen; no key is typed, so the timed pauses
// run out by themselves and the run stops at the title's pause.
TEST(Opening, CirclesGreetingAndCreditsOnTheWorldScreen) {
  PictureFolder empty;
  headless::RunOptions options;
  options.directory = empty.Path();
  options.startClock = kNoon;
  const headless::RunResult result = headless::Run(
      [] {
        ShowCredits();
        ShowIntroduction();
      },
      options);
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_TRUE(InOrder(result.transcript,
                      {"mode 12h", "pause 1", TextLine(15, 30, "Wellcome to a game..."), "pause 3",
                       TextLine(15, 35, "Made by..."), "pause 3", "picture mebrok1.gif",
                       TextLine(16, 1, "File Not Found"), "pause 3", "picture title.gif",
                       TextLine(17, 1, "File Not Found"), "pause 0"}));
  EXPECT_EQ(Count(result.transcript, "picture intro1.gif"), 0) << "stopped in the title's pause";
  ASSERT_EQ(result.mode, kWorldMode);

  std::set<int> colours(result.pixels.begin(), result.pixels.end());
  EXPECT_EQ(colours, (std::set<int>{0, 1, 2, 9})) << "circles in blue and green, texts light blue";
  // "Made by..." is painted after both animations, in whole cells.
  EXPECT_EQ(CellColours(result, {15, 35}), (std::set<int>{0, 9}));

  // Two paced animations of about four seconds, then the timed pauses of 1, 3 and 3 seconds
  // and the credits picture's 3 seconds.
  const double elapsed = result.clock - kNoon;
  EXPECT_GT(elapsed, 8.0 + 9.8);
  EXPECT_LT(elapsed, 8.0 + 10.5);
}

// The opening's world screen against the same screen drawn here straight from the
// adapter's services: the circles grow from radius 1 to 500 around the four centres, blue
// on odd radii and green on even ones, the second animation over the first and over the
// greeting, nothing cleared in between. Seen twice: stopped by the clock during the
// greeting's pause (after the first animation), and at the title's pause.
TEST(Opening, TheCirclesGrowFromTheirFourCentresInBlueAndGreen) {
  PictureFolder empty;
  const auto animation = [] {
    const Cell centres[] = {{200, 320}, {100, 210}, {300, 450}, {230, 280}};  // {y, x}
    for (int radius = 1; radius <= 500; ++radius) {
      const auto colour = static_cast<std::int16_t>(radius % 2 == 1 ? 1 : 2);
      for (const Cell& centre : centres) {
        DrawCircle(static_cast<std::int16_t>(centre.column), static_cast<std::int16_t>(centre.row),
                   static_cast<float>(radius), colour);
      }
    }
  };
  const auto greeting = [&] {
    SetScreenMode(kWorldMode);
    animation();
    SetTextColour(9);
    SetCursor(15, 30);
    PrintText("Wellcome to a game...", true);
  };
  const auto credits = [&] {
    greeting();
    animation();
    SetTextColour(9);
    SetCursor(15, 35);
    PrintText("Made by...", true);
    ShowGif("mebrok1.gif", 0.0f);
    ShowGif("title.gif", 0.0f);
  };
  const auto differing = [](const headless::RunResult& a, const headless::RunResult& b) {
    EXPECT_EQ(a.pixels.size(), b.pixels.size());
    std::size_t count = 0;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
      count += a.pixels[i] != b.pixels[i];
    return count;
  };

  headless::RunOptions options;
  options.directory = empty.Path();
  options.startClock = kNoon;
  {
    SCOPED_TRACE("the greeting's pause");
    // The first pause and animation take about five seconds, the greeting stays three.
    headless::RunOptions early = options;
    early.maxSeconds = 6.5;
    const headless::RunResult opening = headless::Run([] { ShowCredits(); }, early);
    ASSERT_EQ(opening.stop, headless::Stop::Timeout);
    ASSERT_EQ(opening.transcript.back(), "pause 3");
    EXPECT_EQ(differing(opening, headless::Run(greeting, options)), 0u);
  }
  {
    SCOPED_TRACE("the title's pause");
    const headless::RunResult opening = headless::Run([] { ShowCredits(); }, options);
    ASSERT_EQ(opening.mode, kWorldMode);
    EXPECT_EQ(differing(opening, headless::Run(credits, options)), 0u);
  }
}

TEST(Opening, TheIntroductionPicturesEachWaitForAKey) {
  GameFolder folder;
  Walk walk;
  walk.Press("Shift", testing::kOpeningPauses - 1);
  headless::RunOptions options;
  options.directory = folder.Path();
  options.keys = walk.Script();
  const headless::RunResult result = headless::Run(RunGame, options);
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(result.mode, kPictureMode);
  EXPECT_TRUE(InOrder(
      result.transcript,
      {"picture mebrok1.gif", "mode 13h", "pause 3", "picture title.gif", "pause 0",
       "picture intro1.gif", "pause 0", "picture intro2.gif", "pause 0", "picture intro3.gif",
       "pause 0", "picture intro4.gif", "pause 0", "picture intro5.gif", "pause 0"}));
  EXPECT_EQ(result.transcript.back(), "pause 0") << "the fifth picture still waits";
  EXPECT_EQ(Count(result.transcript, "mode 13h"), 1) << "the pictures follow without a switch";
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

// ---- Places, obstacles and borders --------------------------------------------------------

struct PlaceCase {
  const char* name;
  Cell cell;
  std::vector<std::string> lines;  // picture, lines, pause
  Cell after;                      // where the entry leaves the player
};

// Every conversation and visit on a first visit, before any trade: the branch of each
// giver that asks for its item.
TEST(Places, FirstVisitsShowTheirPictureAndLines) {
  const std::vector<PlaceCase> cases = {
      {"hungry man",
       {20, 45},
       Lines("talk1.gif", {{1, "-I am so hungry,do you have some food?"}}),
       {20, 45}},
      {"fisherman",
       {10, 25},
       Lines("talk2.gif", {{1, "Hello,do you got a fishrod?"},
                           {2, "Well,if you find one,please give it to me."}}),
       {10, 25}},
      {"spikes warning",
       {10, 75},
       Lines("talk2.gif", {{1, "Whatch out for spikes,you die if you hit them!"}}),
       {10, 75}},
      {"lamp owner",
       {23, 20},
       Lines("talk1.gif", {{1, "For ten years ago i left"},
                           {2, "a lamp at that tree."},
                           {3, "and someone took it."},
                           {4, "Man,i could need a lamp now!"}}),
       {23, 20}},
      {"acquaintance",
       {15, 15},
       Lines("talk1.gif", {{1, "Ohh,it is Laia,and Tanky to,what are you doing here?"}}),
       {15, 15}},
      {"unseen greeter",
       {5, 75},
       Lines("talk2.gif", {{1, "Hello laia,how are you? And how are Tanky?"}}),
       {5, 75}},
      {"man by the towers",
       {24, 60},
       Lines("talk2.gif", {{1, "That tower is empty,someone tooked"},
                           {2, "everything in it for ten years ago."}}),
       {24, 60}},
      {"Powerstone tower",
       {21, 50},
       Lines("etower1.gif", {{1, "This is the tower where the Powerstone once was."},
                             {3, "But nowdays a wizard lives here."}}),
       {23, 50}},
      {"big tower",
       {21, 40},
       Lines("etower1.gif", {{1, "The tower is big!"}, {2, "But there isn\xEFt anything inside."}}),
       {23, 40}},
      {"man near the cave",
       {15, 60},
       Lines("talk1.gif", {{1, "There is a cave here nearby."}}),
       {15, 60}},
      {"cave",
       {10, 50},
       Lines("ecave.gif",
             {{1, "You walk down in the old cave."}, {2, "And you find a mirror there."}}),
       {12, 50}},
      {"mirror seeker",
       {20, 10},
       Lines("talk1.gif", {{1, "Have you got a mirror. I need one!"},
                           {2, "Please find a mirror and you"},
                           {3, "will get rewarded!"}}),
       {20, 10}},
      {"powerball mourner",
       {5, 5},
       Lines("talk2.gif", {{1, "If the powerball just wasn\xEFt lost."},
                           {2, "Now there have commed monsters to our"},
                           {3, "peacfull world. But as last time!"},
                           {4, "I hope someone save us!"}}),
       {5, 5}},
  };
  GameFolder folder;
  for (const PlaceCase& place : cases) {
    SCOPED_TRACE(place.name);
    // The run stops in the place's pause, waiting for a key.
    const headless::RunResult result = PlayQuietly(ShortWalk(place.cell), folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    EXPECT_TRUE(InOrder(result.transcript, place.lines));
    EXPECT_EQ(result.transcript.back(), "pause 0");
    EXPECT_EQ(gameState.playerRow, place.after.row);
    EXPECT_EQ(gameState.playerCol, place.after.column);
    EXPECT_EQ(gameState.mirrorFound, (place.cell == Cell{10, 50}) ? 1 : 0);
    EXPECT_EQ(gameState.lampReceived + gameState.rodReceived + gameState.fishReceived +
                  gameState.diamondReceived,
              0);
  }
}

TEST(Places, TheCaveGivesTheMirrorOnlyOnce) {
  GameFolder folder;
  Walk walk = ShortWalk({10, 50}, "", {"Shift"});
  walk.Now({12, 50}).To({10, 50}).Press("Shift");
  const headless::RunResult result = PlayQuietly(walk, folder.Path());
  EXPECT_TRUE(
      InOrder(result.transcript,
              {"picture ecave.gif", TextLine(1, 1, "You walk down in the old cave."),
               "picture ecave.gif", TextLine(1, 1, "There isn\xEFt anything in the cave.")}));
  EXPECT_EQ(Count(result.transcript, TextLine(2, 1, "And you find a mirror there.")), 1);
  EXPECT_EQ(gameState.mirrorFound, 1);
  EXPECT_EQ(gameState.playerRow, 12);
  EXPECT_EQ(gameState.playerCol, 50);
}

// The key that ends a conversation's pause is the next pass's key: a move walks off the
// place at once, any other key shows the place again.
TEST(Places, TheKeyEndingThePauseMovesOffOrShowsThePlaceAgain) {
  struct Case {
    const char* key;
    int pictures;
    Cell after;
  };
  const std::vector<Case> cases = {
      {"8", 1, {14, 15}}, {"2", 1, {16, 15}}, {"x", 2, {15, 15}}, {"Space", 2, {15, 15}}};
  GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const headless::RunResult result = PlayQuietly(ShortWalk({15, 15}, "", {c.key}), folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    EXPECT_EQ(Count(result.transcript, "picture talk1.gif"), c.pictures);
    EXPECT_EQ(gameState.playerRow, c.after.row);
    EXPECT_EQ(gameState.playerCol, c.after.column);
  }
  // Shift ends the pause and leaves nothing to poll: the player stays, the place waits.
  const headless::RunResult shift = PlayQuietly(ShortWalk({15, 15}, "", {"Shift"}), folder.Path());
  EXPECT_EQ(Count(shift.transcript, "picture talk1.gif"), 1);
  EXPECT_EQ(gameState.playerRow, 15);
}

TEST(Places, DeadlySpikesEndTheGame) {
  GameFolder folder;
  for (Cell spike : {Cell{5, 40}, Cell{15, 70}}) {
    SCOPED_TRACE(std::to_string(spike.row) + "," + std::to_string(spike.column));
    const headless::RunResult result =
        PlayQuietly(ShortWalk(spike, "", {"Shift", "Shift"}), folder.Path());
    ASSERT_EQ(result.stop, headless::Stop::Ended);
    EXPECT_TRUE(
        InOrder(result.transcript,
                {"picture gm1.gif", TextLine(1, 1, "You died, you could get the powerstone"),
                 "pause 0", "pause 0", "end"}));
    EXPECT_EQ(gameState.playerRow, spike.row);
    EXPECT_EQ(gameState.playerCol, spike.column);
  }
}

TEST(Places, TheFinaleCellIsEmptyBeforeTheDiamond) {
  GameFolder folder;
  const headless::RunResult result = PlayQuietly(ShortWalk({11, 10}, "", {"x"}), folder.Path());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(Count(result.transcript, "picture t1.gif"), 0);
  EXPECT_EQ(gameState.playerRow, 11);
  EXPECT_EQ(gameState.playerCol, 10);
  for (Cell cell : {Cell{10, 9}, Cell{10, 10}, Cell{10, 11}}) {
    EXPECT_EQ(CellColours(result, cell), std::set<int>{0}) << "no finale tower drawn";
  }
}

// Each giver answers by the flags: with the item before its own still missing it asks.
TEST(Places, EachGiverAsksUntilItsItemHasBeenTraded) {
  struct Case {
    const char* name;
    std::vector<Cell> before;  // givers visited first, in order, each pause ended by Shift
    Cell giver;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"fisherman with the lamp", {{10, 50}, {20, 10}}, {10, 25}, "Hello,do you got a fishrod?"},
      {"lamp owner with the mirror", {{10, 50}}, {23, 20}, "For ten years ago i left"},
      {"hungry man with the rod",
       {{10, 50}, {20, 10}, {23, 20}},
       {20, 45},
       "-I am so hungry,do you have some food?"},
  };
  GameFolder folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Walk walk = testing::Opening();
    for (Cell giver : c.before) {
      walk.To(giver).Press("Shift");
      if (giver == Cell{10, 50}) walk.Now({12, 50});
    }
    walk.To(c.giver);
    const headless::RunResult result = PlayQuietly(walk, folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    EXPECT_TRUE(InOrder(result.transcript, {TextLine(1, 1, c.line), "pause 0"}));
    EXPECT_EQ(result.transcript.back(), "pause 0");
    const int flags = gameState.mirrorFound + gameState.lampReceived + gameState.rodReceived +
                      gameState.fishReceived + gameState.diamondReceived;
    EXPECT_EQ(flags, static_cast<int>(c.before.size())) << "one flag per trade, none here";
  }
}

// Runs `walk`, whose last move is `battleMove`, from the first start clock on which the
// battle begins on that very move (its first command is the first number typed) and on no
// other.
headless::RunResult PlayWithBattleOnMove(const Walk& walk, const std::string& directory) {
  for (int second = 0; second < 2000; ++second) {
    headless::RunResult result = Play(walk, kNoon + second, directory);
    const auto input =
        std::find_if(result.transcript.begin(), result.transcript.end(),
                     [](const std::string& line) { return line.rfind("input", 0) == 0; });
    if (BattlesBegun(result.transcript) == 1 && input != result.transcript.end() &&
        *input == "input 5") {
      return result;
    }
  }
  ADD_FAILURE() << "no start clock puts the battle on that move";
  return {};
}

// The roll comes before the new cell is looked at: after the battle the cell still acts.
TEST(Moves, TheCellActsAfterABattleOnTheWayIn) {
  GameFolder folder;
  {
    SCOPED_TRACE("a deadly spike");
    Walk walk = testing::Opening();
    walk.FightAfter({static_cast<int>(testing::Route(walk.At(), {15, 70}).size())},
                    testing::CommandTokens(testing::kFieldWin));
    walk.To({15, 70}).Press("Shift", 2);
    const headless::RunResult result = PlayWithBattleOnMove(walk, folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Ended);
    EXPECT_TRUE(
        InOrder(result.transcript, {"picture winbatle.gif", "mode 12h", "picture gm1.gif", "end"}));
  }
  {
    SCOPED_TRACE("a stone block");
    Walk walk = testing::Opening();
    const std::string keys = testing::Route(walk.At(), {18, 16}) + "6";
    walk.FightAfter({static_cast<int>(keys.size())}, testing::CommandTokens(testing::kFieldWin));
    walk.Keys(keys).Press("x");
    const headless::RunResult result = PlayWithBattleOnMove(walk, folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    EXPECT_TRUE(InOrder(result.transcript,
                        {"picture winbatle.gif", "mode 12h", TextLine(1, 1, kObstacleMessage)}));
    EXPECT_EQ(gameState.playerRow, 19);
    EXPECT_EQ(gameState.playerCol, 17);
  }
}

struct ReturnCase {
  const char* name;
  Cell from;
  std::string key;
  Cell after;
  float lastMove;
};

// Into an obstacle: the message at row 1, column 1, no pause, the player turned back by
// the way it came; the message stays while the next passes redraw the map.
TEST(Obstacles, TurnThePlayerBackByTheLastMove) {
  const std::vector<ReturnCase> cases = {
      {"down into the crown", {6, 18}, "2", {6, 18}, 2},
      {"up into a stone block", {19, 17}, "8", {19, 17}, 1},
      {"up beside the trunk", {9, 17}, "8", {9, 17}, 1},
      {"right into the stones", {18, 16}, "6", {19, 17}, 4},
      {"left into the stones", {18, 20}, "4", {19, 19}, 3},
      {"left beside the trunk", {8, 20}, "4", {9, 19}, 3},
  };
  GameFolder folder;
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.name);
    const headless::RunResult result =
        PlayQuietly(ShortWalk(c.from, c.key, {"x", "Enter"}), folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    const auto message = std::find(result.transcript.begin(), result.transcript.end(),
                                   TextLine(1, 1, kObstacleMessage));
    ASSERT_NE(message, result.transcript.end());
    EXPECT_EQ(std::count(message + 1, result.transcript.end(), TextLine(1, 1, kObstacleMessage)),
              0);
    EXPECT_TRUE(std::none_of(message, result.transcript.end(), [](const std::string& line) {
      return line.rfind("pause", 0) == 0;
    })) << "no pause";
    EXPECT_EQ(Row(result, 1), Cp437ToUtf8("You can't walk through stuff!"));
    EXPECT_EQ(gameState.playerRow, c.after.row);
    EXPECT_EQ(gameState.playerCol, c.after.column);
    EXPECT_EQ(gameState.lastMove, c.lastMove);
  }
}

TEST(Obstacles, RightIntoTheCrownLandsOnTheEmptyTree) {
  GameFolder folder;
  const headless::RunResult result = PlayQuietly(ShortWalk({7, 17}, "6", {"x"}), folder.Path());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  // The map was drawn after the return, so the tree's line goes to row 24.
  EXPECT_TRUE(InOrder(result.transcript, {TextLine(1, 1, kObstacleMessage),
                                          TextLine(24, 1, kNothingHere), "pause 0"}));
  EXPECT_EQ(gameState.playerRow, 8);
  EXPECT_EQ(gameState.playerCol, 18);
}

TEST(Places, TheEmptyTreeSpeaksWhereTheCursorIs) {
  GameFolder folder;
  // Reached by a move: at row 1 after the clearing; the next pass, after the map, at row 24.
  const headless::RunResult result =
      PlayQuietly(ShortWalk({9, 18}, "8", {"Shift", "x"}), folder.Path());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_TRUE(InOrder(result.transcript, {TextLine(1, 1, kNothingHere), "pause 0",
                                          TextLine(24, 1, kNothingHere), "pause 0"}));
  EXPECT_EQ(Row(result, 1), kNothingHere);
  EXPECT_EQ(Row(result, 24).substr(0, kNothingHere.size()), kNothingHere);
}

// At a border: the message at the cursor the move left at row 1, three cells back, a pause;
// the message stays across the next passes.
TEST(Borders, TurnThePlayerThreeCellsBack) {
  const std::vector<ReturnCase> cases = {
      {"top", {2, 30}, "8", {4, 30}, 1},
      {"bottom", {28, 30}, "2", {26, 30}, 2},
      {"right", {20, 79}, "6", {20, 77}, 4},
      {"left", {20, 2}, "4", {20, 4}, 3},
  };
  GameFolder folder;
  for (const ReturnCase& c : cases) {
    SCOPED_TRACE(c.name);
    const headless::RunResult result =
        PlayQuietly(ShortWalk(c.from, c.key, {"Shift", "x"}), folder.Path());
    EXPECT_EQ(result.stop, headless::Stop::Waiting);
    EXPECT_TRUE(InOrder(result.transcript, {TextLine(1, 1, kBorderMessage), "pause 0"}));
    EXPECT_EQ(Row(result, 1), Cp437ToUtf8(kBorderMessage));
    EXPECT_EQ(gameState.playerRow, c.after.row);
    EXPECT_EQ(gameState.playerCol, c.after.column);
    EXPECT_EQ(gameState.lastMove, c.lastMove);
  }
}

// ---- Moves and keys -----------------------------------------------------------------------

TEST(Moves, OnlyTheFourDigitsMove) {
  GameFolder folder;
  Walk walk = testing::Opening();
  for (const char* key : {"a", "Enter", "Space", "Up", "Left", "5", "0", "Escape"}) walk.Press(key);
  const headless::RunResult result = PlayQuietly(walk, folder.Path());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(gameState.playerRow, 20);
  EXPECT_EQ(gameState.playerCol, 20);
  EXPECT_EQ(gameState.lastMove, 0.0f);
  EXPECT_EQ(gameState.encounterRoll, 0) << "no roll without a move";
}

// One move from the start at many start clocks: the field battle begins exactly when the
// roll is the key's encounter value, 5 after "8" and 1 after the others.
TEST(Moves, EachMoveRollsAndMeetsABattleOnItsValue) {
  const struct {
    const char* key;
    Cell after;
    float lastMove;
    int battleRoll;
  } cases[] = {
      {"8", {19, 20}, 1, 5}, {"2", {21, 20}, 2, 1}, {"4", {20, 19}, 3, 1}, {"6", {20, 21}, 4, 1}};
  GameFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Walk walk = testing::Opening();
    walk.Press(c.key);
    std::set<int> rolls;
    int battles = 0;
    for (int second = 0; second < 300 && (battles == 0 || rolls.size() < 20); ++second) {
      const headless::RunResult result = Play(walk, kNoon + second, folder.Path());
      ASSERT_GE(gameState.encounterRoll, 1);
      ASSERT_LE(gameState.encounterRoll, 40);
      rolls.insert(gameState.encounterRoll);
      const bool battle = BattlesBegun(result.transcript) == 1;
      EXPECT_EQ(battle, gameState.encounterRoll == c.battleRoll)
          << "roll " << gameState.encounterRoll;
      battles += battle;
      EXPECT_EQ(gameState.playerRow, c.after.row);
      EXPECT_EQ(gameState.playerCol, c.after.column);
      EXPECT_EQ(gameState.lastMove, c.lastMove);
    }
    EXPECT_GT(battles, 0) << "some start clock gives the battle roll";
    EXPECT_GE(rolls.size(), 20u) << "the rolls vary with the timer";
  }
}

// The roll is (random number x 40) in single precision: the product can round up to the
// next whole number where the wider product stays below it. The run looks for a timer tick
// and a state of the sequence's low byte (which only the draws change, through all 256
// values in turn) where the two differ, brings the sequence back to that state and moves.
TEST(Moves, TheRollIsTakenInSinglePrecision) {
  struct {
    bool found = false;
    int single = 0;
    int wide = 0;
    int roll = 0;
  } seen;
  const auto program = [&] {
    SetScreenMode(kWorldMode);
    gameState = GameState{};
    gameState.playerRow = 20;
    gameState.playerCol = 20;
    int draws = 0;
    int lowByteState = 0;
    for (int tick = 0; tick < 20000 && !seen.found; ++tick) {
      for (int i = 0; i < 256 && !seen.found; ++i) {
        lowByteState = draws % 256;
        Reseed(ReadTimer());
        const float random = NextRandom();
        ++draws;
        seen.single = static_cast<int>(random * 40.0f) + 1;
        seen.wide = static_cast<int>(static_cast<double>(random) * 40.0) + 1;
        seen.found = seen.single != seen.wide;
      }
      if (!seen.found) PaceStep(1 / 18.2);
    }
    if (!seen.found) return;
    while (draws % 256 != lowByteState) {
      NextRandom();
      ++draws;
    }
    MoveStep("6");
    seen.roll = gameState.encounterRoll;
  };
  headless::RunOptions options;
  options.startClock = kNoon;
  headless::Run(program, options);
  ASSERT_TRUE(seen.found) << "no tick where the two products differ";
  EXPECT_EQ(seen.roll, seen.single) << "the wider product gives " << seen.wide;
}

TEST(Moves, KeysTypedDuringTheOpeningMoveThePlayerLater) {
  GameFolder folder;
  Walk walk;
  // The first timed pause and the title's pause are ended by move keys, which wait.
  walk.Press("6").Press("Shift", 3).Press("2").Press("Shift", testing::kOpeningPauses - 5);
  const headless::RunResult result = PlayQuietly(walk, folder.Path());
  EXPECT_EQ(result.stop, headless::Stop::Waiting);
  EXPECT_EQ(gameState.playerRow, 21);
  EXPECT_EQ(gameState.playerCol, 21);
  EXPECT_EQ(gameState.lastMove, 2.0f) << "polled in the order typed";
}

}  // namespace
}  // namespace laia
