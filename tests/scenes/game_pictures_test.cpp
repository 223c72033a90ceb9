// The battle and the finale with the game's own pictures, as made by the picture tool: every
// picture is found and read, and the closing circles take the colours of the last one.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "backends/headless/headless.h"
#include "battle/battle.h"
#include "battle/battle_model.h"
#include "picture/show_gif.h"
#include "scenes/scenes.h"
#include "services/services.h"

namespace laia {
namespace {

using testing::BattleModel;
using testing::Outcome;

std::vector<std::string> Messages(const std::vector<std::string>& transcript) {
  std::vector<std::string> messages;
  for (const std::string& line : transcript) {
    if (line.rfind("message ", 0) == 0) messages.push_back(line);
  }
  return messages;
}

headless::RunOptions Options(const std::string& keys, double maxSeconds = 3600) {
  headless::RunOptions options;
  options.directory = LAIA_PICTURES_DIR;
  options.keys = keys;
  options.maxSeconds = maxSeconds;
  return options;
}

TEST(GamePictures, FieldBattleShowsEveryPicture) {
  // One of each attack, a drink and the enemy's answers, then the victory.
  BattleModel battle(BattleVariant::FieldBattle);
  for (const char* typed : {"6", "1", "2", "3", "4", "5", "3"}) battle.Type(typed);
  ASSERT_EQ(battle.outcome(), Outcome::Victory);
  const headless::RunResult result = headless::Run(
      [] {
        SetScreenMode(kWorldMode);
        EXPECT_EQ(FieldBattle(), BattleOutcome::Won);
      },
      Options(battle.keys()));
  EXPECT_EQ(result.stop, headless::Stop::Ended);
  EXPECT_EQ(Messages(result.transcript), std::vector<std::string>{});
  EXPECT_EQ(std::count(result.transcript.begin(), result.transcript.end(), "picture winbatle.gif"),
            1);
}

TEST(GamePictures, ClosingCirclesTakeTheColoursOfTheLastPicture) {
  // The colours that tt4.gif loads, seen on their own.
  const headless::RunResult alone = headless::Run(
      [] {
        ShowGif("tt4.gif", 0.0f);
        Pause(0);
      },
      Options(""));
  ASSERT_EQ(alone.stop, headless::Stop::Waiting);
  ASSERT_EQ(alone.mode, kPictureMode);

  std::vector<std::string> won = {"5", "3", "3", "4", "4", "6", "6", "6"};
  for (int i = 0; i < 8; ++i) {
    won.push_back("1");
    won.push_back("2");
  }
  BattleModel battle(BattleVariant::TowerBattle);
  for (const std::string& typed : won) battle.Type(typed);
  ASSERT_EQ(battle.outcome(), Outcome::Victory);
  const std::string keys = "Shift Shift Shift " + battle.keys() + "Shift Shift Shift Shift";
  auto finale = [] {
    SetScreenMode(kWorldMode);
    PlayFinale();
  };
  // A whole run tells when the closing pause ends; a second one stops three seconds before.
  const headless::RunResult whole = headless::Run(finale, Options(keys));
  ASSERT_EQ(whole.stop, headless::Stop::Ended);
  EXPECT_EQ(Messages(whole.transcript), std::vector<std::string>{});
  const double runSeconds = whole.clock - 12 * 3600.0;
  const headless::RunResult closing = headless::Run(finale, Options(keys, runSeconds - 3.0));
  ASSERT_EQ(closing.stop, headless::Stop::Timeout);
  ASSERT_EQ(closing.mode, kPictureMode);
  ASSERT_EQ(closing.transcript.back(), "pause 7");
  for (int entry = 16; entry < 32; ++entry) {
    EXPECT_EQ(closing.palette[entry], alone.palette[entry]) << "entry " << entry;
  }
}

}  // namespace
}  // namespace laia
