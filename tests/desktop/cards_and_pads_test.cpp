// The presentation pieces the window and the page share: the help card and its layout, the
// arrows walking, and the game pad's buttons and walking.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../case_names.h"
#include "present/arrow_keys.h"
#include "present/game_pad.h"
#include "present/help_card.h"
#include "present/pc_keyboard.h"

namespace laia::present {
namespace {

// Checks the pieces that need no window: the cards as text and as drawn pixels, where a card lands
// on the picture, the arrows as walking digits, and the pad. The card tests read a Card line by
// line, or pass it to DrawCard and look at the pixels. The placement and stick tests run table
// rows through one call each. The PadWalker tests keep one walker through a whole sequence, and
// since Button, Stick and Repeat are handed the time, nothing waits and the order of the calls
// matters.
std::string AllText(const Card& card) {
  std::string all;
  for (const CardLine& line : card.lines) all += line.text + "\n";
  return all;
}

TEST(HelpCard, EveryLineFitsTheCardAndTheCardFitsTheWorldScreen) {
  for (const Card& card : {HelpCard(true), HelpCard(false), EndCard(),
                           MissingPicturesCard("/home/player/games/laia")}) {
    for (const CardLine& line : card.lines) {
      EXPECT_LE(line.text.size(), static_cast<std::size_t>(kCardLongestLine)) << line.text;
    }
    const CardImage image = DrawCard(card);
    // The limits are 576 by 432 pixels, a twentieth of the screen left free on each side.
    // PlaceCard's rows below keep the same share free, so a card within these limits is shown
    // there at scale 1.
    EXPECT_LE(image.width, 640 - 2 * 32) << AllText(card);
    EXPECT_LE(image.height, 480 - 2 * 24) << AllText(card);
  }
}

TEST(HelpCard, SaysWhoThePlayerIsAndNamesTheArrowsOnlyWhenTheyWalk) {
  const std::string with = AllText(HelpCard(true)), without = AllText(HelpCard(false));
  // The player's own glyph, the sun of the world map.
  EXPECT_NE(with.find("You are \x0F"), std::string::npos) << with;
  EXPECT_NE(with.find("arrow"), std::string::npos) << with;
  EXPECT_EQ(without.find("arrow"), std::string::npos) << without;
  // Index 2 ties this check to the third line of the card; a line added above it moves the sun and
  // the index has to follow.
  EXPECT_NE(CardLineUtf8(HelpCard(true).lines[2]).find("\u263C"), std::string::npos)
      << "the sun as UTF-8 for the page";
}

// The card names each pad button with the key it gives, as the pad's table has it.
TEST(HelpCard, NamesThePadButtonsAsTheTableMapsThem) {
  const std::string text = AllText(HelpCard(true));
  for (const PadBinding& b : PadBindings()) {
    // Walk and Help bindings are passed over. Start, whose action is Help, gets its own check
    // after the loop.
    if (b.action != PadAction::Key) continue;
    const std::string label = b.label;
    const std::string key = b.key;
    const bool named = text.find(label + " " + key) != std::string::npos ||
                       text.find(label + ": " + key) != std::string::npos;
    EXPECT_TRUE(named) << label << " gives " << key << ", the card says:\n" << text;
  }
  EXPECT_NE(text.find("Start: this card"), std::string::npos) << text;
}

TEST(DrawCard, PaintsTheFontOnThePanelWithTheSunInThePlayersColour) {
  Card card;
  // The literal is split because a hex escape takes in as many hex digits as follow: written
  // together, \x0FA would be one escape and not the sun and an A.
  card.lines.push_back(
      {"\x0F"
       "A",
       CardTone::Title});
  const CardImage image = DrawCard(card);
  // Two characters on one line, plus the margin on both sides. The pixel lookups below index by
  // these sizes, so a wrong size has to stop the test.
  ASSERT_EQ(image.width, (2 + 2 * kCardMarginColumns) * kCardCellWidth);
  ASSERT_EQ(image.height, (1 + 2 * kCardMarginRows) * kCardCellHeight);
  auto at = [&](int x, int y) { return image.argb[static_cast<std::size_t>(y) * image.width + x]; };
  EXPECT_EQ(at(0, 0), 0xFF000000u | kCardPanel);
  EXPECT_EQ(at(3, 3), 0xFF000000u | kCardFrame);
  std::set<std::uint32_t> sun, letter;
  const int top = kCardMarginRows * kCardCellHeight, left = kCardMarginColumns * kCardCellWidth;
  for (int y = top; y < top + kCardCellHeight; ++y) {
    for (int x = 0; x < kCardCellWidth; ++x) {
      sun.insert(at(left + x, y));
      letter.insert(at(left + kCardCellWidth + x, y));
    }
  }
  // The line has the Title tone, yet the sun's cell must show the player's colour and the letter's
  // cell the tone's. Comparing whole sets also demands that each glyph leaves some panel visible
  // and that no blended colours appear.
  EXPECT_EQ(sun, (std::set<std::uint32_t>{0xFF000000u | kCardPanel, 0xFF000000u | kPlayerColour}));
  EXPECT_EQ(letter, (std::set<std::uint32_t>{0xFF000000u | kCardPanel,
                                             0xFF000000u | ToneColour(CardTone::Title)}));
}

struct PlaceCase {
  const char* what;
  Rect picture;
  int w, h;
  Rect expected;
};

class PlaceCardTable : public testing::TestWithParam<PlaceCase> {};

TEST_P(PlaceCardTable, CentresTheCardAtAWholeScaleOrShrinksIt) {
  const PlaceCase& c = GetParam();
  const Rect got = PlaceCard(c.picture, c.w, c.h);
  EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.w << "x" << got.h;
}

// The full HD row in full: 1296 / 544 and 972 / 368 both allow scale 2, giving 1088 by 736; x is
// 240 + (1440 - 1088) / 2 = 416 and y is (1080 - 736) / 2 = 172. In the smallest window not even
// scale 1 fits, so the width becomes 320, the height 368 * 320 / 544 = 216 rounded down, and y
// (240 - 216) / 2 = 12.
INSTANTIATE_TEST_SUITE_P(
    Pictures, PlaceCardTable,
    testing::Values(
        PlaceCase{"world screen at 1x", {0, 0, 640, 480}, 544, 368, {48, 56, 544, 368}},
        // Room: 1440 - 2 * 72 = 1296, twice 544 fits; 1080 - 2 * 54 = 972, twice 368 too.
        PlaceCase{"full HD full screen", {240, 0, 1440, 1080}, 544, 368, {416, 172, 1088, 736}},
        // Room 1296 wide: 2 * 600 fits, 3 * 600 not.
        PlaceCase{"a wide card", {240, 0, 1440, 1080}, 600, 100, {360, 440, 1200, 200}},
        // Brought down to the whole picture: 320 / 544 is less than 240 / 368.
        PlaceCase{"the smallest window", {0, 0, 320, 240}, 544, 368, {0, 12, 320, 216}},
        PlaceCase{"no picture", {0, 0, 0, 0}, 544, 368, {0, 0, 0, 0}}),
    case_names::ByWhat());

TEST(MissingPicturesCard, BreaksALongFolderAtItsSlashesAndShowsItsLetters) {
  const std::string folder =
      "/home/player/a-rather-long-folder-name/with/several/levels/of/folders/in/it/"
      "\xC3\xA9t\xC3\xA9";
  const Card card = MissingPicturesCard(folder);
  std::string shown;
  // The folder's pieces are told from other Heading lines by having no leading space. Joined again
  // they must give the folder unchanged, so a break may neither drop nor add a character. Heading
  // lines need some text, as front() has no meaning on an empty string.
  for (const CardLine& line : card.lines) {
    if (line.tone == CardTone::Heading && line.text.front() != ' ') shown += line.text;
  }
  // é is 82h in code page 437; every piece ends at a slash but the last.
  EXPECT_EQ(shown,
            "/home/player/a-rather-long-folder-name/with/several/levels/of/folders/in/it/"
            "\x82t\x82");
  EXPECT_NE(AllText(card).find("--dir"), std::string::npos);
  // FFh never occurs in UTF-8 and C3h lacks the byte that should follow it; each of them becomes
  // one question mark.
  const Card broken = MissingPicturesCard("/x/\xFF\xC3");
  EXPECT_NE(AllText(broken).find("/x/??"), std::string::npos) << AllText(broken);
}

TEST(ArrowAsWalk, TurnsExactlyTheFourArrowsIntoTheMoveDigits) {
  std::vector<std::pair<std::string, char>> walks;
  for (const PcKey& key : PcKeys()) {
    if (const std::optional<KeyEvent> walk = ArrowAsWalk(key)) {
      walks.emplace_back(key.code, static_cast<char>(walk->character));
    }
  }
  const std::vector<std::pair<std::string, char>> expected = {
      {"ArrowUp", '8'}, {"ArrowDown", '2'}, {"ArrowLeft", '4'}, {"ArrowRight", '6'}};
  // Both lists are sorted so that the order of PcKeys() does not matter, while a key walking twice
  // would still show as an extra pair.
  std::sort(walks.begin(), walks.end());
  auto sorted = expected;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(walks, sorted);
}

TEST(PadBindings, AreInTheStandardLayoutsOrderAndGiveTheBattlesKeys) {
  std::multiset<std::string> keys;
  for (std::size_t i = 0; i < PadBindings().size(); ++i) {
    const PadBinding& b = PadBindings()[i];
    // A binding's place in the list must equal its button's enum value, so the two orders can
    // change only together.
    EXPECT_EQ(static_cast<std::size_t>(b.button), i) << b.label;
    if (b.action == PadAction::Key || b.action == PadAction::Walk) {
      EXPECT_TRUE(PadKey(b).has_value()) << b.label << " names no key: " << b.key;
      keys.insert(b.key);
    }
  }
  // 2, 4 and 6 are each expected twice, which a plain set could not tell from once.
  EXPECT_EQ(keys, (std::multiset<std::string>{"1", "2", "3", "4", "5", "6", "7", "8", "2", "4", "6",
                                              "Enter", "Backspace"}));
  EXPECT_EQ(PadKey(PadBindingFor(PadButton::South))->character, 0x0D) << "A is Enter";
  EXPECT_EQ(PadBindingFor(PadButton::Start).action, PadAction::Help);
}

// Positive x is right and positive y is down; no value in `way` means the stick points nowhere.
struct StickCase {
  const char* what;
  double x, y;
  std::optional<PadButton> way;
};

class StickTable : public testing::TestWithParam<StickCase> {};

// The dead zone is measured on each axis and not by distance: 0.45, -0.45 is further from the
// centre than -0.2, 0.5, but only the second gives a way. Outside it the larger axis wins, so 0.3,
// -0.9 is Up. A NaN on one axis gives no way even with the other fully pushed.
TEST_P(StickTable, PointsTheWayPushedFurthestOutsideTheDeadZone) {
  const StickCase& c = GetParam();
  EXPECT_EQ(StickDirection(c.x, c.y), c.way);
}

INSTANTIATE_TEST_SUITE_P(Positions, StickTable,
                         testing::Values(StickCase{"centre", 0, 0, std::nullopt},
                                         StickCase{"inside the dead zone", 0.45, -0.45,
                                                   std::nullopt},
                                         StickCase{"right", 0.6, 0.1, PadButton::Right},
                                         StickCase{"left", -1, 0.2, PadButton::Left},
                                         StickCase{"up", 0.3, -0.9, PadButton::Up},
                                         StickCase{"down", -0.2, 0.5, PadButton::Down},
                                         StickCase{"not a number", std::nan(""), 1, std::nullopt}),
                         case_names::ByWhat());

std::string Walked(const std::optional<KeyEvent>& key) {
  return key ? std::string(1, static_cast<char>(key->character)) : "-";
}

TEST(PadWalker, StepsAtOnceThenRepeatsTheWayTakenLast) {
  PadWalker walker;
  EXPECT_EQ(Walked(walker.Button(PadButton::Up, true, 10.0)), "8");
  // Being told again must not restart the delay either: the repeat below still falls due counted
  // from 10.0.
  EXPECT_EQ(Walked(walker.Button(PadButton::Up, true, 10.1)), "-") << "told twice";
  EXPECT_EQ(Walked(walker.Repeat(10.0 + kWalkRepeatDelay - 0.01)), "-");
  EXPECT_EQ(Walked(walker.Repeat(10.0 + kWalkRepeatDelay)), "8");
  // The step just given moved the due time on by one period, so asking again at the same moment
  // gives nothing.
  EXPECT_EQ(Walked(walker.Repeat(10.0 + kWalkRepeatDelay)), "-");
  EXPECT_EQ(Walked(walker.Repeat(10.0 + kWalkRepeatDelay + kWalkRepeatPeriod)), "8");
  // Right while Up is held: Right walks at once and repeats.
  EXPECT_EQ(Walked(walker.Button(PadButton::Right, true, 11.0)), "6");
  // The doubles are compared exactly, which holds as long as the walker adds the delay to the time
  // in the same way.
  EXPECT_EQ(walker.NextRepeat(), std::optional<double>(11.0 + kWalkRepeatDelay));
  EXPECT_EQ(Walked(walker.Repeat(11.0 + kWalkRepeatDelay)), "6");
  // Letting go of Right gives Up back, after the first delay and without a step of its own.
  EXPECT_EQ(Walked(walker.Button(PadButton::Right, false, 12.0)), "-");
  EXPECT_EQ(Walked(walker.Repeat(12.0 + kWalkRepeatDelay - 0.01)), "-");
  EXPECT_EQ(Walked(walker.Repeat(12.0 + kWalkRepeatDelay)), "8");
  // A long stall gives one step, not a burst of the missed ones.
  EXPECT_EQ(Walked(walker.Repeat(30.0)), "8");
  EXPECT_EQ(Walked(walker.Repeat(30.0)), "-");
  EXPECT_EQ(Walked(walker.Button(PadButton::Up, false, 31.0)), "-");
  EXPECT_EQ(walker.NextRepeat(), std::nullopt);
  EXPECT_EQ(Walked(walker.Repeat(40.0)), "-");
  EXPECT_EQ(Walked(walker.Button(PadButton::South, true, 41.0)), "-") << "not a way";
}

TEST(PadWalker, TheStickWalksOnceForEachNewWay) {
  PadWalker walker;
  EXPECT_EQ(Walked(walker.Stick(0.3, 0.2, 1.0)), "-");
  EXPECT_EQ(Walked(walker.Stick(0.9, 0.1, 1.1)), "6");
  EXPECT_EQ(Walked(walker.Stick(0.95, 0.2, 1.2)), "-") << "still right";
  // Swinging straight from right to up, without passing the centre, counts as a new way and starts
  // the delay afresh from 1.3.
  EXPECT_EQ(Walked(walker.Stick(0.1, -0.8, 1.3)), "8") << "swung up";
  EXPECT_EQ(Walked(walker.Repeat(1.3 + kWalkRepeatDelay)), "8");
  EXPECT_EQ(Walked(walker.Stick(0, 0, 2.0)), "-");
  EXPECT_EQ(walker.NextRepeat(), std::nullopt);
  // The stick and the d-pad together: letting go of the stick leaves the d-pad's way.
  EXPECT_EQ(Walked(walker.Button(PadButton::Left, true, 3.0)), "4");
  EXPECT_EQ(Walked(walker.Stick(0, 1, 3.1)), "2");
  EXPECT_EQ(Walked(walker.Stick(0, 0, 3.2)), "-");
  EXPECT_EQ(Walked(walker.Repeat(3.2 + kWalkRepeatDelay)), "4");
  // Left is still held down here, yet Release leaves nothing to repeat.
  walker.Release();
  EXPECT_EQ(walker.NextRepeat(), std::nullopt);
}

}  // namespace
}  // namespace laia::present
