// The turn-based battle of Laia and Tanky against one enemy, in its two variants.
#pragma once

namespace laia {

enum class BattleVariant { FieldBattle, TowerBattle };

// Returns after victory or escape with the picture screen on; defeat runs GameOver and
// never returns. Reads and changes nothing of the game state.
void Battle(BattleVariant variant);

void FieldBattle();  // a random encounter on the world map
void TowerBattle();  // the last fight of the finale; no escape

}  // namespace laia
