#include "backends/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "backends/sdl/keymap.h"
#include "backends/sdl/window_size.h"
#include "present/frame_copy.h"
#include "present/pacing.h"
#include "present/placement.h"
#include "services/services.h"

namespace laia::platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
using present::FramePacer;

// The window manager tells its frame only once the window is shown; until then, leave room
// for a title bar and thin borders.
constexpr Frame kAssumedFrame{4, 30, 4, 6};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

}  // namespace

double SecondsSinceLocalMidnight() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t whole = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &whole);
#else
  localtime_r(&whole, &local);
#endif
  const double fraction = std::clamp(
      Seconds(now - std::chrono::system_clock::from_time_t(whole)).count(), 0.0, 0.999999);
  const double seconds =
      local.tm_hour * 3600.0 + local.tm_min * 60.0 + std::min(local.tm_sec, 59) + fraction;
  return std::clamp(seconds, 0.0, 86399.999999);
}

struct SdlBackend::Window {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* source = nullptr;  // the adapter's screen, one texel per pixel
  SDL_Texture* sharp = nullptr;   // the same blown up by a whole factor
  int sourceWidth = 0, sourceHeight = 0;
  int sharpWidth = 0, sharpHeight = 0;

  present::FrameCopy frame;
  bool haveFrame = false;
  bool sourceStale = true;  // the frame changed since it was uploaded
  bool sharpStale = true;   // the source or the factor changed since the sharp copy
  bool drawPending = true;  // the window does not show the latest frame yet

  FramePacer pacer{Clock::now(), FramePacer::PeriodFor(60)};

  PcKeyboard keyboard;
  std::optional<bool> wantFullScreen;  // asked for and not yet applied

  Identity identity;

  ~Window() {
    if (sharp != nullptr) SDL_DestroyTexture(sharp);
    if (source != nullptr) SDL_DestroyTexture(source);
    if (renderer != nullptr) SDL_DestroyRenderer(renderer);
    if (window != nullptr) SDL_DestroyWindow(window);
    // SDL's video subsystem stays up until the process ends: shutting it down unloads the
    // X and D-Bus libraries, whose own leftovers would then show up as leaks.
  }

