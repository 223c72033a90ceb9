// The window itself, on a private virtual X server: what it shows is compared with the
// headless machine's screen for the same program and keys, keys typed with xdotool reach
// the machine as the PC keyboard sends them, full screen comes and goes, and closing the
// window ends the program with status 0.
//
// The same executable is also the program under test: started with --window-probe NAME it
// runs one of the small programs below in the window.
#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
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
#include "battle/battle.h"
#include "game/game.h"
#include "machine/backend.h"
#include "present/help_card.h"
#include "present/placement.h"
#include "present/recorder.h"
#include "programs/laia/icon.h"
#include "programs/laia/play_again.h"
#include "scenes/scenes.h"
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

#if defined(LAIA_PICTURES)
// A field battle on its own, from the machine's power-on state: its random numbers come from
// the start seed, so the window and the headless machine fight the same battle.
void BattleProbe() {
  (void)FieldBattle();
  EndProgram();
}
#endif

const std::map<std::string, std::function<void()>>& Probes() {
  static const std::map<std::string, std::function<void()>> probes = {
    {"screens", ScreensProbe},
    {"keys", KeysProbe},
    {"keys-no-arrows", KeysProbe},
#if defined(LAIA_PICTURES)
    {"battle-recorded", BattleProbe},
    {"game-recorded", RunGame},
    {"ending", ClosingAnimation},
#endif
  };
  return probes;
}

