#include "backends/sdl/sdl_backend.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "backends/sdl/keymap.h"
#include "backends/sdl/pacing.h"
#include "backends/sdl/window_memory.h"
#include "backends/sdl/window_size.h"
#include "present/frame_copy.h"
#include "present/game_pad.h"
#include "present/placement.h"
#include "services/services.h"

namespace laia::platform::sdl {

namespace {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

// The window manager tells its frame only once the window is shown; until then, leave room
// for a title bar and thin borders.
constexpr Frame kAssumedFrame{4, 30, 4, 6};

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error(what + ": " + SDL_GetError());
}

// SDL's names for a game controller's buttons, as the standard layout numbers them.
std::optional<present::PadButton> PadButtonOf(std::uint8_t button) {
  using present::PadButton;
  switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
      return PadButton::South;
    case SDL_CONTROLLER_BUTTON_B:
      return PadButton::East;
    case SDL_CONTROLLER_BUTTON_X:
      return PadButton::West;
    case SDL_CONTROLLER_BUTTON_Y:
      return PadButton::North;
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButton::Back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
      return PadButton::Guide;
    case SDL_CONTROLLER_BUTTON_START:
      return PadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
      return PadButton::LeftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
      return PadButton::RightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return PadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return PadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return PadButton::Up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return PadButton::Down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return PadButton::Left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return PadButton::Right;
    default:
      return std::nullopt;  // the extra buttons of some pads (paddles, a share button)
  }
}

