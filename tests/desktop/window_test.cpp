// The window itself, on a private virtual X server: what it shows is compared with the
// headless machine's screen for the same program and keys, keys typed with xdotool reach
// the machine as the PC keyboard sends them, full screen comes and goes, and closing the
// window ends the program with status 0.
//
// The same executable is also the program under test: started with --window-probe NAME it
// runs one of the small programs below in the window.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "backends/headless/headless.h"
#include "backends/sdl/sdl_backend.h"
#include "machine/backend.h"
#include "present/placement.h"
#include "programs/laia/icon.h"
#include "services/services.h"
#include "x_session.h"

namespace laia::desktop_test {
namespace {

constexpr int kDesktopWidth = 1920;
constexpr int kDesktopHeight = 1080;
constexpr const char* kTitle = "Laia and Tanky";

// Mode 13h with colours of our own in registers 16-23, a white frame on the outermost
// pixels, one-pixel checks and one-pixel rows, and a text; then the world screen with text
// and circles; each waits for a key.
void ScreensProbe() {
  SetScreenMode(kPictureMode);
  SetColourIndex(16);
  for (int i = 0; i < 8; ++i) {
    PutColourComponent(static_cast<std::int16_t>(i * 9));
    PutColourComponent(static_cast<std::int16_t>(63 - i * 9));
    PutColourComponent(static_cast<std::int16_t>((i * 20) % 64));
  }
  for (std::uint32_t y = 0; y < 200; ++y) {
    for (std::uint32_t x = 0; x < 320; ++x) {
      std::uint8_t c = 0;
      if (x == 0 || y == 0 || x == 319 || y == 199) {
        c = 15;
      } else if (y < 100) {
        c = ((x + y) & 1) != 0 ? static_cast<std::uint8_t>(16 + x / 40) : 1;
      } else if (y < 150) {
        c = (y & 1) != 0 ? static_cast<std::uint8_t>(32 + x / 10) : 4;
      }
      PutScreenByte(320 * y + x, c);
    }
  }
  SetTextColour(14);
  SetCursor(21, 3);
  PrintText("Laia 4:3", true);
  Pause(0);
  SetScreenMode(kWorldMode);
  SetTextColour(11);
  SetCursor(2, 3);
  PrintText("World screen, 640 x 480", true);
  DrawCircle(320, 240, 200.0f, 12);
  DrawCircle(100, 100, 50.0f, 9);
  DrawCircle(600, 450, 90.0f, 14);
  Pause(0);
  EndProgram();
}

// Prints, after each pause that a key ended, every key then waiting in the buffer. Its
// screen: four circles whose outermost points are the outermost pixels of 640x480, and a
// line of text.
void KeysProbe() {
  SetScreenMode(kWorldMode);
  DrawCircle(320, 240, 240.0f, 15);  // reaches y = 0
  DrawCircle(320, 239, 240.0f, 15);  // reaches y = 479
  DrawCircle(320, 240, 320.0f, 15);  // reaches x = 0
  DrawCircle(319, 240, 320.0f, 15);  // reaches x = 639
  SetTextColour(10);
  SetCursor(15, 30);
  PrintText("Type a key", false);
  for (;;) {
    Pause(0);
    std::string line = "keys:";
    for (std::string key = PollKey(); !key.empty(); key = PollKey()) {
      for (char c : key) {
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X",
                      static_cast<unsigned>(static_cast<unsigned char>(c)));
        line += hex;
      }
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  }
}

const std::map<std::string, std::function<void()>>& Probes() {
  static const std::map<std::string, std::function<void()>> probes = {{"screens", ScreensProbe},
                                                                      {"keys", KeysProbe}};
  return probes;
}

int RunProbeInWindow(const std::string& name) {
  const auto probe = Probes().find(name);
  if (probe == Probes().end()) return 2;
  try {
    platform::sdl::SdlBackend backend(
        {kTitle, platform::sdl::WindowIcon(platform::sdl::kWindowIconScale),
         platform::sdl::kIconCells * platform::sdl::kWindowIconScale});
    platform::InstallBackend(&backend);
    const int status = platform::RunProgram(probe->second);
    platform::InstallBackend(nullptr);
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "probe: %s\n", e.what());
    return 1;
  }
}

// ---- Comparing the window with the headless machine's screen --------------------------------

struct Verdict {
  int samples = 0;
  int mismatches = 0;
  int worst = 0;         // largest channel difference of a sample
  int letterboxLit = 0;  // pixels outside the picture that are not black
  std::string firstMismatch;
};

int ChannelDistance(std::uint32_t a, std::uint32_t b) {
  int worst = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int d =
        std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    worst = std::max(worst, d);
  }
  return worst;
}

// What the window should show: the screen's pixels in 8-bit RGB, 0xRRGGBB.
struct Expected {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;
};

