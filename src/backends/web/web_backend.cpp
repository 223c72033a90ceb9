#include "backends/web/web_backend.h"

#include <emscripten.h>

#include <cstdint>

// The page's side of the machine. Module.laiaPage is set up by site/page.js before the
// program starts.

// Seconds since local midnight.
EM_JS(double, laia_page_now, (), { return Module.laiaPage.now(); });

// Resolves when a key event comes or `seconds` have passed (negative: no limit); a keyboard
// poll also ends at the next display refresh.
EM_ASYNC_JS(void, laia_page_wait, (int reason, double seconds),
            { await Module.laiaPage.wait(reason, seconds); });

// The oldest queued key as character | scan code << 8 (0 for Shift, Ctrl or Alt alone), or
// -1 when none is queued.
EM_JS(int, laia_page_next_key, (), { return Module.laiaPage.nextKey(); });

// The screen changed: `rgba` holds width * height RGBA pixels until the next call.
EM_JS(void, laia_page_show, (const std::uint8_t* rgba, int width, int height, int mode),
      { Module.laiaPage.show(rgba, width, height, mode); });

EM_JS(int, laia_page_lockstep, (), { return Module.laiaPage.lockstep ? 1 : 0; });

// A transcript line (laia-run --transcript's), for the page's tests.
EM_JS(void, laia_page_note, (const char* line, int length),
      { Module.laiaPage.note(UTF8ToString(line, length)); });

namespace laia::platform::web {

namespace {

std::string lastPicture;  // see LastPicture

constexpr double kFrameMilliseconds = 1000.0 / 60.0;

// Reasons as the page knows them.
int ReasonNumber(WaitReason reason) {
  switch (reason) {
    case WaitReason::Poll:
      return 1;
    case WaitReason::KeyPress:
      return 2;
    case WaitReason::Timed:
      return 3;
  }
  return 0;
}

}  // namespace

WebBackend::WebBackend() : lockstep_(laia_page_lockstep() != 0) {
  lastPicture.clear();
}

double WebBackend::Now() {
  const double t = laia_page_now();
  // The page's clock is the host's; keep it inside the day as the BIOS clock is.
  if (!(t >= 0.0)) return 0.0;
  if (t >= 86400.0) return 86399.99;
  return t;
}

bool WebBackend::Convert(const ScreenView& screen) {
  if (!frame_.Update(screen)) return false;
  rgba_.resize(static_cast<std::size_t>(frame_.Width()) *
               static_cast<std::size_t>(frame_.Height()) * 4);
  frame_.ToRgba(rgba_.data());
  return true;
}

void WebBackend::Present(const ScreenView& screen) {
  if (Convert(screen)) laia_page_show(rgba_.data(), frame_.Width(), frame_.Height(), frame_.Mode());
}

void WebBackend::Note(std::string_view line) {
  laia_page_note(line.data(), static_cast<int>(line.size()));
  constexpr std::string_view kPicture = "picture ";
  if (line.starts_with(kPicture)) lastPicture = line.substr(kPicture.size());
}

const std::string& LastPicture() {
  return lastPicture;
}

bool WebBackend::DeliverKeys() {
  bool any = false;
  for (int packed = laia_page_next_key(); packed >= 0; packed = laia_page_next_key()) {
    KeyDown(KeyEvent{static_cast<std::uint8_t>(packed & 0xFF),
                     static_cast<std::uint8_t>((packed >> 8) & 0xFF)});
    any = true;
  }
  return any;
}

void WebBackend::Wait(WaitReason reason, double seconds) {
  if (!lockstep_) {
    // Keys typed while the game was busy end the wait at once, as the keyboard interrupt
    // would have; a wait of no time needs no turn of the browser, unless the browser has
    // had none for a display frame (an animation catching up on late steps), which would
    // leave the canvas standing still.
    if (DeliverKeys()) return;
    if (seconds == 0.0 && emscripten_get_now() - lastTurn_ < kFrameMilliseconds) return;
  }
  laia_page_wait(ReasonNumber(reason), seconds);
  lastTurn_ = emscripten_get_now();
  DeliverKeys();
}

}  // namespace laia::platform::web
