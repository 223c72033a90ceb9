// The game in a browser page: the pictures are packaged as the folder /pictures, which is
// the game's current directory, as the game's own folder was on the DOS machine.
#include <emscripten.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "backends/web/web_backend.h"
#include "game/game.h"
#include "game/game_state.h"
#include "machine/backend.h"
#include "present/arrow_keys.h"
#include "present/game_pad.h"
#include "present/help_card.h"
#include "present/pc_keyboard.h"
#include "present/placement.h"
#include "present/recorder.h"
#include "present/scripted_wait.h"

// Whether the page records the game for Save replay: always, but in the page's lockstep test
// mode, whose clock is already the headless runner's.
EM_JS(int, laia_page_records, (), { return Module.laiaPage.lockstep ? 0 : 1; });

namespace {
// The replay of the game being played, for the page's Save replay.
std::optional<laia::platform::Recorder> recorder;

// The walking of each game pad the browser has (it numbers them from 0).
std::array<laia::present::PadWalker, 4> padWalkers;

// A key as the page passes keys: character | scan code << 8; -1 for none.
int Packed(const std::optional<laia::platform::KeyEvent>& key) {
  return key ? key->character | key->scanCode << 8 : -1;
}

laia::present::PadWalker* Walker(int pad) {
  if (pad < 0 || static_cast<std::size_t>(pad) >= padWalkers.size()) return nullptr;
  return &padWalkers[static_cast<std::size_t>(pad)];
}

// The page's numbers of the wait reasons (web_backend.cpp's).
laia::platform::WaitReason Reason(int number) {
  switch (number) {
    case 1:
      return laia::platform::WaitReason::Poll;
    case 3:
      return laia::platform::WaitReason::Timed;
    default:
      return laia::platform::WaitReason::KeyPress;
  }
}

// A card as the page draws it: width, height, then width * height pixels 0xFFRRGGBB.
const std::uint32_t* CardPixels(const laia::present::Card& card, std::vector<std::uint32_t>& out) {
  const laia::present::CardImage image = laia::present::DrawCard(card);
  out.assign({static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height)});
  out.insert(out.end(), image.argb.begin(), image.argb.end());
  return out.data();
}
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

// The arrow keys walking as 8 2 4 6 (present/arrow_keys.h): what the BIOS gets for the PC
// key `index` when it walks, or -1 when it is no arrow.
EMSCRIPTEN_KEEPALIVE int laia_arrow_as_walk(int index) {
  const auto keys = laia::present::PcKeys();
  if (index < 0 || static_cast<std::size_t>(index) >= keys.size()) return -1;
  return Packed(laia::present::ArrowAsWalk(keys[static_cast<std::size_t>(index)]));
}

// The help card (present/help_card.h): its pixels (see CardPixels), valid until the next
// call, and its lines as UTF-8 text, one a line.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* laia_help_card_image(int arrowsWalk) {
  static std::vector<std::uint32_t> pixels;
  return CardPixels(laia::present::HelpCard(arrowsWalk != 0), pixels);
}
EMSCRIPTEN_KEEPALIVE const char* laia_help_card_text(int arrowsWalk) {
  static std::string text;
  text.clear();
  for (const laia::present::CardLine& line : laia::present::HelpCard(arrowsWalk != 0).lines) {
    text += laia::present::CardLineUtf8(line) + "\n";
  }
  return text.c_str();
}
// Where a card of cardWidth x cardHeight goes over the picture at (x, y, w, h): four numbers
// x, y, w, h, valid until the next call.
EMSCRIPTEN_KEEPALIVE const int* laia_place_card(int x, int y, int w, int h, int cardWidth,
                                                int cardHeight) {
  static int placed[4];
  const laia::present::Rect r = laia::present::PlaceCard({x, y, w, h}, cardWidth, cardHeight);
  placed[0] = r.x;
  placed[1] = r.y;
  placed[2] = r.w;
  placed[3] = r.h;
  return placed;
}
// How dark the picture under the help card (1) or the end card (0) is made: 0..255.
EMSCRIPTEN_KEEPALIVE int laia_card_dim_alpha(int help) {
  return help != 0 ? laia::present::kHelpDimAlpha : laia::present::kEndDimAlpha;
}

// Game pads (present/game_pad.h), buttons numbered as the browser's standard layout: the
// number of buttons, what button `button` does (0 nothing, 1 a key, 2 a walk, 3 the help
// card; -1 for no such button) and the key it gives (-1 for none).
EMSCRIPTEN_KEEPALIVE int laia_pad_button_count() {
  return laia::present::kPadButtons;
}
EMSCRIPTEN_KEEPALIVE int laia_pad_action(int button) {
  if (button < 0 || button >= laia::present::kPadButtons) return -1;
  return static_cast<int>(
      laia::present::PadBindingFor(static_cast<laia::present::PadButton>(button)).action);
}
EMSCRIPTEN_KEEPALIVE int laia_pad_key(int button) {
  if (button < 0 || button >= laia::present::kPadButtons) return -1;
  return Packed(laia::present::PadKey(
      laia::present::PadBindingFor(static_cast<laia::present::PadButton>(button))));
}
// Beyond which share of its travel a trigger counts as pressed.
EMSCRIPTEN_KEEPALIVE double laia_pad_trigger_pressed() {
  return laia::present::kTriggerPressed;
}
// The walking of pad `pad` (PadWalker): a d-pad button going down or up, the left stick's
// position, the repeat due at `now` (seconds), letting go; each the key to press now or -1.
EMSCRIPTEN_KEEPALIVE int laia_pad_walk_button(int pad, int button, int down, double now) {
  laia::present::PadWalker* walker = Walker(pad);
  if (walker == nullptr || button < 0 || button >= laia::present::kPadButtons) return -1;
  return Packed(walker->Button(static_cast<laia::present::PadButton>(button), down != 0, now));
}
EMSCRIPTEN_KEEPALIVE int laia_pad_walk_stick(int pad, double x, double y, double now) {
  laia::present::PadWalker* walker = Walker(pad);
  return walker == nullptr ? -1 : Packed(walker->Stick(x, y, now));
}
EMSCRIPTEN_KEEPALIVE int laia_pad_walk_repeat(int pad, double now) {
  laia::present::PadWalker* walker = Walker(pad);
  return walker == nullptr ? -1 : Packed(walker->Repeat(now));
}
EMSCRIPTEN_KEEPALIVE void laia_pad_walk_release(int pad) {
  if (laia::present::PadWalker* walker = Walker(pad)) walker->Release();
}

// The scripted-wait rule (present/scripted_wait.h), for the page's lockstep test mode, with
// the page's reason numbers: how long a wait lets the clock run without a key (-1: no
// limit), and whether, with the script out of keys, it still goes on by itself.
EMSCRIPTEN_KEEPALIVE double laia_scripted_wait_limit(int reason, double seconds) {
  return laia::platform::ScriptedWaitLimit(Reason(reason), seconds);
}
EMSCRIPTEN_KEEPALIVE int laia_goes_on_without_keys(int reason, int limited, int keysWaiting) {
  return laia::platform::GoesOnWithoutKeys(Reason(reason), limited != 0, keysWaiting) ? 1 : 0;
}

// The last picture the game showed ("gm1.gif"), "" before the first.
EMSCRIPTEN_KEEPALIVE const char* laia_last_picture() {
  return laia::platform::web::LastPicture().c_str();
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
    // The canvas keeps the last picture the game showed, for the end card over it.
    laia::platform::InstallBackend(nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "laia: %s\n", e.what());
    status = -1;
  }
  laia_page_ended(status);
  return status;
}