// An axis of SDL's, -32768..32767, as -1..1.
double AxisShare(std::int16_t value) {
  return std::clamp(value / 32767.0, -1.0, 1.0);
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
  Settings settings;
  WindowMemory memory;           // what is remembered now, saved when it changes and at the end
  bool rememberedPlace = false;  // the window opened where it was left
  bool closed = false;           // the player closed the window

  // The card over the picture: the help card, which any key closes, or a question, which
  // only its answer closes.
  enum class Showing { Nothing, Help, Question };
  Showing showing = Showing::Nothing;
  std::optional<bool> answer;
  present::Card card;
  SDL_Texture* cardTexture = nullptr;  // the card's pixels, made again when the renderer lost them
  int cardWidth = 0, cardHeight = 0;
  std::vector<SDL_Scancode> swallowed;  // keys a card took, whose repeats it takes too

  // The game pads plugged in, by SDL's instance number.
  struct Pad {
    SDL_GameController* controller = nullptr;
    present::PadWalker walker;
    bool leftTrigger = false, rightTrigger = false;
    double x = 0, y = 0;  // the left stick
  };
  std::map<SDL_JoystickID, Pad> pads;
  const Clock::time_point epoch = Clock::now();

  ~Window() {
    SaveMemory();
    for (auto& [id, pad] : pads) SDL_GameControllerClose(pad.controller);
    if (cardTexture != nullptr) SDL_DestroyTexture(cardTexture);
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
    // Pads are a bonus: a system without the joystick part still plays with the keyboard.
    SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
    // Created at its final size and place: a window manager places a window when it is
    // first shown and may not follow a hidden window's later moves.
    SDL_Rect usable{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
    const Rect area{usable.x, usable.y, usable.w, usable.h};
    Rect start = StartWindow(area, kAssumedFrame);
    if (!settings.memoryFile.empty()) {
      if (const std::optional<WindowMemory> loaded = LoadWindowMemory(settings.memoryFile)) {
        memory = *loaded;
      }
    }
    if (memory.window) {
      std::vector<Rect> displays;
      for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
        SDL_Rect d{};
        if (SDL_GetDisplayUsableBounds(i, &d) == 0 || SDL_GetDisplayBounds(i, &d) == 0) {
          displays.push_back({d.x, d.y, d.w, d.h});
        }
      }
      if (const std::optional<Rect> place = UsableWindow(*memory.window, displays)) {
        start = *place;
        rememberedPlace = true;
      }
    }
    memory.window = start;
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
    if (rememberedPlace) {
      KeepPlace(start);
    } else {
      FitToFrame(area, start);
    }
    if (memory.fullScreen) wantFullScreen = true;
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

  // A window put back where it was left: once the window manager has drawn its frame, the
  // drawable area is moved back to that place if the frame pushed it.
  void KeepPlace(const Rect& place) {
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    Frame drawn;
    for (;;) {
      SDL_PumpEvents();
      if (SDL_GetWindowBordersSize(window, &drawn.top, &drawn.left, &drawn.bottom, &drawn.right) ==
              0 &&
          drawn.top + drawn.left + drawn.bottom + drawn.right > 0) {
        break;
      }
      if (Clock::now() >= until) return;
      SDL_Delay(5);
    }
    int x = 0, y = 0;
    SDL_GetWindowPosition(window, &x, &y);
    if (x != place.x || y != place.y) SDL_SetWindowPosition(window, place.x, place.y);
  }

  // Notes the window's size and place while it is not full screen.
  void NoteWindow() {
    if (window == nullptr || IsFullScreen()) return;
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_HIDDEN)) != 0) return;
    Rect r;
    SDL_GetWindowPosition(window, &r.x, &r.y);
    SDL_GetWindowSize(window, &r.w, &r.h);
    if (r.w > 0 && r.h > 0) memory.window = r;
  }

  void SaveMemory() {
    if (settings.memoryFile.empty() || window == nullptr) return;
    NoteWindow();
    memory.fullScreen = wantFullScreen ? *wantFullScreen : IsFullScreen();
    SaveWindowMemory(settings.memoryFile, memory);
  }

  double PadTime(Clock::time_point t) const {
    return std::chrono::duration<double>(t - epoch).count();
  }

  // ---- The cards ----

  void MakeCardTexture() {
    const present::CardImage image = present::DrawCard(card);
    if (cardTexture != nullptr) SDL_DestroyTexture(cardTexture);
    cardTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC,
                                    image.width, image.height);
    if (cardTexture != nullptr) {
      SDL_UpdateTexture(cardTexture, nullptr, image.argb.data(), image.width * 4);
    }
    cardWidth = image.width;
    cardHeight = image.height;
  }

  void ShowCard(const present::Card& shown, Showing kind) {
    card = shown;
    MakeCardTexture();
    showing = kind;
    answer.reset();
    drawPending = true;
  }

  void CloseCard() {
    showing = Showing::Nothing;
    drawPending = true;
  }

  void ToggleHelp() {
    if (showing == Showing::Help) {
      CloseCard();
    } else if (showing == Showing::Nothing) {
      ShowCard(present::HelpCard(settings.arrowsWalk), Showing::Help);
    }
  }

  // The first time the world screen polls the keyboard, the game is on the map and waits
  // for the player's first move: the moment to say how to move.
  void HelpOnFirstWorldScreen() {
    if (!settings.helpOnFirstWorldScreen || memory.helpSeen || showing != Showing::Nothing ||
        !haveFrame || frame.Width() != 640 || frame.Height() != 480) {
      return;
    }
    memory.helpSeen = true;
    SaveMemory();
    ShowCard(present::HelpCard(settings.arrowsWalk), Showing::Help);
  }

  // Over the picture: the picture darkened, and the card in the middle of it.
  void DrawCardOver(const SDL_Rect& picture) {
    if (showing == Showing::Nothing) return;
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(
        renderer, 0, 0, 0,
        showing == Showing::Help ? present::kHelpDimAlpha : present::kEndDimAlpha);
    SDL_RenderFillRect(renderer, &picture);
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
    if (cardTexture == nullptr) MakeCardTexture();
    if (cardTexture == nullptr) return;
    const Rect box =
        present::PlaceCard({picture.x, picture.y, picture.w, picture.h}, cardWidth, cardHeight);
    const bool whole = box.w % cardWidth == 0 && box.h % cardHeight == 0;
    SDL_SetTextureScaleMode(cardTexture, whole ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
    const SDL_Rect target{box.x, box.y, box.w, box.h};
    SDL_RenderCopy(renderer, cardTexture, nullptr, &target);
  }

  // A key or a pad's button for the machine; a card takes it instead. True when it went on.
  bool Give(const KeyEvent& key) {
    if (showing == Showing::Help) {
      CloseCard();
      return false;
    }
    if (showing == Showing::Question) return false;
    KeyDown(key);
    return true;
  }

  void Swallow(SDL_Scancode scancode) {
    if (std::find(swallowed.begin(), swallowed.end(), scancode) == swallowed.end()) {
      swallowed.push_back(scancode);
    }
  }

  // ---- The game pads ----

  void PadAdded(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (controller == nullptr) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (pads.count(id) != 0) {
      SDL_GameControllerClose(controller);  // told twice: at the start and as it came
      return;
    }
    pads[id].controller = controller;
  }

  void PadRemoved(SDL_JoystickID id) {
    const auto pad = pads.find(id);
    if (pad == pads.end()) return;
    SDL_GameControllerClose(pad->second.controller);
    pads.erase(pad);
  }

  // A button going down or up; true when a key went to the machine.
  bool PadButton(Pad& pad, present::PadButton button, bool down) {
    const present::PadBinding& binding = present::PadBindingFor(button);
    const double now = PadTime(Clock::now());
    if (showing == Showing::Question) {
      if (down && (button == present::PadButton::South || button == present::PadButton::Start)) {
        answer = true;
      }
      if (down && (button == present::PadButton::East || button == present::PadButton::Back)) {
        answer = false;
      }
      pad.walker.Release();
      return false;
    }
    switch (binding.action) {
      case present::PadAction::Walk: {
        const std::optional<KeyEvent> key = pad.walker.Button(button, down, now);
        if (showing == Showing::Help && down) {
          pad.walker.Release();
          CloseCard();
          return false;
        }
        return key && Give(*key);
      }
      case present::PadAction::Key:
        if (!down) return false;
        if (const std::optional<KeyEvent> key = present::PadKey(binding)) return Give(*key);
        return false;
      case present::PadAction::Help:
        if (down) ToggleHelp();
        return false;
      case present::PadAction::None:
        return false;
    }
    return false;
  }

  bool PadAxis(Pad& pad, std::uint8_t axis, std::int16_t value) {
    const double now = PadTime(Clock::now());
    if (axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
      bool& held = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? pad.leftTrigger : pad.rightTrigger;
      const bool pressed = AxisShare(value) >= present::kTriggerPressed;
      if (pressed == held) return false;
      held = pressed;
      return PadButton(pad,
                       axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? present::PadButton::LeftTrigger
                                                               : present::PadButton::RightTrigger,
                       pressed);
    }
    if (axis == SDL_CONTROLLER_AXIS_LEFTX) pad.x = AxisShare(value);
    if (axis == SDL_CONTROLLER_AXIS_LEFTY) pad.y = AxisShare(value);
    if (axis != SDL_CONTROLLER_AXIS_LEFTX && axis != SDL_CONTROLLER_AXIS_LEFTY) return false;
    const std::optional<KeyEvent> key = pad.walker.Stick(pad.x, pad.y, now);
    if (!key) return false;
    if (showing == Showing::Help) {
      pad.walker.Release();
      CloseCard();
      return false;
    }
    return Give(*key);
  }

  // The walks held on the pads that are due to repeat; true when a key went to the machine.
  bool PadRepeats() {
    const double now = PadTime(Clock::now());
    bool key = false;
    for (auto& [id, pad] : pads) {
      while (const std::optional<KeyEvent> step = pad.walker.Repeat(now)) {
        key = Give(*step) || key;
      }
    }
    return key;
  }

  // When the next held walk repeats, if one is held.
  std::optional<Clock::time_point> NextPadRepeat() const {
    std::optional<double> next;
    for (const auto& [id, pad] : pads) {
      const std::optional<double> due = pad.walker.NextRepeat();
      if (due && (!next || *due < *next)) next = due;
    }
    if (!next) return std::nullopt;
    return epoch +
           std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(*next));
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
    if (cardTexture != nullptr) SDL_DestroyTexture(cardTexture);
    cardTexture = nullptr;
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
        DrawCardOver(target);
      }
    } else if (showing != Showing::Nothing) {
      // No picture yet (a notice before the game starts): the card over the black 4:3 area.
      int outputWidth = 0, outputHeight = 0;
      SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
      const present::Rect area = present::PlaceImage(outputWidth, outputHeight, 640, 480).image;
      DrawCardOver({area.x, area.y, area.w, area.h});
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
    if (SDL_PeepEvents(&event, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0) Close();
    bool key = false;
    while (SDL_PollEvent(&event) != 0) key = Handle(event) || key;
    key = PadRepeats() || key;
    ApplyFullScreen();
    return key;
  }

  [[noreturn]] void Close() {
    closed = true;
    throw ProgramEnd{0};
  }

  // A key going down or up; true when it gave the machine a key.
  bool HandleKey(const SDL_KeyboardEvent& event) {
    const SDL_Scancode scancode = event.keysym.scancode;
    if (event.type == SDL_KEYUP) {
      std::erase(swallowed, scancode);
      const KeyOutcome out = keyboard.Up(scancode);
      if (out.keys.empty()) return false;
      if (showing == Showing::Help) CloseCard();  // Alt alone, let go
      if (showing != Showing::Nothing) return false;
      for (const KeyEvent& key : out.keys) KeyDown(key);
      return true;
    }
    const bool repeat = event.repeat != 0;
    if (repeat && std::find(swallowed.begin(), swallowed.end(), scancode) != swallowed.end()) {
      return false;
    }
    const KeyOutcome out = keyboard.Down(scancode, event.keysym.mod, repeat);
    if (out.toggleFullScreen) ToggleFullScreen();
    if (showing == Showing::Question) {
      if (!repeat && !out.toggleFullScreen) {
        if (scancode == SDL_SCANCODE_RETURN || scancode == SDL_SCANCODE_KP_ENTER) answer = true;
        if (scancode == SDL_SCANCODE_ESCAPE) answer = false;
        if (answer) Swallow(scancode);
      }
      return false;
    }
    if (out.toggleHelp) {
      ToggleHelp();
      return false;
    }
    if (showing == Showing::Help) {
      if (!out.keys.empty()) {
        CloseCard();
        Swallow(scancode);
      }
      return false;
    }
    for (const KeyEvent& key : out.keys) KeyDown(key);
    return !out.keys.empty();
  }

  // Handles one event; true when it was a key for the machine.
  bool Handle(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT:
        Close();
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        return HandleKey(event.key);
      case SDL_CONTROLLERDEVICEADDED:
        PadAdded(event.cdevice.which);
        return false;
      case SDL_CONTROLLERDEVICEREMOVED:
        PadRemoved(event.cdevice.which);
        return false;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        const auto pad = pads.find(event.cbutton.which);
        const std::optional<present::PadButton> button = PadButtonOf(event.cbutton.button);
        if (pad == pads.end() || !button) return false;
        return PadButton(pad->second, *button, event.type == SDL_CONTROLLERBUTTONDOWN);
      }
      case SDL_CONTROLLERAXISMOTION: {
        const auto pad = pads.find(event.caxis.which);
        if (pad == pads.end()) return false;
        return PadAxis(pad->second, event.caxis.axis, event.caxis.value);
      }
      case SDL_WINDOWEVENT:
        switch (event.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
            keyboard.FocusLost();
            for (auto& [id, pad] : pads) pad.walker.Release();
            break;
          case SDL_WINDOWEVENT_MOVED:
            NoteWindow();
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
            NoteWindow();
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

SdlBackend::SdlBackend(Identity identity, Settings settings) : window_(std::make_unique<Window>()) {
  window_->identity = std::move(identity);
  window_->settings = std::move(settings);
  window_->keyboard = PcKeyboard(window_->settings.arrowsWalk);
  window_->Open();
}

SdlBackend::SdlBackend(Identity identity) : SdlBackend(std::move(identity), Settings{}) {}

bool SdlBackend::Closed() const {
  return window_->closed;
}

bool SdlBackend::Ask(const present::Card& card) {
  Window& w = *window_;
  if (w.closed) return false;
  w.ShowCard(card, Window::Showing::Question);
  try {
    while (!w.answer) {
      w.Drain();
      w.DrawIfDue();
      if (w.answer) break;
      int timeout = -1;
      if (w.drawPending) {
        const double ms = std::ceil(Seconds(w.pacer.NextPresent() - Clock::now()).count() * 1000.0);
        timeout = static_cast<int>(std::clamp(ms, 0.0, 1.0e6));
      }
      SDL_WaitEventTimeout(nullptr, timeout);
    }
  } catch (const ProgramEnd&) {
    w.CloseCard();
    return false;
  }
  const bool yes = *w.answer;
  w.CloseCard();
  w.answer.reset();
  w.Draw();
  return yes;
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

  if (reason == WaitReason::Poll) w.HelpOnFirstWorldScreen();
  // Whatever the keyboard sent while the game was busy goes in first, even when the wait
  // is over at once.
  if (w.Drain()) return;

  for (;;) {
    w.DrawIfDue();
    auto now = Clock::now();
    if (deadline && now >= *deadline) return;
    std::optional<Clock::time_point> wake = deadline;
    if (w.drawPending && (!wake || w.pacer.NextPresent() < *wake)) wake = w.pacer.NextPresent();
    if (const auto step = w.NextPadRepeat(); step && (!wake || *step < *wake)) wake = step;
    int timeout = -1;
    if (wake) {
      const double ms = std::ceil(Seconds(*wake - now).count() * 1000.0);
      timeout = static_cast<int>(std::clamp(ms, 0.0, 1.0e6));
    }
    // A held walk on a pad is due without an event of its own.
    const bool woken = SDL_WaitEventTimeout(nullptr, timeout) != 0;
    if ((woken || w.NextPadRepeat()) && w.Drain()) return;
  }
}

}  // namespace laia::platform::sdl
