// What the window remembers between runs: its size and place, full screen, and whether the
// help card was shown. A small file of the window's own in the player's configuration folder
// ($XDG_CONFIG_HOME/laia/window.conf, else ~/.config/laia/; %APPDATA%\laia\ on Windows),
// never one of the game's: the game itself writes no file.
//
//   # Laia and Tanky: the window as it was left
//   window=120,80,640,480
//   fullscreen=0
//   help-seen=1
//
// A damaged file (a line that is not one of these, a number out of range, more than a few
// kilobytes) is ignored as a whole, as if there were none. The file is written to a new file
// beside it and renamed over it, so a crash never leaves half a file.
#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "backends/sdl/window_size.h"

namespace laia::platform::sdl {

struct WindowMemory {
  std::optional<Rect> window;  // the drawable area in desktop coordinates, out of full screen
  bool fullScreen = false;
  bool helpSeen = false;
  friend bool operator==(const WindowMemory&, const WindowMemory&) = default;
};

std::string FormatWindowMemory(const WindowMemory& memory);
// Nothing for a damaged text.
std::optional<WindowMemory> ParseWindowMemory(std::string_view text);

// The remembered window, if it may be used on the displays there are now (each display's
// usable area): at least the minimum size, and enough of it (a corner of 100 x 50 pixels
// including its top-left, where the title bar is grabbed) on one display's area to be seen
// and moved. Nothing otherwise: the window then opens as it does on a first run.
std::optional<Rect> UsableWindow(const Rect& remembered, std::span<const Rect> displays);

// The file: $XDG_CONFIG_HOME/laia/window.conf when that is an absolute path, else
// $HOME/.config/laia/window.conf; %APPDATA%\laia\window.conf on Windows. Empty when none of
// these is set.
std::filesystem::path WindowMemoryFile();

// Reads the file; nothing when it is missing, not a regular file, unreadable or damaged.
std::optional<WindowMemory> LoadWindowMemory(const std::filesystem::path& file);
// Writes the file (making its folder); false when it cannot, which costs only the memory.
bool SaveWindowMemory(const std::filesystem::path& file, const WindowMemory& memory);

}  // namespace laia::platform::sdl
