// The machine's monitor and keyboard as a desktop window (SDL2).
//
// Shows the adapter's screen at 4:3 (see present/placement.h), turns host key presses into what the
// PC keyboard would have sent (see keymap.h) and sleeps in the window's event wait while the
// game waits, so an idle game costs almost no CPU. Closing the window ends the program as
// EndProgram does: the wait throws laia::ProgramEnd{0}, which unwinds to RunProgram.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "machine/backend.h"

namespace laia::platform::sdl {

class SdlBackend final : public Backend {
 public:
  // What the desktop shows of the program: the window's title and its icon, `iconSide`
  // pixels square, row after row, 0xAARRGGBB (none when empty).
  struct Identity {
    std::string title;
    std::vector<std::uint32_t> icon;
    int iconSide = 0;
  };

  // Opens the window, hidden until it has its size; throws std::runtime_error when there is
  // no display to open it on.
  explicit SdlBackend(Identity identity);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  double Now() override;
  void Present(const ScreenView& screen) override;
  void Wait(WaitReason reason, double seconds) override;

 private:
  struct Window;
  std::unique_ptr<Window> window_;
};

// Seconds since local midnight of the host's clock, 0 <= t < 86400.
double SecondsSinceLocalMidnight();

}  // namespace laia::platform::sdl
