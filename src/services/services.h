// The services the game relies on from the machine: the VGA adapter (screen modes, text
// painting, circles, picture memory, colour registers), the keyboard buffer, the system
// timer, the random-number generator, DOS file reading and the end of the program.
//
// Game code (src/game, src/picture, src/battle, src/scenes) reaches the hardware only
// through this header. Every service is a blocking call on the one thread of the game and
// never returns an error: a request outside a service's limits ends the program through the
// fatal-error path (FatalError), which never returns.
//
// Texts are single-byte code page 437 strings. Rows and columns are 1-based text cells;
// pixels are 0-based from the top left corner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace laia {

// VGA mode numbers. The program starts in the text mode kTextMode and EndProgram sets it
// again; the game itself uses only the world screen and the picture screen.
inline constexpr int kTextMode = 0x03;     // 80 x 25 cells of 8 x 16, 640 x 400 pixels
inline constexpr int kWorldMode = 0x12;    // 640 x 480, 16 colours, 80 x 30 cells of 8 x 16
inline constexpr int kPictureMode = 0x13;  // 320 x 200, 256 colours, 40 x 25 cells of 8 x 8

inline constexpr int kPictureWidth = 320;
inline constexpr int kPictureHeight = 200;

// ---- Screen -------------------------------------------------------------------------------

// Switches to `mode`. When that mode is on already nothing at all happens. Otherwise the
// screen becomes colour 0, the colour registers get the mode's defaults, the text colour
// becomes 15 and the cursor goes to row 1, column 1.
void SetScreenMode(int mode);

// The whole screen becomes colour 0, the cursor goes to row 1, column 1.
void ClearScreen();

// Row 1..30 (12h), 1..25 (13h and text mode); column 1..80 (12h, text mode) or 1..40 (13h).
void SetCursor(std::int16_t row, std::int16_t column);

// 0..15 in modes 12h and 03h, 0..255 in mode 13h.
void SetTextColour(std::int16_t colour);

// Paints `text` at the cursor as one item (the wrap rule applies before it), then ends the
// line when `endLine` is true.
void PrintText(std::string_view text, bool endLine);

// Paints the printed form of `value`: sign (blank or "-"), digits, one blank. Never ends
// the line.
void PrintNumber(std::int16_t value);

// Midpoint circle outline; the radius is rounded, mode 13h flattens it to 213/256.
void DrawCircle(std::int16_t centreX, std::int16_t centreY, float radius, std::int16_t colour);

// Colour registers: set the write index (port 3C8h), then each component value 0..63 goes
// to red, green, blue of that entry in turn (port 3C9h); after blue the index moves on.
void SetColourIndex(std::int16_t index);
void PutColourComponent(std::int16_t value);
// PutColourComponent for each value in turn (0..255 each), in one call: how a picture loads
// its whole colour table.
void PutColourComponents(std::span<const std::uint8_t> values);

// One byte of the mode 13h screen memory at `offset` (320 * y + x), 0..63999.
void PutScreenByte(std::uint32_t offset, std::uint8_t value);

// The 64000 bytes of the mode 13h screen memory at A000h, row after row, for a picture
// decoder that writes whole strings of pixels at once; empty outside mode 13h. Valid until
// the next mode switch.
std::span<std::uint8_t> PictureMemory();

// ---- Keyboard, timer, random numbers ------------------------------------------------------

// n = 0: waits for a key press. 1 <= n < 131072: a key press or 18n + round(n/5) timer
// ticks, whichever comes first. Other values: a key press. Keys already waiting do not end
// it; it takes nothing out of the buffer. Shift, Ctrl, Alt alone and key repeats count.
void Pause(std::int32_t seconds);

// Returns at once: "" when no key waits, else the oldest waiting key taken from the buffer:
// its character as a one-byte text, or two bytes (00h, scan code) for a key without one.
std::string PollKey();

// Reads a typed whole number ended by Enter, echoed from the cursor. A line that is not a
// number gets "Redo from start" on the next row, one outside -32768..32767 "Overflow" and
// then "Redo from start"; either way the number is typed again.
std::int16_t InputNumber();

// Seconds since midnight with hundredths, from the 18.2 Hz system tick.
float ReadTimer();

// Restarts the random sequence from the bytes of `value` (the timer, widened).
void Reseed(double value);

// Next number of the sequence, in [0, 1).
float NextRandom();

// Sets the start-up mode again (when the game changed it) and ends the program with exit
// status 0. Unwinds to main as laia::ProgramEnd, so every open file is closed by its owner.
[[noreturn]] void EndProgram();

// ---- Files --------------------------------------------------------------------------------

// Files in the current directory, read only. A missing file is reported by an empty
// result; nothing is ever created, truncated or removed. At most one file is open.
using FileNumber = int;
std::optional<FileNumber> OpenFileForReading(std::string_view name);

// Reads `count` bytes at the current position into `destination`. When fewer remain, the
// missing ones read as 0 and the end-of-file state is set; a read that gets all its bytes
// clears it. A count of 0 reads nothing and leaves the state as it was.
void ReadFileNext(FileNumber file, std::uint8_t* destination, std::size_t count);
bool AtEndOfFile(FileNumber file);
void CloseFile(FileNumber file);

// ---- Pacing, notes and failures -----------------------------------------------------------

// One step of an animation: shows the screen and waits until `seconds` times the number of
// steps so far have passed since the animation's first step (consecutive calls with the same
// length, no other wait between, are one animation). A step already due waits not at all, so
// late steps do not add up. Keys typed meanwhile go into the buffer but do not shorten it.
// Paces the circle animations, which on the machines the game was made for took a few
// seconds because drawing was slow.
void PaceStep(double seconds);

// The decoder's frame wait: returns once ReadTimer() > t0 + delay, showing the screen and
// sleeping meanwhile (never spinning). If the clock passes midnight during the wait, the
// wait ends at the first reading after midnight.
void WaitForTimerPast(float t0, float delay);

// A note for the run's transcript (the headless runner records it, windows ignore it):
// "picture NAME" for each call of the picture routine, "message TEXT" for its messages.
void NoteEvent(std::string_view line);

// The fatal-error path: from the start of a new row the message with its place, then
// "Hit any key to return to system"; after a short delay the keys waiting are discarded,
// one new key is awaited, the start-up mode is set again and the program ends (status 1).
// The message also goes to standard error.
[[noreturn]] void FatalError(std::string_view message, std::string_view place);

// Thrown by EndProgram and the fatal-error path; caught only by the program's main.
struct ProgramEnd {
  int exitStatus = 0;
};

}  // namespace laia