Expected FromHeadless(const headless::RunResult& screen) {
  Expected e{screen.width, screen.height, {}};
  auto eight = [](std::uint8_t v) {
    return static_cast<std::uint32_t>(std::lround(v * 255.0 / 63.0));
  };
  for (std::uint8_t p : screen.pixels) {
    const auto& entry = screen.palette[p];
    e.rgb.push_back(eight(entry[0]) << 16 | eight(entry[1]) << 8 | eight(entry[2]));
  }
  return e;
}

// laia-run's screenshot; empty when it cannot be read.
Expected FromPng(const std::string& path) {
  Expected e;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return e;
  image.format = PNG_FORMAT_RGB;
  std::vector<std::uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr) == 0) return e;
  e.width = static_cast<int>(image.width);
  e.height = static_cast<int>(image.height);
  for (std::size_t i = 0; i + 2 < bytes.size(); i += 3) {
    e.rgb.push_back(std::uint32_t{bytes[i]} << 16 | std::uint32_t{bytes[i + 1]} << 8 |
                    bytes[i + 2]);
  }
  return e;
}

// Samples the window at the centre of every screen pixel's area; the picture must fill the
// 4:3 rectangle of the window, black around it.
Verdict Compare(const Shot& shot, const Expected& screen, int tolerance) {
  Verdict v;
  if (screen.width == 0 || shot.width == 0) return v;
  const auto place = present::PlaceImage(shot.width, shot.height, screen.width, screen.height);
  const auto& r = place.image;
  if (r.w == 0) return v;
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      const int wx = r.x + static_cast<int>((x + 0.5) * r.w / screen.width);
      const int wy = r.y + static_cast<int>((y + 0.5) * r.h / screen.height);
      const std::uint32_t want = screen.rgb[static_cast<std::size_t>(y) * screen.width + x];
      const int d = ChannelDistance(shot.At(wx, wy), want);
      ++v.samples;
      v.worst = std::max(v.worst, d);
      if (d > tolerance && v.mismatches++ == 0) {
        char text[120];
        std::snprintf(text, sizeof text, "screen (%d,%d) window (%d,%d): %06X, expected %06X", x, y,
                      wx, wy, shot.At(wx, wy), want);
        v.firstMismatch = text;
      }
    }
  }
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const bool inside = x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h;
      if (!inside && shot.At(x, y) != 0) ++v.letterboxLit;
    }
  }
  return v;
}

std::string Describe(const Verdict& v) {
  return std::to_string(v.mismatches) + " of " + std::to_string(v.samples) +
         " samples differ (worst " + std::to_string(v.worst) + "), " +
         std::to_string(v.letterboxLit) + " lit pixels around the picture; " + v.firstMismatch;
}

Expected Headless(const std::function<void()>& program, const std::string& keys,
                  int* mode = nullptr) {
  headless::RunOptions options;
  options.keys = keys;
  const headless::RunResult result = headless::Run(program, options);
  if (mode != nullptr) *mode = result.mode;
  return FromHeadless(result);
}