  void ReadRefreshRate() {
    SDL_DisplayMode mode{};
    const int display = SDL_GetWindowDisplayIndex(window);
    int hz = 60;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      hz = mode.refresh_rate;
    }
    pacer.SetPeriod(FramePacer::PeriodFor(hz));
  }

  void Open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) Fail("cannot start the display");
    // With no display at all SDL falls back to drawing into memory, where nobody would
    // ever see the game: that is no window.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (driver.empty() || driver == "offscreen" || driver == "dummy") {
      SDL_SetError("no display to show it on (video driver \"%s\")", driver.data());
      Fail("cannot open a window");
    }
    // Created at its final size and place: a window manager places a window when it is
    // first shown and may not follow a hidden window's later moves.
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const Rect area{usable.x, usable.y, usable.w, usable.h};
    const Rect start = StartWindow(area, kAssumedFrame);
    window = SDL_CreateWindow(identity.title.c_str(), start.x, start.y, start.w, start.h,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window == nullptr) Fail("cannot open a window");
    SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
    SetIcon();

    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) Fail("cannot draw into the window");
    ReadRefreshRate();

    // The keyboard is read key by key (keymap.h); no text input, no input method popping up.
    SDL_StopTextInput();
    SDL_ShowWindow(window);
    FitToFrame(area, start);
    // Told again now that the window is shown: the hints given to the hidden window do not
    // all reach the window manager.
    SDL_SetWindowMinimumSize(window, kMinimumWindowWidth, kMinimumWindowHeight);
    Draw();
  }

  // Once shown, the window manager tells the frame it drew; when that differs from the one
  // assumed, the window moves (and shrinks, if it no longer fits) to be centred with it.
  void FitToFrame(const Rect& area, const Rect& start) {
    Frame drawn;
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    for (;;) {
      SDL_PumpEvents();
      if (SDL_GetWindowBordersSize(window, &drawn.top, &drawn.left, &drawn.bottom, &drawn.right) ==
              0 &&
          drawn.top + drawn.left + drawn.bottom + drawn.right > 0) {
        break;
      }
      if (Clock::now() >= until) return;  // no frame, or none told: leave it as it is
      SDL_Delay(5);
    }
    const Rect fitted = StartWindow(area, drawn);
    if (fitted.w != start.w || fitted.h != start.h) SDL_SetWindowSize(window, fitted.w, fitted.h);
    if (fitted.x != start.x || fitted.y != start.y)
      SDL_SetWindowPosition(window, fitted.x, fitted.y);
  }

  void SetIcon() {
    const int side = identity.iconSide;
    if (side <= 0 || identity.icon.size() != std::size_t(side) * std::size_t(side)) return;
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(identity.icon.data(), side, side, 32,
                                                           side * 4, SDL_PIXELFORMAT_ARGB8888);
    if (icon == nullptr) return;  // the window works without one
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }

  void DropTextures() {
    if (sharp != nullptr) SDL_DestroyTexture(sharp);
    if (source != nullptr) SDL_DestroyTexture(source);
    sharp = source = nullptr;
    sourceWidth = sourceHeight = sharpWidth = sharpHeight = 0;
    sourceStale = sharpStale = drawPending = true;
  }

  bool Upload() {
    if (source == nullptr || sourceWidth != frame.Width() || sourceHeight != frame.Height()) {
      if (source != nullptr) SDL_DestroyTexture(source);
      source = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 frame.Width(), frame.Height());
      if (source == nullptr) return false;
      sourceWidth = frame.Width();
      sourceHeight = frame.Height();
      SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
    }
    void* texels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(source, nullptr, &texels, &pitch) != 0) return false;
    frame.ToArgb(static_cast<std::uint32_t*>(texels), pitch);
    SDL_UnlockTexture(source);
    sourceStale = false;
    sharpStale = true;
    return true;
  }

  // Blows the source up by `factor` into the sharp texture; false if the renderer cannot.
  bool MakeSharp(int factor) {
    const int w = sourceWidth * factor, h = sourceHeight * factor;
    if (sharp == nullptr || sharpWidth != w || sharpHeight != h) {
      if (sharp != nullptr) SDL_DestroyTexture(sharp);
      sharp = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
      if (sharp == nullptr) return false;
      sharpWidth = w;
      sharpHeight = h;
      SDL_SetTextureScaleMode(sharp, SDL_ScaleModeLinear);
      sharpStale = true;
    }
    if (sharpStale) {
      if (SDL_SetRenderTarget(renderer, sharp) != 0) return false;
      SDL_RenderCopy(renderer, source, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      sharpStale = false;
    }
    return true;
  }

  void Draw() {
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (haveFrame && frame.Width() > 0 && frame.Height() > 0 && (!sourceStale || Upload())) {
      int outputWidth = 0, outputHeight = 0;
      SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
      const present::ImagePlacement placement =
          present::PlaceImage(outputWidth, outputHeight, frame.Width(), frame.Height());
      const SDL_Rect target{placement.image.x, placement.image.y, placement.image.w,
                            placement.image.h};
      const bool exact = frame.Width() * placement.upscale == target.w &&
                         frame.Height() * placement.upscale == target.h;
      if (target.w > 0) {
        if (exact || placement.upscale == 1 || !MakeSharp(placement.upscale)) {
          // A whole multiple needs no smoothing; a picture bigger than the window is only
          // shrunk.
          SDL_SetTextureScaleMode(source, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
          SDL_RenderCopy(renderer, source, nullptr, &target);
          SDL_SetTextureScaleMode(source, SDL_ScaleModeNearest);
        } else {
          SDL_RenderCopy(renderer, sharp, nullptr, &target);
        }
      }
    }
    SDL_RenderPresent(renderer);
    pacer.Presented(Clock::now());
    drawPending = false;
  }

  void DrawIfDue() {
    if (drawPending && pacer.MayPresent(Clock::now())) Draw();
  }

  bool IsFullScreen() const {
    return (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) ==
           SDL_WINDOW_FULLSCREEN_DESKTOP;
  }

  // A press of F11 or Alt+Enter only notes the state asked for; presses that pile up while
  // the window manager is busy with the last switch count as one (the last one asked).
  void ToggleFullScreen() { wantFullScreen = !(wantFullScreen ? *wantFullScreen : IsFullScreen()); }

  void ApplyFullScreen() {
    if (!wantFullScreen) return;
    const bool want = *wantFullScreen;
    wantFullScreen.reset();
    if (want == IsFullScreen()) return;
    // Desktop full screen keeps the display's mode; leaving it gives back the window size
    // the player had. The pointer has no business on a full-screen game.
    if (SDL_SetWindowFullscreen(window, want ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0) {
      SDL_ShowCursor(want ? SDL_DISABLE : SDL_ENABLE);
    }
    drawPending = true;
  }

  // Takes in every event waiting; true when one was a key for the machine. A close request
  // goes first, ahead of whatever came before it, and ends the program.
  bool Drain() {
    SDL_PumpEvents();
    SDL_Event event;
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) throw ProgramEnd{0};
    bool key = false;
    while (SDL_PollEvent(&event) != 0) key = Handle(event) || key;
    ApplyFullScreen();
    return key;
  }

  // Handles one event; true when it was a key for the machine.
  bool Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        throw ProgramEnd{0};
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        const KeyOutcome out = event.type == SDL_KEYDOWN
                                   ? keyboard.Down(event.key.keysym.scancode, event.key.keysym.mod,
                                                   event.key.repeat != 0)
                                   : keyboard.Up(event.key.keysym.scancode);
        if (out.toggleFullScreen) ToggleFullScreen();
        for (const KeyEvent& key : out.keys) KeyDown(key);
        return !out.keys.empty();
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            keyboard.FocusLost();
            break;
          case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            ReadRefreshRate();
            drawPending = true;
            break;
          case SDL_WINDOWEVENT_SHOWN:
          case SDL_WINDOWEVENT_EXPOSED:
          case SDL_WINDOWEVENT_SIZE_CHANGED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
            drawPending = true;  // the window's content is gone or has to fit a new size
            break;
          default:
            break;
        }
        return false;
      case SDL_RENDER_TARGETS_RESET:
        sharpStale = drawPending = true;
        return false;
      case SDL_RENDER_DEVICE_RESET:
        DropTextures();
        return false;
      default:
        return false;
    }
  }
};

