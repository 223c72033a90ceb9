// The game in a desktop window.
#include <cstdio>
#include <exception>

#include "game/game_state.h"
#include "platform/core/backend.h"
#include "platform/sdl/sdl_backend.h"

// A standard exception is reported on standard error and ends the program with status 1; otherwise
// the exit status is the one RunProgram returns.
int main() {
  try {
    laia::platform::sdl::SdlBackend backend;
    laia::platform::InstallBackend(&backend);
    const int status = laia::platform::RunProgram(laia::RunGame);
    laia::platform::InstallBackend(nullptr);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "laia: %s\n", e.what());
    return 1;
  }
}