// The bounding box of the lit pixels of a shot.
present::Rect LitBox(const Shot& shot) {
  int x0 = shot.width, y0 = shot.height, x1 = -1, y1 = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      if (shot.At(x, y) == 0) continue;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

class WindowTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (OnPath("Xvfb") && OnPath("xdotool")) session_ = new XSession(kDesktopWidth, kDesktopHeight);
  }
  static void TearDownTestSuite() {
    delete session_;
    session_ = nullptr;
  }

  void SetUp() override {
    if (session_ == nullptr) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    ASSERT_TRUE(session_->Ok()) << "Xvfb did not start";
  }

  std::vector<std::string> Env() const {
    return {"DISPLAY=" + session_->DisplayName(), "SDL_RENDER_DRIVER=software",
            "LSAN_OPTIONS=suppressions=" LAIA_LSAN_SUPPRESSIONS};
  }

  std::unique_ptr<Child> StartProbe(const std::string& name) {
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    EXPECT_GT(n, 0);
    return std::make_unique<Child>(std::vector<std::string>{self, "--window-probe", name}, Env(),
                                   "");
  }

  void Key(unsigned long window, const std::string& keys) {
    session_->Focus(window);
    ASSERT_EQ(RunCommand({"xdotool", "key", "--delay", "30", keys}, Env()), 0) << keys;
  }

  // Looks at the window until it shows `screen` (or the time is up).
  Verdict WaitForScreen(unsigned long window, const Expected& screen, int tolerance,
                        double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    Verdict v;
    do {
      v = Compare(session_->Capture(window), screen, tolerance);
      if (v.samples > 0 && v.mismatches == 0 && v.letterboxLit == 0) return v;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return v;
  }

  bool WaitForSize(unsigned long window, int width, int height, double seconds = 5) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      int w = 0, h = 0;
      if (session_->Geometry(window, w, h) && w == width && h == height) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
  }

  // Waits until the window's size has stayed the same for `quiet` seconds (at most `seconds`).
  bool WaitUntilSettled(unsigned long window, double quiet = 0.5, double seconds = 10) {
    const auto start = std::chrono::steady_clock::now();
    auto since = start;
    int lastW = -1, lastH = -1;
    while (std::chrono::steady_clock::now() - start < std::chrono::duration<double>(seconds)) {
      int w = 0, h = 0;
      if (!session_->Geometry(window, w, h)) return false;
      const auto now = std::chrono::steady_clock::now();
      if (w != lastW || h != lastH) {
        lastW = w, lastH = h, since = now;
      } else if (now - since >= std::chrono::duration<double>(quiet)) {
        return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  // Resizes the window as a player would and waits for it to hold. The game fits its window
  // to the frame the window manager drew once it is shown; on a busy machine that request can
  // reach the window manager after ours and undo it, so ours is made again until it holds.
  bool ResizeTo(unsigned long window, int width, int height) {
    for (int attempt = 0; attempt < 5; ++attempt) {
      WaitUntilSettled(window);
      session_->Resize(window, width, height);
      if (!WaitForSize(window, width, height, 2)) continue;
      WaitUntilSettled(window);
      int w = 0, h = 0;
      if (session_->Geometry(window, w, h) && w == width && h == height) return true;
    }
    return false;
  }

  static XSession* session_;
};

XSession* WindowTest::session_ = nullptr;

// Sharp steps blend nothing at a pixel's centre; the tolerance covers rounding in the
// smooth step only.
constexpr int kTolerance = 6;

TEST_F(WindowTest, ShowsBothScreensAsTheHeadlessMachineDoesAt43) {
  int pictureMode = 0, worldMode = 0;
  const Expected picture = Headless(ScreensProbe, "", &pictureMode);
  const Expected world = Headless(ScreensProbe, "Space", &worldMode);
  ASSERT_EQ(pictureMode, kPictureMode);
  ASSERT_EQ(worldMode, kWorldMode);

  auto child = StartProbe("screens");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";

  // The window carries the game's icon, 16 cells of 4 pixels.
  int iconWidth = 0, iconHeight = 0;
  EXPECT_TRUE(session_->IconSize(window, iconWidth, iconHeight));
  EXPECT_EQ(iconWidth, 64);
  EXPECT_EQ(iconHeight, 64);
  EXPECT_TRUE(session_->IconPixels(window) == platform::sdl::WindowIcon(4))
      << "not the game's icon";

  // At 640x480 the world screen's pixels are the window's.
  ASSERT_TRUE(ResizeTo(window, 640, 480));
  int w = 0, h = 0;

  Verdict v = WaitForScreen(window, picture, kTolerance);
  EXPECT_EQ(v.mismatches, 0) << "picture screen at 640x480: " << Describe(v);
  EXPECT_EQ(v.letterboxLit, 0) << Describe(v);
  // The white frame on the outermost pixels of 320x200 reaches the window's edges: 4:3.
  EXPECT_EQ(LitBox(session_->Capture(window)), (present::Rect{0, 0, 640, 480}));

  // A player's own size: black bars, the picture still 4:3 and sharp.
  struct Size {
    int w, h;
    present::Rect lit;
  };
  for (const Size& s : {Size{1000, 700, {34, 0, 932, 699}}, Size{700, 900, {0, 187, 700, 525}}}) {
    ASSERT_TRUE(ResizeTo(window, s.w, s.h)) << s.w << "x" << s.h;
    v = WaitForScreen(window, picture, kTolerance);
    EXPECT_EQ(v.mismatches, 0) << s.w << "x" << s.h << ": " << Describe(v);
    EXPECT_EQ(v.letterboxLit, 0) << s.w << "x" << s.h << ": " << Describe(v);
    EXPECT_EQ(LitBox(session_->Capture(window)), s.lit) << s.w << "x" << s.h;
  }
  ASSERT_TRUE(ResizeTo(window, 640, 480));

  // The world screen after a key, in the same window: switching modes keeps its size.
  Key(window, "space");
  v = WaitForScreen(window, world, 0);
  EXPECT_EQ(v.mismatches, 0) << "world screen: " << Describe(v);
  ASSERT_TRUE(session_->Geometry(window, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  Key(window, "space");
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0)) << "EndProgram ends with status 0";
}

struct KeyCase {
  const char* xdotoolKeys;
  const char* expectedBytes;  // what the probe finds in the buffer after the pauses it ended
};

// Reads the probe's reports until their keys add up to `expected`: a key with Shift first
// ends one pause with Shift alone and then one with its character, or one with both when
// the character arrived before the buffer was read.
testing::AssertionResult ReportsAddUpTo(Child& child, const std::string& expected) {
  std::string got;
  for (int lines = 0; lines < 4; ++lines) {
    const auto line = child.ReadLine(5);
    if (!line) return testing::AssertionFailure() << "no report; so far \"" << got << "\"";
    if (line->rfind("keys:", 0) != 0) return testing::AssertionFailure() << "bad line " << *line;
    got += line->substr(5);
    if (got == expected) return testing::AssertionSuccess();
    if (expected.rfind(got, 0) != 0) {
      return testing::AssertionFailure()
             << "got \"" << got << "\", expected \"" << expected << "\"";
    }
  }
  return testing::AssertionFailure() << "too many reports: \"" << got << "\"";
}

TEST_F(WindowTest, KeysReachTheMachineAsThePcKeyboardSendsThem) {
  auto child = StartProbe("keys");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";

  const KeyCase cases[] = {
      {"8", " 38"},        {"2", " 32"},         {"KP_Up", " 38"},     {"KP_Left", " 34"},
      {"KP_Right", " 36"}, {"KP_Down", " 32"},   {"KP_8", " 38"},      {"a", " 61"},
      {"shift+a", " 41"},  {"shift+1", " 21"},   {"Return", " 0D"},    {"BackSpace", " 08"},
      {"Tab", " 09"},      {"Escape", " 1B"},    {"space", " 20"},     {"Up", " 00 48"},
      {"Down", " 00 50"},  {"Left", " 00 4B"},   {"Right", " 00 4D"},  {"F1", " 00 3B"},
      {"F10", " 00 44"},   {"Home", " 00 47"},   {"End", " 00 4F"},    {"Prior", " 00 49"},
      {"Next", " 00 51"},  {"Insert", " 00 52"}, {"Delete", " 00 53"}, {"Shift_L", ""},
      {"Control_L", ""},   {"Alt_L", ""},        {"ctrl+a", " 01"},    {"alt+x", " 00 2D"},
  };
  for (const KeyCase& c : cases) {
    Key(window, c.xdotoolKeys);
    EXPECT_TRUE(ReportsAddUpTo(*child, c.expectedBytes)) << c.xdotoolKeys;
  }

  // Holding a key down: the keyboard repeats it, and every repeat is a press of its own
  // that ends a pause and goes into the buffer.
  session_->Focus(window);
  ASSERT_EQ(RunCommand({"xdotool", "keydown", "8", "sleep", "1.5", "keyup", "8"}, Env()), 0);
  int reports = 0, presses = 0;
  while (const auto line = child->ReadLine(0.5)) {
    ++reports;
    std::string rest = *line;
    ASSERT_EQ(rest.rfind("keys:", 0), 0u) << rest;
    rest.erase(0, 5);
    for (; rest.rfind(" 38", 0) == 0; rest.erase(0, 3)) ++presses;
    EXPECT_EQ(rest, "") << *line;
  }
  EXPECT_GE(reports, 5) << "a key held for 1.5 s repeats";
  EXPECT_GE(presses, reports);

  // F11 neither ends the pause nor reaches the buffer: the next key is alone in its report.
  Key(window, "F11");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "F11");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "b");
  EXPECT_EQ(child->ReadLine(5), std::optional<std::string>("keys: 62")) << "after F11 twice";
  // Alt+Enter neither: the next key is alone in its report again.
  Key(window, "alt+Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "alt+Return");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "c");
  EXPECT_EQ(child->ReadLine(5), std::optional<std::string>("keys: 63")) << "after Alt+Enter twice";

  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0));
}

