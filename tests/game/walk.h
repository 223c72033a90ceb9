// Key scripts for walks across the world map: the shortest way from cell to cell that
// steps on no place, obstacle or border on the way, as the keys 8, 2, 4 and 6.
#pragma once

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace laia::testing {

struct Cell {
  int row = 0;
  int column = 0;
  friend bool operator==(const Cell&, const Cell&) = default;
  friend auto operator<=>(const Cell&, const Cell&) = default;
};

// Every cell that does something when stepped on, and the harmless spike, which a walk
// keeps away from too.
inline const std::vector<Cell>& CellsToAvoid() {
  static const std::vector<Cell> cells = {
      {11, 10}, {20, 45}, {10, 25}, {10, 75}, {23, 20}, {15, 15}, {5, 75},  {5, 40},
      {15, 70}, {24, 60}, {21, 50}, {21, 40}, {15, 60}, {10, 50}, {20, 10}, {5, 5},
      {8, 18},  {18, 17}, {18, 18}, {18, 19}, {8, 17},  {8, 19},  {7, 18},  {15, 20},
  };
  return cells;
}

struct Step {
  char key;
  int rowChange;
  int columnChange;
};
inline constexpr std::array<Step, 4> kSteps{{{'8', -1, 0}, {'2', 1, 0}, {'4', 0, -1}, {'6', 0, 1}}};

inline Cell Moved(Cell from, char key) {
  for (const Step& step : kSteps) {
    if (step.key == key) return {from.row + step.rowChange, from.column + step.columnChange};
  }
  return from;
}

// The keys of a shortest walk from `from` to `to` inside rows 2..28 and columns 2..79
// that touches no cell of CellsToAvoid() except `to` itself.
inline std::string Route(Cell from, Cell to) {
  const auto blocked = [&](Cell cell) {
    if (cell == to) return false;
    if (cell.row < 2 || cell.row > 28 || cell.column < 2 || cell.column > 79) return true;
    const auto& avoid = CellsToAvoid();
    return std::find(avoid.begin(), avoid.end(), cell) != avoid.end();
  };
  std::map<Cell, std::pair<Cell, char>> cameFrom;
  std::deque<Cell> open{from};
  cameFrom[from] = {from, 0};
  while (!open.empty()) {
    const Cell cell = open.front();
    open.pop_front();
    if (cell == to) break;
    for (const Step& step : kSteps) {
      const Cell next = Moved(cell, step.key);
      if (blocked(next) || cameFrom.count(next) != 0) continue;
      cameFrom[next] = {cell, step.key};
      open.push_back(next);
    }
  }
  if (cameFrom.count(to) == 0) throw std::logic_error("no way to the cell");
  std::string keys;
  for (Cell cell = to; !(cell == from); cell = cameFrom[cell].first) {
    keys += cameFrom[cell].second;
  }
  std::reverse(keys.begin(), keys.end());
  return keys;
}

// A key script built step by step, following where the player stands.
class Walk {
 public:
  explicit Walk(Cell start = {20, 20}) : at_(start) {}

  Cell At() const { return at_; }

  // A token as it is, for pauses, battle commands and other keys.
  Walk& Press(const std::string& token, int times = 1) {
    if (Stopped()) return *this;
    for (int i = 0; i < times; ++i) tokens_.push_back(token);
    return *this;
  }

  // One key per pass of the world loop; the moves are followed. After the moves named by
  // FightAfter the battle's commands follow at once.
  Walk& Keys(const std::string& keys) {
    for (char key : keys) {
      if (Stopped()) break;
      tokens_.emplace_back(1, key);
      at_ = Moved(at_, key);
      ++moves_;
      if (std::find(battleMoves_.begin(), battleMoves_.end(), moves_) != battleMoves_.end()) {
        for (const std::string& token : battleTokens_) tokens_.push_back(token);
      }
    }
    return *this;
  }

  // The moves (counted from 1) on which a random battle starts, and the keys that fight it.
  Walk& FightAfter(std::vector<int> moves, std::vector<std::string> tokens) {
    battleMoves_ = std::move(moves);
    battleTokens_ = std::move(tokens);
    return *this;
  }

  int Moves() const { return moves_; }

  // Records nothing after that many moves (and the battle after the last of them), for a
  // walk cut short on the way.
  Walk& StopAfter(int moves) {
    stopAfter_ = moves;
    return *this;
  }

  Walk& To(Cell target) { return Keys(Route(at_, target)); }

  // Where an entry put the player (the cave and the towers two rows down, a return).
  Walk& Now(Cell cell) {
    at_ = cell;
    return *this;
  }

  std::string Script() const {
    std::string text;
    for (const std::string& token : tokens_) text += token + "\n";
    return text;
  }

  std::size_t Size() const { return tokens_.size(); }

 private:
  Cell at_;
  std::vector<std::string> tokens_;
  int moves_ = 0;
  std::vector<int> battleMoves_;
  std::vector<std::string> battleTokens_;
  int stopAfter_ = -1;

  bool Stopped() const { return stopAfter_ >= 0 && moves_ >= stopAfter_; }
};

}  // namespace laia::testing
