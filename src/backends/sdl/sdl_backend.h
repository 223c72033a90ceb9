// The machine's monitor and keyboard as a desktop window (SDL2).
//
// Shows the adapter's screen at 4:3 (see present/placement.h), turns host key presses into what the
// PC keyboard would have sent (see keymap.h) and sleeps in the window's event wait while the
// game waits, so an idle game costs almost no CPU. Closing the window ends the program as
// EndProgram does: the wait throws laia::ProgramEnd{0}, which unwinds to RunProgram.
//
// Over the picture, never in the adapter's memory, the window draws cards of its own
// (present/help_card.h): the help card (F1, the pad's Start, and once on the first world
// screen of a first run), the end card and the missing-pictures notice. Game pads walk and
// press keys as present/game_pad.h says; the arrows walk unless told otherwise.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine/backend.h"
#include "present/help_card.h"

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

  // What the window does of its own, besides the game.
  struct Settings {
    bool arrowsWalk = true;  // the arrows give 8 2 4 6
    // The help card opens by itself the first time the world screen (640x480) polls the
    // keyboard, unless the remembered state says it was seen; then that is remembered.
    bool helpOnFirstWorldScreen = false;
    // The file of window_memory.h; empty: the window opens as new and remembers nothing.
    std::filesystem::path memoryFile;
  };

  // Opens the window, hidden until it has its size; throws std::runtime_error when there is
  // no display to open it on.
  SdlBackend(Identity identity, Settings settings);
  explicit SdlBackend(Identity identity);
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  double Now() override;
  void Present(const ScreenView& screen) override;
  void Wait(WaitReason reason, double seconds) override;

  // Whether the player closed the window (the game did not end by itself).
  bool Closed() const;
  // Shows `card` over the picture (black when there is none) until the player answers:
  // true for Enter (or the pad's A or Start), false for Escape (or B, or Back) and for
  // closing the window. The game sees none of these keys.
  bool Ask(const present::Card& card);

 private:
  struct Window;
  std::unique_ptr<Window> window_;
};

// Seconds since local midnight of the host's clock, 0 <= t < 86400.
double SecondsSinceLocalMidnight();

}  // namespace laia::platform::sdl