SdlBackend::SdlBackend(Identity identity) : window_(std::make_unique<Window>()) {
  window_->identity = std::move(identity);
  window_->Open();
}

SdlBackend::~SdlBackend() = default;

double SdlBackend::Now() {
  return SecondsSinceLocalMidnight();
}

void SdlBackend::Present(const ScreenView& screen) {
  Window& w = *window_;
  if (w.frame.Update(screen) || !w.haveFrame) {
    w.haveFrame = true;
    w.sourceStale = true;
    w.drawPending = true;
  }
  w.DrawIfDue();
}

void SdlBackend::Wait(WaitReason reason, double seconds) {
  Window& w = *window_;
  const auto start = Clock::now();
  std::optional<Clock::time_point> deadline;
  if (seconds >= 0) {
    deadline = start + std::chrono::duration_cast<Clock::duration>(Seconds(seconds));
  }
  // A poll that finds no key sleeps until the next display refresh or the next key; one
  // that finds keys waiting (no time given) only takes in what the keyboard sent meanwhile.
  if (reason == WaitReason::Poll) {
    const auto refresh = w.pacer.NextTickAfter(start);
    if (!deadline || refresh < *deadline) deadline = refresh;
  }

  // Whatever the keyboard sent while the game was busy goes in first, even when the wait
  // is over at once.
  if (w.Drain()) return;

  for (;;) {
    w.DrawIfDue();
    auto now = Clock::now();
    if (deadline && now >= *deadline) return;
    std::optional<Clock::time_point> wake = deadline;
    if (w.drawPending && (!wake || w.pacer.NextPresent() < *wake)) wake = w.pacer.NextPresent();
    int timeout = -1;
    if (wake) {
      const double ms = std::ceil(Seconds(*wake - now).count() * 1000.0);
      timeout = static_cast<int>(std::clamp(ms, 0.0, 1.0e6));
    }
    if (SDL_WaitEventTimeout(nullptr, timeout) != 0 && w.Drain()) return;
  }
}

}  // namespace laia::platform::sdl
