// A private virtual X server for the window tests, and what a player's eyes and hands do
// with a window on it: find it, look at it, type into it, resize it, close it.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace laia::desktop_test {

// An X11 window's content, 0xRRGGBB per pixel.
struct Shot {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y) * width + x]; }
};

// A child process with its standard output readable line by line.
class Child {
 public:
  Child(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv,
        const std::string& directory);
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // The next line of its standard output, or nothing when none came within `seconds`.
  std::optional<std::string> ReadLine(double seconds);
  // Waits up to `seconds` for it to end; its exit status, or nothing if it still runs.
  std::optional<int> WaitExit(double seconds);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

class XSession {
 public:
  // Starts Xvfb on a display it picks itself; Ok() tells whether that worked.
  XSession(int width, int height);
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  bool Ok() const { return display_ != nullptr; }
  // Whether a window manager runs on it (needed for full screen).
  bool HasWindowManager() const { return manager_ > 0; }
  std::string DisplayName() const { return ":" + std::to_string(number_); }

  // The top-level window of process `pid` named `title`, once it is mapped (0 if none came
  // within `seconds`). A `pid` of 0 takes a window of any process (a message box names none).
  unsigned long FindWindow(pid_t pid, const std::string& title, double seconds);
  bool Geometry(unsigned long window, int& width, int& height);
  Shot Capture(unsigned long window);
  void Focus(unsigned long window);
  void Resize(unsigned long window, int width, int height);
  // The size of the first image of the window's _NET_WM_ICON (false when it has none).
  bool IconSize(unsigned long window, int& width, int& height);
  // The pixels of that first image, 0xAARRGGBB row after row (empty when it has none).
  std::vector<std::uint32_t> IconPixels(unsigned long window);
  // Where the window's drawable area lies on the screen, and the frame the window manager
  // drew around it (_NET_FRAME_EXTENTS; all 0 without one).
  bool Placement(unsigned long window, int& x, int& y, int& width, int& height, int& frameLeft,
                 int& frameRight, int& frameTop, int& frameBottom);
  // The smallest size the window asks the window manager for (false when it asks none).
  bool MinimumSize(unsigned long window, int& width, int& height);
  // What the close button of a window manager does: WM_DELETE_WINDOW.
  void RequestClose(unsigned long window);

 private:
  pid_t server_ = -1;
  pid_t manager_ = -1;
  int number_ = -1;
  void* display_ = nullptr;  // Display*
};

// Runs a command to its end (for xdotool); its exit status.
int RunCommand(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnv);

bool OnPath(const std::string& program);

}  // namespace laia::desktop_test
