// The game in a browser page: the pictures are packaged as the folder /pictures, which is
// the game's current directory, as the game's own folder was on the DOS machine.
#include <emscripten.h>

#include <cstdio>
#include <exception>

#include "backends/web/web_backend.h"
#include "game/game_state.h"
#include "machine/backend.h"

// Tells the page that the program has ended: its exit status, or -1 when the port itself
// failed.
EM_JS(void, laia_page_ended, (int status), { Module.laiaPage.ended(status); });

// Accessors for the page and its tests: the adapter's screen as it is now.
extern "C" {
EMSCRIPTEN_KEEPALIVE int laia_screen_mode() {
  return laia::platform::CurrentScreen().mode;
}
EMSCRIPTEN_KEEPALIVE int laia_screen_width() {
  return laia::platform::CurrentScreen().width;
}
EMSCRIPTEN_KEEPALIVE int laia_screen_height() {
  return laia::platform::CurrentScreen().height;
}
// width * height colour numbers.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* laia_screen_pixels() {
  return laia::platform::CurrentScreen().pixels;
}
// Keys waiting in the keyboard buffer.
EMSCRIPTEN_KEEPALIVE int laia_keys_waiting() {
  return laia::platform::KeysWaiting();
}
// 256 entries of 6-bit red, green, blue.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* laia_screen_palette() {
  return laia::platform::CurrentScreen().palette->front().data();
}
// The GameState fields in the order the headless runner writes them: playerRow, playerCol,
// mirrorFound, lampReceived, rodReceived, fishReceived, diamondReceived, lastMove,
// encounterRoll.
EMSCRIPTEN_KEEPALIVE double laia_game_field(int index) {
  const laia::GameState& s = laia::gameState;
  switch (index) {
    case 0:
      return s.playerRow;
    case 1:
      return s.playerCol;
    case 2:
      return s.mirrorFound;
    case 3:
      return s.lampReceived;
    case 4:
      return s.rodReceived;
    case 5:
      return s.fishReceived;
    case 6:
      return s.diamondReceived;
    case 7:
      return s.lastMove;
    case 8:
      return s.encounterRoll;
    default:
      return 0;
  }
}
}

int main() {
  int status = -1;
  try {
    laia::platform::web::WebBackend backend;
    laia::platform::InstallBackend(&backend);
    laia::platform::SetCurrentDirectory("/pictures");
    status = laia::platform::RunProgram(laia::RunGame);
    // Back in the start-up text mode: show it, as the monitor would after the program.
    backend.ShowNow(laia::platform::CurrentScreen());
    laia::platform::InstallBackend(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "laia: %s\n", e.what());
    status = -1;
  }
  laia_page_ended(status);
  return status;
}
