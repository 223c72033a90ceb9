// The game in a browser page. The page (site/page.js) is the machine's keyboard, clock and
// display: it queues key events, tells the time of day and puts the screen on a canvas. The
// game's blocking waits give the browser its turn through Asyncify, so the page stays live
// while the game's one straight flow of calls waits for a key or a timer tick.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "machine/backend.h"
#include "present/frame_copy.h"

namespace laia::platform::web {

class WebBackend final : public Backend {
 public:
  WebBackend();

  double Now() override;
  void Present(const ScreenView& screen) override;
  void Wait(WaitReason reason, double seconds) override;
  // Keeps the name of each picture the game shows (LastPicture) and tells the page.
  void Note(std::string_view line) override;

 private:
  // Passes the keys the page queued since the last look to the keyboard buffer; true when
  // there were any.
  bool DeliverKeys();

  // Converts the screen into rgba_ when it changed; returns whether it did.
  bool Convert(const ScreenView& screen);

  present::FrameCopy frame_;
  std::vector<std::uint8_t> rgba_;  // the canvas's ImageData bytes of frame_
  bool lockstep_ = false;           // the page's test mode: every wait goes to the page
  double lastTurn_ = 0;             // emscripten_get_now() when the browser last had a turn
};

// The last picture the game showed ("gm1.gif"), "" before the first: how the game ended, for
// the page's end card.
const std::string& LastPicture();

}  // namespace laia::platform::web