TEST_F(WindowTest, FullScreenFillsTheDesktopAndGivesBackThePlayersSize) {
  if (!session_->HasWindowManager()) GTEST_SKIP() << "full screen needs a window manager (openbox)";
  const Expected world = Headless(KeysProbe, "");
  auto child = StartProbe("keys");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  // The player's own size, where the world screen shows at 1x with black bars.
  ASSERT_TRUE(ResizeTo(window, 700, 482));

  for (const char* toggle : {"F11", "alt+Return"}) {
    Key(window, toggle);
    EXPECT_TRUE(WaitForSize(window, kDesktopWidth, kDesktopHeight)) << toggle << " on";
    Verdict v = WaitForScreen(window, world, 0);
    EXPECT_EQ(v.mismatches, 0) << toggle << " on: " << Describe(v);
    EXPECT_EQ(v.letterboxLit, 0) << toggle << " on: " << Describe(v);
    EXPECT_EQ(LitBox(session_->Capture(window)), (present::Rect{240, 0, 1440, 1080}))
        << toggle << " on";
    Key(window, toggle);
    EXPECT_TRUE(WaitForSize(window, 700, 482)) << toggle << " off";
    v = WaitForScreen(window, world, 0);
    EXPECT_EQ(v.mismatches, 0) << toggle << " off: " << Describe(v);
    EXPECT_EQ(LitBox(session_->Capture(window)), (present::Rect{30, 1, 640, 480}))
        << toggle << " off";
  }
  // None of the switches ended a pause or stored anything.
  Key(window, "c");
  EXPECT_EQ(child->ReadLine(5), std::optional<std::string>("keys: 63"));

  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0)) << "closing the window ends with 0";
}

