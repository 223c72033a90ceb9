// Inside the emulated machine: the state the adapter, keyboard, timer and DOS parts share,
// and the small helpers they call on each other. Not for game code or backends.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "machine/backend.h"

namespace laia::platform::internal {

// The BIOS keyboard buffer at 40:1Eh has room for 15 keys; a key typed into a full buffer
// is dropped (the real machine beeps).
inline constexpr std::size_t kKeyBufferCapacity = 15;

// The PC timer chip runs at 1193180 Hz and the BIOS counts one tick every 65536 of its
// cycles; at 1800B0h ticks the count goes back to 0 and the date moves on.
inline constexpr double kTicksPerSecond = 1193180.0 / 65536.0;
inline constexpr std::int64_t kTicksPerDay = 0x1800B0;  // 1573040
inline constexpr double kSecondsPerDay = 86400.0;

// A DOS file buffer: byte-sized reads of a picture come out of memory, not the disk.
inline constexpr std::size_t kFileBufferSize = 64 * 1024;

struct OpenFile {
  bool fromMemory = false;
  const std::vector<std::uint8_t>* memoryData = nullptr;  // the whole file, when served from
                                                          // memory (not copied)
  std::size_t memoryPosition = 0;
  int disk = -1;                   // the file's descriptor when read from the disk
  std::uint8_t* buffer = nullptr;  // read-ahead from the disk: the machine's one file buffer
  std::size_t bufferStart = 0;     // next unread byte of `buffer`
  std::size_t bufferEnd = 0;       // bytes held in `buffer`
  bool diskAtEnd = false;
  bool endOfFile = false;
};

struct Machine {
  Backend* backend = nullptr;
  std::function<void(const KeyEvent&)> keyTap;  // DivertKeys

  // Adapter.
  int mode = 0x03;
  int width = 640;
  int height = 400;
  int textRows = 25;
  int textColumns = 80;
  int cellHeight = 16;
  int scrollBottom = 24;  // last row of the scroll area; the rows below never move
  std::vector<std::uint8_t> pixels;
  std::vector<std::uint8_t> textGrid;  // textRows * textColumns characters, 0 = none
  std::array<std::array<std::uint8_t, 3>, 256> palette{};
  int cursorRow = 1;
  int cursorColumn = 1;  // may stand one past the last column after painting
  int textColour = 15;
  int colourIndex = 0;      // port 3C8h
  int colourComponent = 0;  // 0 red, 1 green, 2 blue at port 3C9h
  std::uint64_t scrollCount = 0;

  // Keyboard.
  std::deque<KeyEvent> keys;
  std::uint64_t keyPresses = 0;

  // Random numbers.
  std::uint32_t seed = 327680;

  // DOS.
  std::optional<std::string> currentDirectory;
  std::optional<std::map<std::string, std::vector<std::uint8_t>>> memoryFiles;
  std::optional<OpenFile> file;
  // kFileBufferSize bytes, made once and never zero-filled: only one file is open at a time.
  std::unique_ptr<std::uint8_t[]> fileBuffer;

  bool inFatalPath = false;

  // The animation being paced (PaceStep): its steps keep deadlines counted from its first
  // step, so a late step does not push back the ones after it. Any other wait ends it.
  struct Pacing {
    bool active = false;
    double start = 0;  // the clock at the first step
    double step = 0;   // seconds per step
    std::int64_t steps = 0;
  } pacing;
};

Machine& M();

// The installed backend; std::logic_error when there is none.
Backend& NeedBackend();

// Shows the screen (nothing when no backend is installed).
void Present();

// A transcript line (nothing when no backend is installed).
void Note(std::string_view line);

// Power-on states of each part.
void ResetAdapter();
void ResetKeyboard();
void ResetClockAndRandom();
void ResetFiles();

// Cursor to column 1 of the next row, scrolling the scroll area as the BIOS teletype does.
void EndLine();

// Paints one byte at the cursor without the item wrap rule (the number input's echo):
// past the last column it first ends the line; control codes are skipped. Returns whether
// the byte was painted.
bool PaintByteAtCursor(std::uint8_t byte);

// Paints cell (row, column) blank and forgets its character (the number input's Backspace).
void BlankCell(int row, int column);

// Timer ticks since midnight at backend time `seconds`, 0 .. kTicksPerDay - 1.
std::int64_t TickAt(double seconds);

// Backend time at which tick number `tick` (counted on from this midnight) begins.
double TickStart(std::int64_t tick);

// Waits `seconds` of backend time for nothing but the clock (the fatal path's delay),
// showing the screen first.
void WaitTimed(double seconds);

// Every wait but an animation step calls this: the animation, if one ran, is over.
inline void EndPacing() {
  M().pacing.active = false;
}

}  // namespace laia::platform::internal