// A game pad that is no device: SDL's virtual game controller, plugged in once the window is
// open and worked from the lines of the FIFO named by LAIA_PROBE_PAD, one at a time:
//   button N 1|0   SDL's button N (SDL_GameControllerButton) down or up
//   axis N VALUE   SDL's axis N (SDL_GameControllerAxis) to VALUE
//   unplug, plug   takes the pad away, plugs it in again
void WorkVirtualPad(const std::string& fifo) {
  const auto plug = [] {
    const int index = SDL_JoystickAttachVirtual(
        SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
    return index < 0 ? nullptr : SDL_JoystickOpen(index);
  };
  SDL_Joystick* pad = plug();
  std::thread([fifo, pad, plug]() mutable {
    std::ifstream lines(fifo);
    for (std::string line; std::getline(lines, line);) {
      std::istringstream words(line);
      std::string what;
      int n = 0, value = 0;
      words >> what >> n >> value;
      if (what == "button" && pad != nullptr) {
        SDL_JoystickSetVirtualButton(pad, n, static_cast<Uint8>(value));
      } else if (what == "axis" && pad != nullptr) {
        SDL_JoystickSetVirtualAxis(pad, n, static_cast<Sint16>(value));
      } else if (what == "unplug" && pad != nullptr) {
        const SDL_JoystickID id = SDL_JoystickInstanceID(pad);
        SDL_JoystickClose(pad);
        pad = nullptr;
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
          if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
      } else if (what == "plug" && pad == nullptr) {
        pad = plug();
      }
    }
  }).detach();
}

int RunProbeInWindow(const std::string& name) {
  const auto probe = Probes().find(name);
  if (probe == Probes().end()) return 2;
  try {
    // The virtual pad works with the window in the background too.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    platform::sdl::SdlBackend::Settings settings;
    settings.arrowsWalk = name != "keys-no-arrows";
    platform::sdl::SdlBackend backend(
        {kTitle, platform::sdl::WindowIcon(platform::sdl::kWindowIconScale),
         platform::sdl::kIconCells * platform::sdl::kWindowIconScale},
        settings);
    if (const char* fifo = std::getenv("LAIA_PROBE_PAD")) {
      WorkVirtualPad(fifo);
      // The window takes the pad in as it takes its events: a moment of waiting, and the
      // pad's first press is not lost as the state it was found in.
      backend.Wait(platform::WaitReason::Timed, 0.3);
      std::printf("pad: ready\n");
      std::fflush(stdout);
    }
#if defined(LAIA_PICTURES)
    platform::SetCurrentDirectory(LAIA_PICTURES);
#endif
    std::optional<platform::Recorder> recorder;
    if (name.ends_with("-recorded")) recorder.emplace(backend);
    platform::InstallBackend(recorder ? static_cast<platform::Backend*>(&*recorder) : &backend);
    int status = platform::RunProgram(probe->second);
    platform::InstallBackend(nullptr);
    if (recorder) {
      if (const char* replay = std::getenv("LAIA_PROBE_REPLAY")) {
        std::ofstream(replay) << recorder->Script();
      }
      recorder.reset();
    }
#if defined(LAIA_PICTURES)
    // The closing scene ends the game by itself: the window offers another, the whole game.
    if (name == "ending") status = platform::sdl::PlayAgainWhileAsked(backend, status, RunGame);
#endif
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

// The headless machine's screen as laia-run's screenshot gives it (the screenshot's colours
// are checked value by value in tests/headless/png_test.cpp).
Expected FromHeadless(const headless::RunResult& screen) {
  const std::string path =
      testing::TempDir() + "laia_window_expected_" + std::to_string(getpid()) + ".png";
  if (!headless::WritePng(path, screen.width, screen.height, screen.pixels, screen.palette)) {
    return {};
  }
  Expected e = FromPng(path);
  std::remove(path.c_str());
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

// The pixels of a card's panel in a shot (present/help_card.h): a card at any whole scale
// shows hundreds of them; no screen of the game uses that colour.
int CardPixels(const Shot& shot) {
  const int count =
      static_cast<int>(std::count(shot.rgb.begin(), shot.rgb.end(), present::kCardPanel));
  return count >= 2000 ? count : 0;
}

std::string Button(int button, int down) {
  return "button " + std::to_string(button) + " " + std::to_string(down);
}
std::string Axis(int axis, int value) {
  return "axis " + std::to_string(axis) + " " + std::to_string(value);
}

// The test's end of a probe's virtual pad: a FIFO the probe reads its pad's moves from.
class VirtualPad {
 public:
  VirtualPad() {
    path_ = testing::TempDir() + "laia_pad_" + std::to_string(getpid()) + "_" +
            std::to_string(count_++);
    std::remove(path_.c_str());
    ok_ = mkfifo(path_.c_str(), 0600) == 0;
  }
  ~VirtualPad() {
    out_.close();
    std::remove(path_.c_str());
  }
  bool Ok() const { return ok_; }
  const std::string& Path() const { return path_; }
  // Once the probe's window is open: waits until the window has the pad.
  void Open(Child& child) {
    out_.open(path_);
    EXPECT_EQ(child.ReadLine(20), std::optional<std::string>("pad: ready"));
  }
  // One move of the pad, and time for the window to see it before the next: SDL reads a
  // pad's state, and a button down and up again between two reads would be no press.
  void Do(Child&, const std::string& line) {
    out_ << line << "\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }

 private:
  static inline int count_ = 0;
  std::string path_;
  bool ok_ = false;
  std::ofstream out_;
};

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
    // A configuration folder of the test's own, where the help card was seen already: a
    // first run is a test's own choice (FirstRun()).
    config_ = std::filesystem::path(testing::TempDir()) /
              ("laia_config_" + std::to_string(getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(config_);
    std::filesystem::create_directories(config_ / "laia");
    std::ofstream(config_ / "laia" / "window.conf") << "help-seen=1\n";
  }

  void TearDown() override {
    if (!config_.empty()) std::filesystem::remove_all(config_);
  }

  void FirstRun() { std::filesystem::remove_all(config_ / "laia"); }
  std::filesystem::path MemoryFile() const { return config_ / "laia" / "window.conf"; }
  std::string Remembered() const {
    std::ifstream file(MemoryFile());
    return std::string((std::istreambuf_iterator<char>(file)), {});
  }

  std::vector<std::string> Env() const {
    return {"DISPLAY=" + session_->DisplayName(), "SDL_RENDER_DRIVER=software",
            "LSAN_OPTIONS=suppressions=" LAIA_LSAN_SUPPRESSIONS,
            "XDG_CONFIG_HOME=" + config_.string()};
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

  // Waits until the window shows one of the port's cards (or, with `shown` false, none).
  bool WaitForCard(unsigned long window, bool shown = true, double seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    do {
      if ((CardPixels(session_->Capture(window)) > 0) == shown) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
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
  std::filesystem::path config_;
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
      {"Tab", " 09"},      {"Escape", " 1B"},    {"space", " 20"},     {"Up", " 38"},
      {"Down", " 32"},     {"Left", " 34"},      {"Right", " 36"},     {"F2", " 00 3C"},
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
  // Nor F1, the help card's key, nor the key that closes the card.
  Key(window, "F1");
  EXPECT_TRUE(WaitForCard(window)) << "F1 shows the help card";
  Key(window, "F1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "F1");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  Key(window, "x");
  EXPECT_TRUE(WaitForCard(window, false)) << "any key closes it";
  Key(window, "d");
  EXPECT_EQ(child->ReadLine(5), std::optional<std::string>("keys: 64")) << "after the card";

  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0));
}

// For purists, the arrows reach the game as the PC keyboard sends them, as it ignores them.
TEST_F(WindowTest, WithoutArrowsWalkingTheArrowsAreTheirOwnKeys) {
  auto child = StartProbe("keys-no-arrows");
  const unsigned long window = session_->FindWindow(child->Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  const KeyCase cases[] = {{"Up", " 00 48"}, {"Left", " 00 4B"}, {"8", " 38"}, {"KP_Down", " 32"}};
  for (const KeyCase& c : cases) {
    Key(window, c.xdotoolKeys);
    EXPECT_TRUE(ReportsAddUpTo(*child, c.expectedBytes)) << c.xdotoolKeys;
  }
  session_->RequestClose(window);
  EXPECT_EQ(child->WaitExit(10), std::optional<int>(0));
}

// SDL's game controller buttons and axes, by their numbers.
constexpr int kPadA = SDL_CONTROLLER_BUTTON_A, kPadB = SDL_CONTROLLER_BUTTON_B,
              kPadX = SDL_CONTROLLER_BUTTON_X, kPadY = SDL_CONTROLLER_BUTTON_Y,
              kPadBack = SDL_CONTROLLER_BUTTON_BACK, kPadStart = SDL_CONTROLLER_BUTTON_START,
              kPadLB = SDL_CONTROLLER_BUTTON_LEFTSHOULDER,
              kPadRB = SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, kPadUp = SDL_CONTROLLER_BUTTON_DPAD_UP,
              kPadRight = SDL_CONTROLLER_BUTTON_DPAD_RIGHT;

// The pads' buttons each give their key (present/game_pad.h), the triggers and the stick
// included; Start opens the help card, and neither it nor the button that closes the card
// reaches the machine; a held d-pad repeats; the pad can be unplugged and plugged again.
TEST_F(WindowTest, AGamePadsButtonsReachTheMachineAsTheirKeys) {
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok());
  std::vector<std::string> env = Env();
  env.push_back("LAIA_PROBE_PAD=" + pad.Path());
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  Child child({self, "--window-probe", "keys"}, env, "");
  const unsigned long window = session_->FindWindow(child.Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  pad.Open(child);

  struct PadCase {
    const char* what;
    std::vector<std::string> lines;
    const char* expectedBytes;
  };
  const PadCase cases[] = {
      {"A is Enter", {Button(kPadA, 1), Button(kPadA, 0)}, " 0D"},
      {"B is Backspace", {Button(kPadB, 1), Button(kPadB, 0)}, " 08"},
      {"X is 1", {Button(kPadX, 1), Button(kPadX, 0)}, " 31"},
      {"Y is 2", {Button(kPadY, 1), Button(kPadY, 0)}, " 32"},
      {"LB is 3", {Button(kPadLB, 1), Button(kPadLB, 0)}, " 33"},
      {"RB is 4", {Button(kPadRB, 1), Button(kPadRB, 0)}, " 34"},
      {"LT is 5",
       {Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 32767), Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, 0)},
       " 35"},
      {"RT is 6",
       {Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 30000), Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 0)},
       " 36"},
      {"Back is 7", {Button(kPadBack, 1), Button(kPadBack, 0)}, " 37"},
      {"d-pad up walks up", {Button(kPadUp, 1), Button(kPadUp, 0)}, " 38"},
      {"the stick walks left",
       {Axis(SDL_CONTROLLER_AXIS_LEFTX, -32767), Axis(SDL_CONTROLLER_AXIS_LEFTX, 0)},
       " 34"},
      {"the stick walks down, not in the dead zone",
       {Axis(SDL_CONTROLLER_AXIS_LEFTY, 9000), Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767),
        Axis(SDL_CONTROLLER_AXIS_LEFTY, 0)},
       " 32"},
  };
  for (const PadCase& c : cases) {
    for (const std::string& line : c.lines) pad.Do(child, line);
    EXPECT_TRUE(ReportsAddUpTo(child, c.expectedBytes)) << c.what;
  }

  // Start: the help card; A closes it; neither ends the pause.
  pad.Do(child, Button(kPadStart, 1));
  pad.Do(child, Button(kPadStart, 0));
  EXPECT_TRUE(WaitForCard(window)) << "Start shows the help card";
  pad.Do(child, Button(kPadA, 1));
  pad.Do(child, Button(kPadA, 0));
  EXPECT_TRUE(WaitForCard(window, false)) << "A closes it";
  pad.Do(child, Button(kPadY, 1));
  pad.Do(child, Button(kPadY, 0));
  EXPECT_EQ(child.ReadLine(5), std::optional<std::string>("keys: 32")) << "after the card";

  // The d-pad held for 1.5 s: a step at once, then repeats.
  const auto held = std::chrono::steady_clock::now();
  pad.Do(child, Button(kPadRight, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(1300));
  pad.Do(child, Button(kPadRight, 0));
  // From before the press went out to after the release had time to arrive.
  const double heldFor =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - held).count();
  int steps = 0;
  while (const auto line = child.ReadLine(0.6)) {
    std::string rest = *line;
    ASSERT_EQ(rest.rfind("keys:", 0), 0u) << rest;
    rest.erase(0, 5);
    for (; rest.rfind(" 36", 0) == 0; rest.erase(0, 3)) ++steps;
    EXPECT_EQ(rest, "") << *line;
  }
  // A step at once, then one 0.4 s later and every 0.16 s: fewer when the machine is busy,
  // never more than the time held allows.
  EXPECT_GE(steps, 4);
  EXPECT_LE(steps, 1 + 1 + static_cast<int>((heldFor - 0.4) / 0.16)) << "held " << heldFor << " s";

  // Unplugged and plugged in again, the pad goes on working.
  pad.Do(child, "unplug");
  pad.Do(child, "plug");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  pad.Do(child, Button(kPadX, 1));
  pad.Do(child, Button(kPadX, 0));
  EXPECT_EQ(child.ReadLine(5), std::optional<std::string>("keys: 31")) << "after plugging again";

  session_->RequestClose(window);
  EXPECT_EQ(child.WaitExit(10), std::optional<int>(0));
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

// The window where it stands once it has stood still for a moment: x, y, w, h.
std::array<int, 4> SettledPlacement(XSession& session, unsigned long window) {
  std::array<int, 4> last{-1, -1, -1, -1};
  for (int look = 0; look < 40; ++look) {
    int x = 0, y = 0, w = 0, h = 0, left = 0, right = 0, top = 0, bottom = 0;
    if (!session.Placement(window, x, y, w, h, left, right, top, bottom)) break;
    const std::array<int, 4> now{x, y, w, h};
    if (now == last) break;
    last = now;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  return last;
}

std::string Where(const std::array<int, 4>& p) {
  return std::to_string(p[2]) + "x" + std::to_string(p[3]) + " at " + std::to_string(p[0]) + "," +
         std::to_string(p[1]);
}

#if defined(LAIA_GAME) && defined(LAIA_PICTURES)
// The window comes back at the size and place it was left at, and in full screen if it was
// left so; a remembered place off every screen is not used.
TEST_F(WindowTest, ComesBackAtItsSizeAndPlaceAndIgnoresAPlaceOffTheScreen) {
  std::array<int, 4> left{};
  {
    Child game({LAIA_GAME}, Env(), LAIA_PICTURES);
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    ASSERT_TRUE(ResizeTo(window, 640, 480));
    ASSERT_EQ(RunCommand({"xdotool", "windowmove", std::to_string(window), "300", "200"}, Env()),
              0);
    WaitUntilSettled(window);
    left = SettledPlacement(*session_, window);
    session_->RequestClose(window);
    ASSERT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  EXPECT_EQ(left[2], 640);
  EXPECT_EQ(left[3], 480);
  EXPECT_NE(Remembered().find("window=" + std::to_string(left[0]) + "," + std::to_string(left[1]) +
                              ",640,480\n"),
            std::string::npos)
      << Where(left) << " remembered as\n"
      << Remembered();
  {
    Child game({LAIA_GAME}, Env(), LAIA_PICTURES);
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    const std::array<int, 4> back = SettledPlacement(*session_, window);
    EXPECT_EQ(back, left) << "came back at " << Where(back) << ", left at " << Where(left);
    if (session_->HasWindowManager()) {
      Key(window, "F11");
      EXPECT_TRUE(WaitForSize(window, kDesktopWidth, kDesktopHeight)) << "full screen";
    }
    session_->RequestClose(window);
    ASSERT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  if (session_->HasWindowManager()) {
    EXPECT_NE(Remembered().find("fullscreen=1"), std::string::npos) << Remembered();
    Child game({LAIA_GAME}, Env(), LAIA_PICTURES);
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    EXPECT_TRUE(WaitForSize(window, kDesktopWidth, kDesktopHeight)) << "back in full screen";
    Key(window, "F11");
    EXPECT_TRUE(WaitForSize(window, 640, 480)) << "and out of it at the size it was left at";
    session_->RequestClose(window);
    ASSERT_EQ(game.WaitExit(10), std::optional<int>(0));
  }

  // Off every screen: the window opens as on a first run, 4:3 and wholly on the desktop.
  std::ofstream(MemoryFile()) << "help-seen=1\nwindow=5000,4000,640,480\nfullscreen=0\n";
  Child game({LAIA_GAME}, Env(), LAIA_PICTURES);
  const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  const std::array<int, 4> fresh = SettledPlacement(*session_, window);
  EXPECT_EQ(fresh[2] * 3, fresh[3] * 4) << Where(fresh);
  EXPECT_GT(fresh[2], 640) << Where(fresh);
  EXPECT_GE(fresh[0], 0) << Where(fresh);
  EXPECT_LE(fresh[0] + fresh[2], kDesktopWidth) << Where(fresh);
  EXPECT_LE(fresh[1] + fresh[3], kDesktopHeight) << Where(fresh);
  session_->RequestClose(window);
  EXPECT_EQ(game.WaitExit(10), std::optional<int>(0));
}
#endif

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

// The tokens of a replay, and its first line.
std::vector<std::string> ReplayTokens(const std::string& path, std::string* header = nullptr) {
  std::ifstream file(path);
  std::string first;
  std::getline(file, first);
  if (header != nullptr) *header = first;
  std::vector<std::string> tokens;
  for (std::string line; std::getline(file, line);) {
    std::istringstream words(line.substr(0, line.find('#')));
    for (std::string word; words >> word;) tokens.push_back(word);
  }
  return tokens;
}

std::vector<std::string> KeysOf(const std::vector<std::string>& tokens) {
  std::vector<std::string> keys;
  for (const std::string& token : tokens) {
    if (token.rfind("wait=", 0) != 0) keys.push_back(token);
  }
  return keys;
}

std::string ScriptOf(const std::string& header, const std::vector<std::string>& tokens) {
  std::string script = header + "\n";
  for (const std::string& token : tokens) script += token + " ";
  return script;
}

// A first run of the game: the help card comes by itself on the first world screen, and
// F1 brings it back; the game never sees the keys that open and close it (the recording
// holds none of them), and the arrows walk as the digits. The next run shows no card.
TEST_F(WindowTest, TheHelpCardComesOnAFirstRunAndWithF1AndTheArrowsWalk) {
  const std::vector<Expected>& stops = OpeningStops();
  ASSERT_EQ(stops[10].width, 640) << "the world screen comes last";
  FirstRun();
  const std::string replay =
      testing::TempDir() + "laia_window_help_" + std::to_string(getpid()) + ".keys";
  std::remove(replay.c_str());
  Shot walked;
  {
    Child game({LAIA_GAME, "--record", replay}, Env(), LAIA_PICTURES);
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    for (std::size_t i = 0; i < 10; ++i) {
      const Verdict v = WaitForScreen(window, stops[i], kTolerance, 20);
      ASSERT_EQ(v.mismatches, 0) << "stop " << i << ": " << Describe(v);
      EXPECT_EQ(CardPixels(session_->Capture(window)), 0) << "no card in the opening";
      Key(window, "space");
    }
    ASSERT_TRUE(WaitForCard(window, true, 20)) << "the help card on the first world screen";
    EXPECT_NE(Remembered().find("help-seen=1"), std::string::npos) << Remembered();
    Key(window, "space");
    Verdict v = WaitForScreen(window, stops[10], 0);
    EXPECT_EQ(v.mismatches, 0) << "the card closed, the map as it was: " << Describe(v);
    Key(window, "F1");
    EXPECT_TRUE(WaitForCard(window)) << "F1 opens the card";
    Key(window, "F1");
    v = WaitForScreen(window, stops[10], 0);
    EXPECT_EQ(v.mismatches, 0) << "F1 closes it: " << Describe(v);
    Key(window, "F1");
    EXPECT_TRUE(WaitForCard(window));
    Key(window, "6");
    v = WaitForScreen(window, stops[10], 0);
    EXPECT_EQ(v.mismatches, 0) << "the 6 that closed the card walked nowhere: " << Describe(v);
    for (const char* arrow : {"Right", "Down", "Left", "Up"}) {
      Key(window, arrow);
      walked = Settled(*session_, window);
    }
    EXPECT_EQ(CardPixels(walked), 0);
    session_->RequestClose(window);
    ASSERT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  std::string header;
  const std::vector<std::string> tokens = ReplayTokens(replay, &header);
  std::remove(replay.c_str());
  std::vector<std::string> expected(10, "Space");
  expected.insert(expected.end(), {"6", "2", "4", "8"});
  EXPECT_EQ(KeysOf(tokens), expected) << "the game took the opening's keys and the arrows' digits";
  EXPECT_TRUE(ShowsTheSame(walked, RunnerScreen(ScriptOf(header, tokens))))
      << "the replay of the walk";

  // The next run: the card was seen; the world screen comes plain.
  Child game({LAIA_GAME}, Env(), LAIA_PICTURES);
  const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  for (std::size_t i = 0; i < 10; ++i) {
    ASSERT_EQ(WaitForScreen(window, stops[i], kTolerance, 20).mismatches, 0) << "stop " << i;
    Key(window, "space");
  }
  const Verdict v = WaitForScreen(window, stops[10], 0, 20);
  EXPECT_EQ(v.mismatches, 0) << "no card on a second run: " << Describe(v);
  session_->RequestClose(window);
  EXPECT_EQ(game.WaitExit(10), std::optional<int>(0));
}

// The whole game with a (virtual) game pad: A through the opening, the d-pad and the stick
// walk, recorded as the game took them; and a battle command, X for 1 and A for Enter.
TEST_F(WindowTest, AGamePadPlaysTheOpeningAWalkAndABattleCommand) {
  const std::vector<Expected>& stops = OpeningStops();
  const std::string replay =
      testing::TempDir() + "laia_window_pad_" + std::to_string(getpid()) + ".keys";
  std::remove(replay.c_str());
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  Shot walked;
  {
    VirtualPad pad;
    ASSERT_TRUE(pad.Ok());
    std::vector<std::string> env = Env();
    env.insert(env.end(), {"LAIA_PROBE_PAD=" + pad.Path(), "LAIA_PROBE_REPLAY=" + replay});
    Child game({self, "--window-probe", "game-recorded"}, env, "");
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    pad.Open(game);
    for (std::size_t i = 0; i < stops.size(); ++i) {
      const Verdict v = WaitForScreen(window, stops[i], kTolerance, 20);
      ASSERT_EQ(v.mismatches, 0) << "stop " << i << ": " << Describe(v);
      if (i + 1 == stops.size()) break;
      pad.Do(game, Button(kPadA, 1));
      pad.Do(game, Button(kPadA, 0));
    }
    pad.Do(game, Button(kPadRight, 1));
    pad.Do(game, Button(kPadRight, 0));
    Settled(*session_, window);
    pad.Do(game, Axis(SDL_CONTROLLER_AXIS_LEFTY, 32767));
    pad.Do(game, Axis(SDL_CONTROLLER_AXIS_LEFTY, 0));
    walked = Settled(*session_, window);
    session_->RequestClose(window);
    ASSERT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  std::string header;
  const std::vector<std::string> tokens = ReplayTokens(replay, &header);
  std::remove(replay.c_str());
  std::vector<std::string> expected(10, "Enter");
  expected.insert(expected.end(), {"6", "2"});
  EXPECT_EQ(KeysOf(tokens), expected) << "A is Enter; the d-pad and the stick walk";
  EXPECT_TRUE(ShowsTheSame(walked, RunnerScreen(ScriptOf(header, tokens))))
      << "the replay of the walk";

  // The battle: at its turn screen the command 1, typed with X and ended with A, is what
  // the battle takes (the recording holds it), and the screen moves on from the turn screen.
  const std::string battleReplay = replay + ".battle";
  VirtualPad pad;
  ASSERT_TRUE(pad.Ok());
  std::vector<std::string> env = Env();
  env.insert(env.end(), {"LAIA_PROBE_PAD=" + pad.Path(), "LAIA_PROBE_REPLAY=" + battleReplay});
  {
    Child battle({self, "--window-probe", "battle-recorded"}, env, "");
    const unsigned long window = session_->FindWindow(battle.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    pad.Open(battle);
    const Shot turn = Settled(*session_, window);
    ASSERT_GT(LitBox(turn).w, 0) << "the turn screen";
    pad.Do(battle, Button(kPadX, 1));
    pad.Do(battle, Button(kPadX, 0));
    pad.Do(battle, Button(kPadA, 1));
    pad.Do(battle, Button(kPadA, 0));
    bool movedOn = false;
    for (int look = 0; look < 100 && !movedOn; ++look) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      movedOn = session_->Capture(window).rgb != turn.rgb;
    }
    EXPECT_TRUE(movedOn) << "the command was carried out";
    session_->RequestClose(window);
    EXPECT_EQ(battle.WaitExit(10), std::optional<int>(0));
  }
  EXPECT_EQ(KeysOf(ReplayTokens(battleReplay)), (std::vector<std::string>{"1", "Enter"}));
  std::remove(battleReplay.c_str());
}

// The game's end (its closing scene): the last picture stays, dimmed, under the end card;
// Play again (Enter) starts the game anew in the same window, from its opening to the
// title. Quit (Esc) ends the program with 0.
TEST_F(WindowTest, TheEndCardPlaysAgainToTheTitleOrQuits) {
  const std::vector<Expected>& stops = OpeningStops();
  char self[4096] = {};
  ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
  {
    Child game({self, "--window-probe", "ending"}, Env(), "");
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    // The closing circles and "Thanks for playing!" for 7 s, then the card.
    ASSERT_TRUE(WaitForCard(window, true, 60)) << "the end card";
    const Shot ended = session_->Capture(window);
    EXPECT_GT(LitBox(ended).w, 0) << "the last picture stays under the card";
    Key(window, "Return");
    for (std::size_t i = 0; i <= 4; ++i) {
      const Verdict v = WaitForScreen(window, stops[i], kTolerance, 20);
      ASSERT_EQ(v.mismatches, 0) << "the new game's stop " << i << ": " << Describe(v);
      if (i < 4) Key(window, "space");
    }
    session_->RequestClose(window);
    EXPECT_EQ(game.WaitExit(10), std::optional<int>(0));
  }
  Child game({self, "--window-probe", "ending"}, Env(), "");
  const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
  ASSERT_NE(window, 0u) << "no window appeared";
  ASSERT_TRUE(WaitForCard(window, true, 60)) << "the end card";
  Key(window, "Escape");
  EXPECT_EQ(game.WaitExit(10), std::optional<int>(0)) << "Quit ends the program";
}

// Without any picture the window says so in a card of its own before the game starts;
// Esc leaves, Enter starts the game anyway. Leaving there records nothing: a replay of an
// earlier game in the file --record names stays as it was.
TEST_F(WindowTest, MissingPicturesAreToldInTheWindow) {
  const std::filesystem::path empty =
      std::filesystem::path(testing::TempDir()) / ("laia_nopictures_" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  const std::string earlier = "W 1\nK 1c 0d\nW 2\n";
  std::ofstream(empty / "x.keys", std::ios::binary) << earlier;
  for (const char* answer : {"Escape", "Return"}) {
    // Recording into a path relative to the folder the game was started in.
    Child game({LAIA_GAME, "--dir", empty.string(), "--record", "x.keys"}, Env(), empty.string());
    const unsigned long window = session_->FindWindow(game.Pid(), kTitle, 10);
    ASSERT_NE(window, 0u) << "no window appeared";
    EXPECT_TRUE(WaitForCard(window)) << "the notice";
    Key(window, answer);
    if (std::string(answer) == "Escape") {
      EXPECT_EQ(game.WaitExit(10), std::optional<int>(0)) << "Esc quits";
      std::ifstream kept(empty / "x.keys", std::ios::binary);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), earlier)
          << "./x.keys was replaced";
      EXPECT_FALSE(std::filesystem::exists(empty / "x.keys.recording"));
    } else {
      // The game's first timed pause on the black world screen, with no card over it.
      const Verdict v = WaitForScreen(window, OpeningStops()[0], kTolerance, 20);
      EXPECT_EQ(v.mismatches, 0) << "the game started: " << Describe(v);
      session_->RequestClose(window);
      EXPECT_EQ(game.WaitExit(10), std::optional<int>(0));
    }
  }
  std::filesystem::remove_all(empty);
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
      // Wine's own configuration folder may be new: the help card of a first run comes on
      // the world screen, and a key closes it.
      if (i + 1 == stops.size() && WaitForCard(window, true, 3)) Key(window, "space");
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

// `then` is a shell step run in `folder` before the game starts.
Said RunLaia(const std::string& program, const std::vector<std::string>& arguments,
             const std::string& folder, const std::string& then = "") {
  const std::string base = testing::TempDir() + "laia_cli_" + std::to_string(getpid());
  std::string command = "cd '" + folder + "' && " + then +
                        "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= '" + program + "'";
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
  // The keys, the port's own among them.
  for (const char* key :
       {"8 2 4 6", "arrows", "Enter", "Backspace", "F1", "F11", "Game pad", "--no-arrows"}) {
    EXPECT_NE(said.out.find(key), std::string::npos) << key << " in:\n" << said.out;
  }
  // Each option is told once.
  for (const std::string option : {"--dir", "--record", "--no-arrows", "--help", "--version"}) {
    std::size_t lines = 0;
    for (std::size_t at = said.out.find("\n  " + option + " "); at != std::string::npos;
         at = said.out.find("\n  " + option + " ", at + 1)) {
      ++lines;
    }
    EXPECT_EQ(lines, 1u) << option << " in:\n" << said.out;
  }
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
  // Started in a folder removed since: the pictures beside the program, and no crash.
  said = RunLaia(LAIA_GAME, {}, scratch.string(), "mkdir gone && cd gone && rmdir ../gone && ");
  EXPECT_EQ(said.status, 1) << "no display here, and nothing worse: " << said.err;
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

#if defined(LAIA_SOURCE_DIR)
// ./play builds in its own folder but starts the game in the player's, so that a relative
// path (--record bug.keys) lands where the player is. Played here with a set-up and a game
// that only say where they run.
TEST(PlayScript, StartsTheGameInThePlayersFolder) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(testing::TempDir()) / ("laia_play_" + std::to_string(getpid()));
  const fs::path player = root / "player folder";
  fs::remove_all(root);
  fs::create_directories(root / "repo" / "tools");
  fs::create_directories(root / "repo" / "build");
  fs::create_directories(player);
  fs::copy_file(fs::path(LAIA_SOURCE_DIR) / "play", root / "repo" / "play");
  std::ofstream(root / "repo" / "tools" / "setup.sh") << "#!/bin/sh\nexit 0\n";
  std::ofstream(root / "repo" / "build" / "laia") << "#!/bin/sh\npwd\nprintf '%s\\n' \"$@\"\n";
  for (const fs::path& script :
       {root / "repo" / "tools" / "setup.sh", root / "repo" / "build" / "laia"}) {
    fs::permissions(script, fs::perms::owner_all, fs::perm_options::add);
  }
  const fs::path out = root / "out.txt";
  ASSERT_EQ(RunCommand({"sh", "-c",
                        "cd '" + player.string() + "' && ../repo/play --record x.keys >'" +
                            out.string() + "'"},
                       {}),
            0);
  std::ifstream said(out);
  const std::string text((std::istreambuf_iterator<char>(said)), {});
  EXPECT_EQ(text, player.string() + "\n--record\nx.keys\n");
  fs::remove_all(root);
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