// The window opens wholly on the desktop, centred with its frame, at the largest 4n x 3n
// that fits, and tells the window manager that it is never smaller than 320x240.
TEST_F(WindowTest, OpensCentredAtTheLargest43ThatFitsAndKeepsItsMinimum) {
  auto child = StartProbe("keys");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  // Once shown, the window learns the frame the window manager drew and moves to fit it:
  // look when it has stood still for a moment.
  int x = 0, y = 0, w = 0, h = 0, left = 0, right = 0, top = 0, bottom = 0;
  std::array<int, 8> last{};
  for (int look = 0; look < 50; ++look) {
    ASSERT_TRUE(session_->Placement(window, x, y, w, h, left, right, top, bottom));
    const std::array<int, 8> now{x, y, w, h, left, right, top, bottom};
    if (look > 0 && now == last) break;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  if (session_->HasWindowManager()) {
    EXPECT_GT(top, 0) << "the window manager drew no title bar";
  }
  const std::string where = std::to_string(w) + "x" + std::to_string(h) + " at " +
                            std::to_string(x) + "," + std::to_string(y) + ", frame " +
                            std::to_string(left) + " " + std::to_string(right) + " " +
                            std::to_string(top) + " " + std::to_string(bottom);
  EXPECT_EQ(w * 3, h * 4) << where;
  const int gapLeft = x - left, gapRight = kDesktopWidth - (x + w + right);
  const int gapTop = y - top, gapBottom = kDesktopHeight - (y + h + bottom);
  EXPECT_GE(std::min({gapLeft, gapRight, gapTop, gapBottom}), 0) << "off the screen: " << where;
  EXPECT_LE(std::abs(gapLeft - gapRight), 1) << "not centred: " << where;
  EXPECT_LE(std::abs(gapTop - gapBottom), 1) << "not centred: " << where;
  EXPECT_TRUE(w + 4 + left + right > kDesktopWidth || h + 3 + top + bottom > kDesktopHeight)
      << "a larger window would fit: " << where;

  int minimumWidth = 0, minimumHeight = 0;
  ASSERT_TRUE(session_->MinimumSize(window, minimumWidth, minimumHeight));
  EXPECT_EQ(minimumWidth, 320);
  EXPECT_EQ(minimumHeight, 240);
  if (session_->HasWindowManager()) {
    session_->Resize(window, 200, 150);
    ASSERT_TRUE(WaitForSize(window, 320, 240)) << "the window manager kept it at least 320x240";
  }
  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0));
}

// A flood of full-screen switches: only the state last asked for counts, the game goes on,
// and a close request behind another flood still ends the program.
TEST_F(WindowTest, AFloodOfFullScreenSwitchesNeitherFreezesTheWindowNorHoldsUpAClose) {
  if (!session_->HasWindowManager()) GTEST_SKIP() << "full screen needs a window manager (openbox)";
  auto child = StartProbe("keys");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  auto flood = [&](int presses) {
    std::vector<std::string> command = {"xdotool", "key", "--delay", "0"};
    command.insert(command.end(), static_cast<std::size_t>(presses), "F11");
    session_->Focus(window);
    ASSERT_EQ(RunCommand(command, Env()), 0);
  };
  int w0 = 0, h0 = 0;
  WaitUntilSettled(window);  // the game's fit to the window manager's frame is done
  ASSERT_TRUE(session_->Geometry(window, w0, h0));
  flood(400);
  Key(window, "c");
  EXPECT_EQ(child->ReadLine(30), std::optional<std::string>("keys: 63"))
      << "the switches reached the game or held up its keys";
  // However many presses the window took in, it settles in one of the two states, and the
  // next switch still goes through.
  WaitUntilSettled(window, 1.0, 20);
  int w = 0, h = 0;
  ASSERT_TRUE(session_->Geometry(window, w, h));
  const bool full = w == kDesktopWidth && h == kDesktopHeight;
  if (!full) {
    EXPECT_TRUE(w == w0 && h == h0) << "neither full screen nor windowed: " << w << "x" << h;
  }
  Key(window, "F11");
  EXPECT_TRUE(full ? WaitForSize(window, w0, h0, 10)
                   : WaitForSize(window, kDesktopWidth, kDesktopHeight, 10))
      << "one switch after the flood";
  flood(600);
  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(60), std::optional<int>(0)) << "the close request was lost";
}

// Without any display SDL would draw into memory, and the game would run where nobody can
// see or stop it: the window refuses to start instead.
TEST(Window, RefusesToStartWithoutADisplay) {
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  Child child({self, "--window-probe", "keys"},
              {"DISPLAY=", "WAYLAND_DISPLAY=", "XDG_RUNTIME_DIR=/nonexistent",
               "SDL_VIDEODRIVER=", "LSAN_OPTIONS=suppressions=" LAIA_LSAN_SUPPRESSIONS},
              "");
  EXPECT_EQ(child.WaitExit(20), std::optional<int>(1));
}

#if defined(LAIA_GAME) && defined(LAIA_RUN) && defined(LAIA_PICTURES)
// laia-run's screen for a key script (and, for a stop inside a timed pause, a time limit).
Expected RunnerScreen(const std::string& script, double maxSeconds = 0) {
  static int runs = 0;
  const std::string base = testing::TempDir() + "laia_window_run_" + std::to_string(getpid()) +
                           "_" + std::to_string(runs++);
  const std::string keys = base + ".keys", png = base + ".png";
  std::ofstream(keys) << script << "\n";
  std::vector<std::string> command = {LAIA_RUN,       "--dir", LAIA_PICTURES, "--keys", keys,
                                      "--screenshot", png};
  if (maxSeconds > 0) command.insert(command.end(), {"--max-seconds", std::to_string(maxSeconds)});
  const int status = RunCommand(command, {});
  Expected screen = status == 0 || status == 3 ? FromPng(png) : Expected{};
  std::remove(keys.c_str());
  std::remove(png.c_str());
  return screen;
}

