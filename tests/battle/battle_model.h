// A model of the battle's rules for the scenario tests: given the lines typed at the
// command line, it tells the transcript a faithful battle leaves and the key script that
// drives it. Escapes are left out; their roll depends on the clock and has its own tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "battle/battle.h"

namespace laia::testing {

// The transcript lines a battle's rules decide: pictures, pauses, accepted lines, painted
// texts, notes and the end. Mode switches and empty items are the machine's business.
inline bool Decided(const std::string& line) {
  if (line.rfind("mode ", 0) == 0) return false;
  if (line.rfind("text ", 0) == 0) {
    // "text ROW COL TEXT": keep it when TEXT is not empty.
    const std::size_t afterRow = line.find(' ', 5);
    const std::size_t afterColumn = line.find(' ', afterRow + 1);
    return afterColumn != std::string::npos && afterColumn + 1 < line.size();
  }
  return true;
}

inline std::vector<std::string> DecidedLines(const std::vector<std::string>& transcript) {
  std::vector<std::string> kept;
  std::copy_if(transcript.begin(), transcript.end(), std::back_inserter(kept), Decided);
  return kept;
}

// The printed form of a number: sign (blank or "-"), digits, one blank.
inline std::string NumberForm(int value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  return (value < 0 ? "-" : " ") + digits + " ";
}

// Key script tokens that type `text` and end it with Enter.
inline std::string TypedLine(std::string_view text) {
  std::string keys;
  for (char c : text) {
    keys += c == ' ' ? std::string("Space") : std::string(1, c);
    keys += ' ';
  }
  return keys + "Enter ";
}

enum class Outcome { Waiting, Victory, Defeat };

class BattleModel {
 public:
  explicit BattleModel(BattleVariant variant) : tower_(variant == BattleVariant::TowerBattle) {
    laiaHp_ = tankyHp_ = tower_ ? 2700 : 2000;
    enemyHp_ = tower_ ? 3500 : 1700;
    laiaSpecials_ = tankySpecials_ = 3;
    combos_ = 2;
    drinks_ = tower_ ? 4 : 3;
    TurnCheck();
  }

  // Types one whole number (as text, e.g. "5", "", "-3") at the command line.
  void Type(std::string_view typed) {
    if (outcome_ != Outcome::Waiting) throw std::logic_error("the battle is over");
    lines_.push_back("input " + std::string(typed));
    keys_ += TypedLine(typed);
    row_ = 13;
    const int command = typed.empty() ? 0 : std::stoi(std::string(typed));
    switch (command) {
      case 1:
        Attack("laiaatck.gif", 100, &tankyHp_, 100);
        break;
      case 2:
        Attack("tankyatc.gif", 100, &laiaHp_, 100);
        break;
      case 3:
        Limited(laiaSpecials_, "laiaspec.gif", 300);
        break;
      case 4:
        Limited(tankySpecials_, "tankyspc.gif", 300);
        break;
      case 5:
        Limited(combos_, "combatck.gif", 700);
        break;
      case 6:
        if (--drinks_ > 0) {
          Message("Laia and Tanky got 700hp each.");
          laiaHp_ += 700;
          tankyHp_ += 700;
          PauseForKey();
          EndOfTurn();
        } else {
          Refused("You have no more healing drinks.");
        }
        break;
      case 7:
        if (!tower_) throw std::logic_error("escapes are not modelled");
        Refused("You can\u2229t run from this battle!");
        break;
      default:
        TurnScreen();
        break;
    }
  }

  Outcome outcome() const { return outcome_; }
  const std::vector<std::string>& lines() const { return lines_; }
  const std::string& keys() const { return keys_; }
  int laiaHp() const { return laiaHp_; }
  int tankyHp() const { return tankyHp_; }
  int enemyHp() const { return enemyHp_; }

 private:
  void Picture(std::string_view name) { lines_.push_back("picture " + std::string(name)); }
  void Text(int row, int column, std::string_view text) {
    lines_.push_back("text " + std::to_string(row) + " " + std::to_string(column) + " " +
                     std::string(text));
  }
  void Message(std::string_view text) { Text(row_++, 1, text); }
  void PauseForKey() {
    lines_.push_back("pause 0");
    keys_ += "Shift ";
  }

  void TurnCheck() {
    if (enemyHp_ <= 0) return Victory();
    if (laiaHp_ <= 0 || tankyHp_ <= 0) return Defeat();
    TurnScreen();
  }

  void TurnScreen() {
    Picture("batt1.gif");
    Text(1, 1, "Laia Hp = ");
    Text(1, 11, NumberForm(laiaHp_));
    Text(1, 11 + static_cast<int>(NumberForm(laiaHp_).size()), " ");
    Text(2, 1, "Tanky Hp = ");
    Text(2, 12, NumberForm(tankyHp_));
    Text(3, 1, "Enemy Hp =");
    Text(3, 11, NumberForm(enemyHp_));
    const char* menu[] = {"Chose command:",
                          "Laia attack,Tanky Heal = 1",
                          "Tanky attack,Laia Heal = 2",
                          "Laia special = 3",
                          "Tanky special = 4",
                          "Laia and Tanky Combo-atack = 5",
                          "Use healing drink = 6",
                          "Run = 7"};
    int row = 4;
    for (const char* line : menu) Text(row++, 1, line);
  }

  void Attack(std::string_view picture, int damage, int* healed, int heal) {
    Picture(picture);
    enemyHp_ -= damage;
    if (healed != nullptr) *healed += heal;
    EndOfTurn();
  }

  void Limited(int& counter, std::string_view picture, int damage) {
    if (--counter > 0) {
      Attack(picture, damage, nullptr, 0);
    } else {
      Refused("You have no uses left for this attack.");
    }
  }

  void Refused(std::string_view text) {
    Message(text);
    PauseForKey();
    TurnScreen();
  }

  void EndOfTurn() {
    if (enemyHp_ <= 0) return Victory();
    if (laiaHp_ <= 0 || tankyHp_ <= 0) return Defeat();
    Picture("enmatck.gif");
    laiaHp_ -= 200;
    tankyHp_ -= 200;
    TurnCheck();
  }

  void Victory() {
    Picture("winbatle.gif");
    lines_.push_back("returned");
    outcome_ = Outcome::Victory;
  }

  void Defeat() {
    Picture("gm1.gif");
    Message("You died, you could get the powerstone");
    Message("and without it the world has no chans");
    Message("against the ewil.");
    PauseForKey();
    Message("Game Over!");
    PauseForKey();
    lines_.push_back("end");
    outcome_ = Outcome::Defeat;
  }

  bool tower_;
  int laiaHp_ = 0, tankyHp_ = 0, enemyHp_ = 0;
  int laiaSpecials_ = 0, tankySpecials_ = 0, combos_ = 0, drinks_ = 0;
  int row_ = 13;  // where the next message goes: below the command line
  Outcome outcome_ = Outcome::Waiting;
  std::vector<std::string> lines_;
  std::string keys_;
};

}  // namespace laia::testing
