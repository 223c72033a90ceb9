// The game in a desktop window.
#include <cstdio>
#include <exception>

#include "backends/sdl/sdl_backend.h"
#include "game/game_state.h"
#include "machine/backend.h"
#include "programs/laia/icon.h"

int main() {
  namespace sdl = laia::platform::sdl;
  try {
    sdl::SdlBackend backend({"Laia and Tanky", sdl::WindowIcon(sdl::kWindowIconScale),
                             sdl::kIconCells * sdl::kWindowIconScale});
    laia::platform::InstallBackend(&backend);
    const int status = laia::platform::RunProgram(laia::RunGame);
    laia::platform::InstallBackend(nullptr);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "laia: %s\n", e.what());
    return 1;
  }
}