// The opening's stops, each after one more Space: the black world screen of the first timed
// pause, the greeting, "Made by...", the credits picture (timed pauses, caught half a second
// in), then the title and the five introduction pictures, and the world screen.
const std::vector<Expected>& OpeningStops() {
  static const std::vector<Expected> stops = [] {
    const double inTimedPause[] = {0.5, 4.5, 8.5, 8.5};
    std::vector<Expected> all;
    std::string script;
    for (int spaces = 0; spaces <= 10; ++spaces) {
      all.push_back(RunnerScreen(script, spaces < 4 ? inTimedPause[spaces] : 0));
      script += "Space ";
    }
    return all;
  }();
  return stops;
}

// A player's eyes: the window once it has shown the same picture for a while.
Shot Settled(XSession& session, unsigned long window) {
  Shot last = session.Capture(window);
  for (int i = 0; i < 50; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    Shot now = session.Capture(window);
    if (now.width == last.width && now.height == last.height && now.rgb == last.rgb) return now;
    last = std::move(now);
  }
  return last;
}

testing::AssertionResult ShowsTheSame(const Shot& window, const Expected& screen) {
  if (screen.width == 0) return testing::AssertionFailure() << "laia-run wrote no screenshot";
  const Verdict v = Compare(window, screen, kTolerance);
  if (v.samples > 0 && v.mismatches == 0 && v.letterboxLit == 0) {
    return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << Describe(v);
}

// The game itself, recorded while played: build/laia --record in the pictures folder, a key
// at each stop of the opening (the timed pauses too) and a walk on the world map. Every stop
// shows what laia-run shows, and the replay, cut after each key, gives laia-run the screen
// the window showed there, random encounters included.
TEST_F(WindowTest, ARecordedGameReplaysScreenForScreen) {
  const std::vector<Expected>& stops = OpeningStops();
  ASSERT_EQ(stops[0].width, 640) << "the first timed pause is on the world screen";
  ASSERT_EQ(stops[4].width, 320) << "the title is on the picture screen";
  ASSERT_EQ(stops[10].width, 640) << "the world screen comes last";

  const std::string replay =
      testing::TempDir() + "laia_window_replay_" + std::to_string(getpid()) + ".keys";
  std::remove(replay.c_str());
  Child game({LAIA_GAME, "--record", replay}, Env(), LAIA_PICTURES);
  const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  std::vector<Shot> seen;  // the window at each stop, before its key
  for (std::size_t i = 0; i < stops.size(); ++i) {
    const Verdict v = WaitForScreen(window, stops[i], kTolerance, 20);
    EXPECT_EQ(v.mismatches, 0) << "stop " << i << ": " << Describe(v);
    EXPECT_EQ(v.letterboxLit, 0) << "stop " << i << ": " << Describe(v);
    if (v.mismatches != 0) break;
    seen.push_back(session_->Capture(window));
    if (i + 1 < stops.size()) Key(window, "space");
  }
  ASSERT_EQ(seen.size(), stops.size());
  const std::vector<std::string> walk = {"6", "6", "6", "2", "2", "2", "4", "8", "6", "2"};
  for (const std::string& key : walk) {
    Key(window, key);
    seen.push_back(Settled(*session_, window));
  }
  session_->RequestClose(window);
  ASSERT_EQ(game.WaitExit(10), std::optional<int>(0)) << "closing the window ends the game with 0";

  std::ifstream file(replay);
  ASSERT_TRUE(file) << "no replay written";
  std::string header;
  std::getline(file, header);
  EXPECT_EQ(header.rfind("# laia replay: laia-run --keys FILE --clock ", 0), 0u) << header;
  std::vector<std::string> tokens;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string word; words >> word;) tokens.push_back(word);
  }
  std::remove(replay.c_str());
  std::vector<std::string> keys, expectedKeys(10, "Space");
  for (const std::string& token : tokens) {
    if (token.rfind("wait=", 0) != 0) keys.push_back(token);
  }
  expectedKeys.insert(expectedKeys.end(), walk.begin(), walk.end());
  EXPECT_EQ(keys, expectedKeys) << "each key as the game took it";

  // The replay cut after each key: laia-run stops at the next stop that waits for a key
  // (the timed pauses of the opening run on, so those were compared above).
  std::string script = header + "\n";
  std::size_t pressed = 0;
  for (std::size_t t = 0; t <= tokens.size(); ++t) {
    const bool keyNext = t == tokens.size() || tokens[t].rfind("wait=", 0) != 0;
    if (keyNext && pressed >= 4) {
      EXPECT_TRUE(ShowsTheSame(seen[pressed], RunnerScreen(script)))
          << "after " << pressed << " keys, the replay:\n"
          << script;
    }
    if (t == tokens.size()) break;
    script += tokens[t] + " ";
    if (keyNext) ++pressed;
  }
  EXPECT_EQ(pressed, seen.size() - 1);
}

