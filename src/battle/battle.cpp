// The turn-based battle: one routine for the field encounter and the tower fight, which
// differ only in their row of the variant table.
#include "battle/battle.h"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "battle/battle_values.h"
#include "picture/show_gif.h"
#include "services/services.h"

namespace laia {

namespace {

struct VariantRow {
  std::int16_t laiaHp;
  std::int16_t tankyHp;
  std::int16_t enemyHp;
  std::int16_t laiaSpecialsLeft;
  std::int16_t tankySpecialsLeft;
  std::int16_t combosLeft;
  std::int16_t drinksLeft;
  bool escapeAllowed;  // command 7: a roll in the field, refused in the tower
};

constexpr VariantRow kFieldRow{2000, 2000, 1700, 3, 3, 2, 3, true};
constexpr VariantRow kTowerRow{2700, 2700, 3500, 3, 3, 2, 4, false};

constexpr std::string_view kNoUsesLeft = "You have no uses left for this attack.";

// The values of one battle; a new call starts again from the variant table.
struct BattleValues {
  std::int16_t laiaHp = 0;
  std::int16_t tankyHp = 0;
  std::int16_t enemyHp = 0;
  std::int16_t laiaSpecialsLeft = 0;
  std::int16_t tankySpecialsLeft = 0;
  std::int16_t combosLeft = 0;
  std::int16_t drinksLeft = 0;
  std::int16_t command = 0;
  std::int16_t escapeRoll = 0;
};

// Where a command leads: the end of turn (the enemy's answer), straight back to the turn
// screen (refusals, no command, a blocked escape), or out of the battle (escape).
enum class Next { EndOfTurn, TurnScreen, Escaped };

void ShowPicture(std::string_view name) {
  ShowGif(name, 0.0f);
}

void Message(std::string_view text) {
  PrintText(text, true);
}

void ShowTurnScreen(const BattleValues& v) {
  ShowPicture("batt1.gif");
  SetCursor(1, 1);
  PrintText("Laia Hp = ", false);
  PrintNumber(v.laiaHp);
  PrintText(" ", true);
  SetCursor(2, 1);
  PrintText("Tanky Hp = ", false);
  PrintNumber(v.tankyHp);
  PrintText("", true);
  SetCursor(3, 1);
  PrintText("Enemy Hp =", false);
  PrintNumber(v.enemyHp);
  PrintText("", true);
  constexpr std::string_view kMenu[] = {
      "Chose command:",
      "Laia attack,Tanky Heal = 1",
      "Tanky attack,Laia Heal = 2",
      "Laia special = 3",
      "Tanky special = 4",
      "Laia and Tanky Combo-atack = 5",
      "Use healing drink = 6",
      "Run = 7",
  };
  std::int16_t row = 4;
  for (std::string_view line : kMenu) {
    SetCursor(row, 1);
    PrintText(line, true);
    ++row;
  }
}

void EnemyAttack(BattleValues& v) {
  ShowPicture("enmatck.gif");
  v.laiaHp = AddBattleValue(v.laiaHp, -200);
  v.tankyHp = AddBattleValue(v.tankyHp, -200);
}

// A limited command: the counter goes down first, even when the choice is then refused.
bool UseCounter(std::int16_t& counter) {
  counter = AddBattleValue(counter, -1);
  return counter > 0;
}

Next Refuse(std::string_view text) {
  Message(text);
  Pause(0);
  return Next::TurnScreen;
}

Next EscapeAttempt(BattleValues& v) {
  Reseed(static_cast<double>(ReadTimer()));
  const float r = NextRandom();
  v.escapeRoll = static_cast<std::int16_t>(std::floor(4.0f * r) + 1.0f);
  if (v.escapeRoll == 2 || v.escapeRoll == 3) {
    Message("You ran away!");
    Pause(5);
    return Next::Escaped;
  }
  Message("The enemy is blocking the path.");
  Pause(5);
  // The enemy strikes, but nobody checks who still stands before the next turn screen.
  EnemyAttack(v);
  return Next::TurnScreen;
}

Next CarryOut(BattleValues& v, const VariantRow& row) {
  switch (v.command) {
    case 1:
      ShowPicture("laiaatck.gif");
      v.enemyHp = AddBattleValue(v.enemyHp, -100);
      v.tankyHp = AddBattleValue(v.tankyHp, 100);
      return Next::EndOfTurn;
    case 2:
      ShowPicture("tankyatc.gif");
      v.enemyHp = AddBattleValue(v.enemyHp, -100);
      v.laiaHp = AddBattleValue(v.laiaHp, 100);
      return Next::EndOfTurn;
    case 3:
      if (!UseCounter(v.laiaSpecialsLeft)) return Refuse(kNoUsesLeft);
      ShowPicture("laiaspec.gif");
      v.enemyHp = AddBattleValue(v.enemyHp, -300);
      return Next::EndOfTurn;
    case 4:
      if (!UseCounter(v.tankySpecialsLeft)) return Refuse(kNoUsesLeft);
      ShowPicture("tankyspc.gif");
      v.enemyHp = AddBattleValue(v.enemyHp, -300);
      return Next::EndOfTurn;
    case 5:
      if (!UseCounter(v.combosLeft)) return Refuse(kNoUsesLeft);
      ShowPicture("combatck.gif");
      v.enemyHp = AddBattleValue(v.enemyHp, -700);
      return Next::EndOfTurn;
    case 6:
      if (!UseCounter(v.drinksLeft)) return Refuse("You have no more healing drinks.");
      Message("Laia and Tanky got 700hp each.");
      v.laiaHp = AddBattleValue(v.laiaHp, 700);
      v.tankyHp = AddBattleValue(v.tankyHp, 700);
      Pause(0);
      return Next::EndOfTurn;
    case 7:
      if (!row.escapeAllowed) return Refuse("You can\xEFt run from this battle!");
      return EscapeAttempt(v);
    default:
      return Next::TurnScreen;
  }
}

bool Defeated(const BattleValues& v) {
  return v.laiaHp <= 0 || v.tankyHp <= 0;
}

}  // namespace

std::int16_t AddBattleValue(std::int16_t value, int change) {
  const int sum = value + change;
  // The values are 16-bit integers: a result that does not fit ends the program with
  // "Overflow", never a silent wrap into the other sign.
  if (sum < INT16_MIN || sum > INT16_MAX) FatalError("Overflow", "Battle");
  return static_cast<std::int16_t>(sum);
}

BattleOutcome Battle(BattleVariant variant) {
  const VariantRow& row = variant == BattleVariant::TowerBattle ? kTowerRow : kFieldRow;
  BattleValues v;
  v.laiaHp = row.laiaHp;
  v.tankyHp = row.tankyHp;
  v.enemyHp = row.enemyHp;
  v.laiaSpecialsLeft = row.laiaSpecialsLeft;
  v.tankySpecialsLeft = row.tankySpecialsLeft;
  v.combosLeft = row.combosLeft;
  v.drinksLeft = row.drinksLeft;

  for (;;) {
    // The turn check.
    if (v.enemyHp <= 0) break;
    if (Defeated(v)) return BattleOutcome::Lost;

    Next next = Next::TurnScreen;
    while (next == Next::TurnScreen) {
      ShowTurnScreen(v);
      SetCursor(12, 1);
      v.command = InputNumber();
      next = CarryOut(v, row);
    }
    if (next == Next::Escaped) return BattleOutcome::Escaped;

    // The end of turn: the enemy answers only while everybody still stands.
    if (v.enemyHp <= 0) break;
    if (Defeated(v)) return BattleOutcome::Lost;
    EnemyAttack(v);
  }
  ShowPicture("winbatle.gif");
  return BattleOutcome::Won;
}

BattleOutcome FieldBattle() {
  return Battle(BattleVariant::FieldBattle);
}

BattleOutcome TowerBattle() {
  return Battle(BattleVariant::TowerBattle);
}

}  // namespace laia
