// The last entries of the place check: the obstacles, then the four borders of the board.
#pragma once

namespace laia {

// When the player stands on an obstacle: the message at row 1, column 1 and the step back
// by lastMove, with no pause. Returns whether it acted.
bool ObstacleEntry();

// When the player stands on a border row or column: the message at the cursor, three cells
// back, and a pause. Returns whether it acted.
bool BorderEntry();

}  // namespace laia