#if defined(LAIA_WINDOWS_PACKAGE) && defined(LAIA_WINE) && defined(LAIA_WINEPREFIX)
// The Windows build under Wine (tools/windows-build.sh --test), started from a folder without
// pictures so that it finds those in the pictures folder beside laia.exe: from the title on,
// every stop of the opening shows what laia-run shows, and closing the window ends it with
// status 0. It records the game into a file named outside the code page, in a folder named so.
TEST_F(WindowTest, TheWindowsGameUnderWineShowsWhatTheHeadlessRunnerShows) {
  const std::vector<Expected>& stops = OpeningStops();
  ASSERT_EQ(stops[4].width, 320) << "the title is on the picture screen";
  std::vector<std::string> env = Env();
  env.insert(env.end(),
             {"WINEPREFIX=" LAIA_WINEPREFIX, "WINEDEBUG=-all", "WINEDLLOVERRIDES=mscoree,mshtml="});
  const std::filesystem::path elsewhere = std::filesystem::path(testing::TempDir()) /
                                          ("laia_wine_" + std::to_string(getpid()) + "_日本");
  std::filesystem::create_directories(elsewhere);
  {
    Child game({LAIA_WINE, LAIA_WINDOWS_PACKAGE "/laia.exe", "--record", "aufnahme-ñ-日本.keys"},
               env, elsewhere.string());
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 60);
    ASSERT_NE(window, 0u) << "no window appeared";
    // No key during the timed pauses: they run out, and the title waits.
    for (std::size_t i = 4; i < stops.size(); ++i) {
      if (i > 4) Key(window, "space");
      const Verdict v = WaitForScreen(window, stops[i], kTolerance, i == 4 ? 90 : 15);
      EXPECT_EQ(v.mismatches, 0) << "stop " << i << ": " << Describe(v);
      EXPECT_EQ(v.letterboxLit, 0) << "stop " << i << ": " << Describe(v);
      if (v.mismatches != 0) break;
    }
    session_->RequestClose(window);
    EXPECT_EQ(game.WaitExit(10), std::optional<int>(0))
        << "closing the window ends the game with 0";
  }
  std::ifstream replay(elsewhere / "aufnahme-ñ-日本.keys");
  std::string header;
  std::getline(replay, header);
  EXPECT_EQ(header.rfind("# laia replay: laia-run --keys FILE --clock ", 0), 0u)
      << "the replay: '" << header << "'";
  EXPECT_FALSE(std::filesystem::exists(elsewhere / "aufnahme-ñ-日本.keys.recording"));
  std::filesystem::remove_all(elsewhere);
}
#endif
#endif

#if defined(LAIA_GAME)
// What `laia` says on its command line, before any window opens (there is no display here).
struct Said {
  int status = -1;
  std::string out, err;
};

Said RunLaia(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder) {
  const std::string base = testing::TempDir() + "laia_cli_" + std::to_string(getpid());
  std::string command =
      "cd '" + folder + "' && DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= '" + program + "'";
  for (const std::string& a : arguments) command += " '" + a + "'";
  command += " >'" + base + ".out' 2>'" + base + ".err' </dev/null";
  Said said;
  said.status =
      RunCommand({"sh", "-c", command}, {"LSAN_OPTIONS=suppressions=" LAIA_LSAN_SUPPRESSIONS});
  auto slurp = [](const std::string& path) {
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), {});
  };
  said.out = slurp(base + ".out");
  said.err = slurp(base + ".err");
  std::remove((base + ".out").c_str());
  std::remove((base + ".err").c_str());
  return said;
}

