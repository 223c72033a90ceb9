// A replay recorded while playing: the game on a real screen and keyboard, written down as a
// key script that the headless runner (laia-run --keys FILE) plays back screen for screen,
// random encounters included.
//
// The recorder stands between the machine and the real backend (a window, a page). It lets
// the player's keys in only where the headless runner presses a scripted key (a keyboard
// poll, a pause, the number input) and runs the machine's clock as the runner's virtual
// clock runs for that script (present/scripted_wait.h): a timed wait (an animation step, the frame
// wait) moves it by exactly its length once that much real time has passed, a poll that finds no
// key by one display frame, a pause by the real time it waited. Real time spent drawing or decoding
// is left out, so the game sees the clock the replay will show it, tick for tick.
//
// The script's first line is a comment naming the start clock:
//   # laia replay: laia-run --keys FILE --clock 14:03:27.51
// then one token per key as the game took it, and wait=S where a timed pause ran out or the
// game went on without a key for S seconds of its clock.
//
// Use (one recorder for one run of the game):
//   Recorder recorder(window);               // reads the start clock from the window
//   recorder.OnText([](std::string_view t) { append t to a file });   // optional
//   InstallBackend(&recorder);
//   RunProgram(RunGame);
//   save recorder.Script();                   // at any moment, also in the middle of a game
//
// Keys that laia-run has no name for are written as a key the game treats alike, with the
// real key in a comment: another key without a character as Up, a control character as Tab.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "machine/backend.h"

namespace laia::platform {

class Recorder final : public Backend {
 public:
  // Starts recording on `real`, whose clock gives the start (rounded down to hundredths, as
  // the script's clock is written). Takes the machine's keys until it is destroyed.
  explicit Recorder(Backend& real);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  double Now() override;
  void Present(const ScreenView& screen) override;
  void Wait(WaitReason reason, double seconds) override;
  void Note(std::string_view line) override;

  // The script so far, ready to replay: the tokens written, the time without a key since
  // the last one, and a closing comment with the length of the run.
  std::string Script() const;
  // Called with every piece of text as it becomes final (the header at once, each token
  // when decided), for a file written while the game runs.
  void OnText(std::function<void(std::string_view)> sink);

 private:
  void Append(std::string_view token, std::string_view comment = {});
  void CloseIdle(double at);
  // Lets real time pass on the real backend: `seconds` of it (negative: until a key), or
  // less when `untilKey` and a key comes. Returns the real seconds that passed.
  double RealWait(WaitReason reason, double seconds, bool untilKey);

  Backend& real_;
  std::string clockText_;
  double startClock_ = 0;
  double elapsed_ = 0;              // the game's clock: seconds since the start
  std::optional<double> idleFrom_;  // since when the game has gone on without a key
  double idleEnd_ = 0;              // where the replay ends the last wait token
  std::deque<KeyEvent> held_;       // keys typed, waiting for a moment to press them
  std::string text_;                // the script so far
  std::size_t lineLength_ = 0;
  std::function<void(std::string_view)> sink_;
};

// The start clock named in a replay's first line ("HH:MM:SS.ss"), if it has one.
std::optional<std::string> ReplayClock(std::string_view script);

}  // namespace laia::platform
