// The end of a game with a way back in: when the game ends by itself (won or lost), the
// window keeps its last picture, dimmed, under the card "Play again (Enter) · Quit (Esc)";
// Play again starts the program anew in the same window, from a fresh machine.
#pragma once

#include <functional>

#include "backends/sdl/sdl_backend.h"

namespace laia::platform::sdl {

// After a run that ended with `status`: while that run ended by itself with 0 (not closed,
// no fatal error) and the player chooses to play again, runs `program` again on `backend`.
// Returns the status of the last run.
int PlayAgainWhileAsked(SdlBackend& backend, int status, const std::function<void()>& program);

}  // namespace laia::platform::sdl