TEST(LaiaCommandLine, AnswersHelpAndVersionAndSaysWhereThePicturesAreMissing) {
  namespace fs = std::filesystem;
  const fs::path scratch = fs::path(testing::TempDir()) / ("laia_cli_" + std::to_string(getpid()));
  fs::remove_all(scratch);
  fs::create_directories(scratch / "empty");
  fs::create_directories(scratch / "alone");
  fs::create_directories(scratch / "capitals");
  std::ofstream(scratch / "capitals" / "TITLE.GIF") << "GIF89a";
  const std::string empty = (scratch / "empty").string();

  Said said = RunLaia(LAIA_GAME, {"--help"}, empty);
  EXPECT_EQ(said.status, 0);
  EXPECT_EQ(said.out.rfind("usage: laia [--dir DIR] [--record FILE]", 0), 0u) << said.out;
  said = RunLaia(LAIA_GAME, {"--version"}, empty);
  EXPECT_EQ(said.status, 0);
  EXPECT_EQ(said.out.rfind("laia ", 0), 0u) << said.out;
  for (const std::vector<std::string>& bad :
       {std::vector<std::string>{"--bogus"}, {"--dir"}, {"--dir", empty + "/none"}, {"--record"}}) {
    said = RunLaia(LAIA_GAME, bad, empty);
    EXPECT_EQ(said.status, 2) << bad[0];
    EXPECT_NE(said.err.find("laia --help"), std::string::npos) << said.err;
  }

  // --dir naming a folder without pictures: one line naming it, then the game starts (and
  // here finds no display).
  said = RunLaia(LAIA_GAME, {"--dir", empty}, empty);
  EXPECT_EQ(said.status, 1);
  EXPECT_NE(said.err.find("none of the game's pictures"), std::string::npos) << said.err;
  EXPECT_NE(said.err.find("'" + empty + "'"), std::string::npos) << said.err;
  // In a folder without pictures the game finds those beside it (the build's), silently; a
  // picture in capitals counts as one.
  for (const fs::path& folder : {scratch / "empty", scratch / "capitals"}) {
    said = RunLaia(LAIA_GAME, {}, folder.string());
    EXPECT_EQ(said.err.find("pictures"), std::string::npos) << folder << ": " << said.err;
  }
  said = RunLaia(LAIA_GAME, {"--dir", (scratch / "capitals").string()}, empty);
  EXPECT_EQ(said.err.find("pictures"), std::string::npos) << said.err;
  // A program with no pictures anywhere names the current folder and where else it looked.
  fs::copy_file(LAIA_GAME, scratch / "alone" / "laia");
  said = RunLaia((scratch / "alone" / "laia").string(), {}, empty);
  EXPECT_EQ(said.status, 1);
  EXPECT_NE(said.err.find("current folder '" + empty + "'"), std::string::npos) << said.err;
  EXPECT_NE(said.err.find((scratch / "alone").string()), std::string::npos) << said.err;
  EXPECT_NE(said.err.find("share/laia/pictures"), std::string::npos) << said.err;
  fs::remove_all(scratch);
}
#endif

#if defined(LAIA_RUN) && defined(LAIA_PICTURES) && defined(LAIA_CMAKE) && defined(LAIA_BUILD_DIR)
// `cmake --install` into a fresh prefix: the launcher starts the game from any directory
// with the installed pictures, and the desktop entry and the icon are there.
TEST_F(WindowTest, TheInstalledGameStartsFromAnyDirectory) {
  const std::filesystem::path prefix =
      std::filesystem::path(testing::TempDir()) / ("laia_install_" + std::to_string(getpid()));
  std::filesystem::remove_all(prefix);
  ASSERT_EQ(RunCommand({LAIA_CMAKE, "--install", LAIA_BUILD_DIR, "--prefix", prefix.string()}, {}),
            0);
  for (const char* file :
       {"bin/laia", "libexec/laia/laia", "share/laia/pictures/title.gif",
        "share/laia/pictures/intro5.gif", "share/applications/laia.desktop",
        "share/icons/hicolor/scalable/apps/laia.svg", "share/icons/hicolor/16x16/apps/laia.png",
        "share/icons/hicolor/48x48/apps/laia.png", "share/icons/hicolor/256x256/apps/laia.png",
        "share/icons/hicolor/128x128/apps/laia.png"}) {
    EXPECT_TRUE(std::filesystem::is_regular_file(prefix / file)) << file;
  }
  std::ifstream entryFile(prefix / "share/applications/laia.desktop");
  const std::string entry((std::istreambuf_iterator<char>(entryFile)), {});
  EXPECT_NE(entry.find("Exec=\"" + (prefix / "bin/laia").string() + "\"\n"), std::string::npos)
      << entry;
  EXPECT_NE(entry.find("Icon=" + (prefix / "share/icons/hicolor/128x128/apps/laia.png").string()),
            std::string::npos)
      << entry;

  const std::string png = (prefix / "title.png").string();
  ASSERT_EQ(RunCommand({LAIA_RUN, "--dir", LAIA_PICTURES, "--screenshot", png}, {}), 0);
  const Expected title = FromPng(png);
  ASSERT_EQ(title.width, 320);

  {
    Child game({(prefix / "bin/laia").string()}, Env(), "/");
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
#if defined(LAIA_GAME)
    // Through the opening's timed pauses with a key each, to the title.
    for (int i = 0; i < 4; ++i) {
      const Verdict pause = WaitForScreen(window, OpeningStops()[i], kTolerance, 20);
      ASSERT_EQ(pause.mismatches, 0) << "timed pause " << i << ": " << Describe(pause);
      Key(window, "space");
    }
#endif
    const Verdict v = WaitForScreen(window, title, kTolerance, 90);
    EXPECT_EQ(v.mismatches, 0) << "the title picture: " << Describe(v);
    session_->RequestClose(window);
    EXPECT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  std::filesystem::remove_all(prefix);
}
#endif

}  // namespace
}  // namespace laia::desktop_test

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--window-probe") {
    return laia::desktop_test::RunProbeInWindow(argv[2]);
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
