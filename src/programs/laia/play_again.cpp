/*
 * Loops through asking, installing, resetting, running and uninstalling until a status is nonzero,
 * the window closes or the player declines.
 */
#include "programs/laia/play_again.h"

#include "machine/backend.h"
#include "present/help_card.h"

namespace laia::platform::sdl {

int PlayAgainWhileAsked(SdlBackend& backend, int status, const std::function<void()>& program) {
  // Ask comes last, so a nonzero status or closed window ends the loop without showing the card.
  while (status == 0 && !backend.Closed() && backend.Ask(present::EndCard())) {
    InstallBackend(&backend);
    ResetMachine();
    status = RunProgram(program);
    InstallBackend(nullptr);
  }
  return status;
}

}  // namespace laia::platform::sdl
