// The game in a desktop window.
#include <SDL.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include "backends/sdl/sdl_backend.h"
#include "game/game_state.h"
#include "machine/backend.h"
#include "programs/laia/icon.h"

namespace {

// The game reads its pictures from its current folder, as it read them from the DOS folder
// it was started in. Started from elsewhere (a double click, a shortcut), it goes to the
// folder it lives in when the pictures lie there and not in the current folder.
void GoToThePictures() {
  std::error_code error;
  const auto holdsPictures = [&error](const std::filesystem::path& folder) {
    return std::filesystem::is_regular_file(folder / "title.gif", error);
  };
  if (holdsPictures(".")) return;
  char* base = SDL_GetBasePath();
  if (base == nullptr) return;
  const std::filesystem::path folder(std::u8string(reinterpret_cast<const char8_t*>(base)));
  SDL_free(base);
  if (holdsPictures(folder)) std::filesystem::current_path(folder, error);
}

}  // namespace

int main() {
  namespace sdl = laia::platform::sdl;
  try {
    GoToThePictures();
    sdl::SdlBackend backend({"Laia and Tanky", sdl::WindowIcon(sdl::kWindowIconScale),
                             sdl::kIconCells * sdl::kWindowIconScale});
    laia::platform::InstallBackend(&backend);
    const int status = laia::platform::RunProgram(laia::RunGame);
    laia::platform::InstallBackend(nullptr);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "laia: %s\n", e.what());
#ifdef _WIN32
    // A window program on Windows has no console to print to.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Laia and Tanky", e.what(), nullptr);
#endif
    return 1;
  }
}
