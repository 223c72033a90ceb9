// The game in a browser page: the pictures are packaged as the folder /pictures, which is
// the game's current directory, as the game's own folder was on the DOS machine.
#include <emscripten.h>

#include <cstdio>
#include <exception>
#include <string>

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
// The game record as laia-run --state writes it: `name=value` lines, NUL-terminated. Valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* laia_game_record() {
  static std::string record;
  record = laia::GameRecordText(laia::gameState);
  return record.c_str();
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
