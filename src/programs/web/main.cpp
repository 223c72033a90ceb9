// The game in a browser page: the pictures are packaged as the folder /pictures, which is
// the game's current directory, as the game's own folder was on the DOS machine.
#include <emscripten.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "backends/web/web_backend.h"
#include "game/game.h"
#include "game/game_state.h"
#include "machine/backend.h"
#include "present/pc_keyboard.h"
#include "present/placement.h"
#include "present/recorder.h"

// Whether the page records the game for Save replay: always, but in the page's lockstep test
// mode, whose clock is already the headless runner's.
EM_JS(int, laia_page_records, (), { return Module.laiaPage.lockstep ? 0 : 1; });

namespace {
// The replay of the game being played, for the page's Save replay.
std::optional<laia::platform::Recorder> recorder;
}  // namespace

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
// The PC keyboard table, for the page to press keys through (present/pc_keyboard.h): the
// number of keys, each key's KeyboardEvent.code ("" for a key the browser has no code of),
// and what the BIOS stores for key `index` going down with `held` (bits: 1 Shift, 2 Ctrl,
// 4 Alt, 8 Caps Lock) as character | scan code << 8, or -1 for no such key. 0 is a press
// that only ends a pause.
EMSCRIPTEN_KEEPALIVE int laia_pc_key_count() {
  return static_cast<int>(laia::present::PcKeys().size());
}
EMSCRIPTEN_KEEPALIVE const char* laia_pc_key_code(int index) {
  const auto keys = laia::present::PcKeys();
  if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return "";
  return keys[static_cast<std::size_t>(index)].code;
}
EMSCRIPTEN_KEEPALIVE int laia_pc_key_press(int index, int held) {
  const auto keys = laia::present::PcKeys();
  if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return -1;
  const laia::present::KeyEvent key = laia::present::PcKeyPress(
      keys[static_cast<std::size_t>(index)],
      {(held & 1) != 0, (held & 2) != 0, (held & 4) != 0, (held & 8) != 0});
  return key.character | key.scanCode << 8;
}

// The 4:3 placement of a screenWidth x screenHeight picture on an outWidth x outHeight canvas
// (present/placement.h): five numbers x, y, w, h and the whole upscale factor. Valid until
// the next call.
EMSCRIPTEN_KEEPALIVE const int* laia_place_image(int outWidth, int outHeight, int screenWidth,
                                                 int screenHeight) {
  static int placed[5];
  const laia::present::ImagePlacement p =
      laia::present::PlaceImage(outWidth, outHeight, screenWidth, screenHeight);
  placed[0] = p.image.x;
  placed[1] = p.image.y;
  placed[2] = p.image.w;
  placed[3] = p.image.h;
  placed[4] = p.upscale;
  return placed;
}

// The game record as laia-run --state writes it: `name=value` lines, NUL-terminated. Valid
// until the next call.
EMSCRIPTEN_KEEPALIVE const char* laia_game_record() {
  static std::string record;
  record = laia::GameRecordText(laia::gameState);
  return record.c_str();
}

// The game so far as a laia-run key script (present/recorder.h), NUL-terminated; empty when
// the page does not record. Valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* laia_replay_script() {
  static std::string script;
  script = recorder ? recorder->Script() : std::string();
  return script.c_str();
}
}

int main() {
  int status = -1;
  try {
    // Kept past the end with the recorder that stands on it: Save replay works after the end.
    static laia::platform::web::WebBackend backend;
    laia::platform::Backend* machineBackend = &backend;
    if (laia_page_records() != 0) {
      recorder.emplace(backend);
      machineBackend = &*recorder;
    }
    laia::platform::InstallBackend(machineBackend);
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
