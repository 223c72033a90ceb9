// The turn-based battle of Laia and Tanky against one enemy, in its two variants.
#pragma once

namespace laia {

enum class BattleVariant { FieldBattle, TowerBattle };

// How a battle ended. After Won (the victory picture shown) and Escaped the picture screen
// is on; after Lost nothing more has happened since the blow that felled Laia or Tanky, and
// the caller goes on with the game-over scene.
enum class BattleOutcome { Won, Escaped, Lost };

// One battle from its start values to its end. Reads and changes nothing of the game state.
[[nodiscard]] BattleOutcome Battle(BattleVariant variant);

[[nodiscard]] BattleOutcome FieldBattle();  // a random encounter on the world map
[[nodiscard]] BattleOutcome TowerBattle();  // the last fight of the finale; no escape

}  // namespace laia
