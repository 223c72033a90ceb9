// The small interface between the emulated adapter and DOS (the machine) and the thing that
// really shows the screen and delivers keys: a window, the headless runner, a browser page.
// The machine never calls into the game; the game never sees a backend.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace laia::platform {

// What the game is waiting for, so a backend can decide what to do meanwhile. The headless
// runner presses its next scripted key at Poll and KeyPress waits, never at Timed ones.
enum class WaitReason {
  Poll,      // a keyboard poll (PollKey); may wait up to one display frame for a key
  KeyPress,  // a pause, or the number input needing its next character
  Timed,     // an animation step, the frame wait, the fatal path's delay: keys do not matter
};

// The current screen as the adapter holds it.
struct ScreenView {
  int mode = 0;                          // 03h, 12h or 13h
  int width = 0;                         // 640, 640 or 320
  int height = 0;                        // 400, 480 or 200
  const std::uint8_t* pixels = nullptr;  // width * height colour numbers, row after row
  const std::array<std::array<std::uint8_t, 3>, 256>* palette = nullptr;  // 6-bit R, G, B
};

// A key going down (or repeating). `character` is its text byte (0 for a key without one),
// `scanCode` the PC scan code sent as the second byte of a two-byte key. A key with neither
// (Shift, Ctrl or Alt alone) ends a pause and puts nothing into the buffer.
struct KeyEvent {
  std::uint8_t character = 0;
  std::uint8_t scanCode = 0;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Seconds since midnight of the machine's clock, 0 <= t < 86400.
  virtual double Now() = 0;

  // Shows the screen. Called whenever the game waits, before it waits.
  virtual void Present(const ScreenView& screen) = 0;

  // Waits until a key event arrives or `seconds` have passed (a negative value: no time
  // limit), delivering events through platform::KeyDown. May return early; the machine loops.
  virtual void Wait(WaitReason reason, double seconds) = 0;

  // A transcript line (headless only); windows ignore it.
  virtual void Note(std::string_view /*line*/) {}
};

// ---- For backends and the program's main ---------------------------------------------------

// Installs the backend the services use. The machine does not own it.
void InstallBackend(Backend* backend);

// Resets the whole machine to its power-on state: text mode 03h, default colours, empty
// keyboard buffer, start seed 327680, no file open. Used by main and by tests. The disk
// stays as it is: the installed backend, SetCurrentDirectory and ProvideMemoryFiles.
void ResetMachine();

// A key going down, from the backend's event handling.
void KeyDown(const KeyEvent& key);

// Something standing between the keyboard and the machine, such as a recorder that lets a
// key in only at a moment a replay can press it too. While a tap is installed, KeyDown
// hands it every key instead, and the tap passes keys on with PressKey. An empty function
// lets keys straight in again. Like the backend, ResetMachine leaves it in place.
void DivertKeys(std::function<void(const KeyEvent&)> tap);
// The key reaching the machine: a press for a pause, and into the buffer if it has a byte.
void PressKey(const KeyEvent& key);

// Number of keys waiting in the keyboard buffer.
int KeysWaiting();

// The screen as it is now.
ScreenView CurrentScreen();

// The text grid: the character last painted in each cell by a text service, or 0 where
// none (or where the screen was cleared since). rows() x columns() of the current mode.
int TextRows();
int TextColumns();
std::uint8_t TextCell(int row, int column);  // 1-based

// The folder that file names without a directory refer to: the game's current directory.
// The default is the process's own current directory.
void SetCurrentDirectory(const std::string& directory);

// Serves the file services from memory instead of the disk: names are looked up in
// `files` only (a name not there is a missing file). For tests and fuzzing. An empty
// optional goes back to the disk.
void ProvideMemoryFiles(std::optional<std::map<std::string, std::vector<std::uint8_t>>> files);

// Runs `program` (the game) until it ends, returning the exit status: 0 after EndProgram,
// 1 after the fatal-error path. Memory running out (std::bad_alloc) takes that path too.
int RunProgram(const std::function<void()>& program);

}  // namespace laia::platform
