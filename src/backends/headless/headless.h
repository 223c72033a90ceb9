// The headless machine: runs the real game with a virtual clock and a key script, for
// laia-run, the picture tool and the scenario tests. Nothing is shown and nothing sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/backend.h"

namespace laia::headless {

// A key script or option that cannot be used; what() names the bad token.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct RunOptions {
  std::string directory = ".";      // the game's current directory (its pictures)
  std::string keys;                 // key script text (tokens, "#" comments)
  double startClock = 12 * 3600.0;  // seconds since midnight
  double maxSeconds = 24 * 3600.0;  // of virtual time, then the run stops (timeout)
};

enum class Stop { Ended, Waiting, Timeout };

struct RunResult {
  Stop stop = Stop::Ended;
  int exitStatus = 0;                   // of the program, when it ended
  std::vector<std::string> transcript;  // one line per event, as laia-run --transcript
  std::vector<std::string> text;        // the text grid, one UTF-8 line per row
  int mode = 0, width = 0, height = 0;  // the screen when the run stopped
  std::vector<std::uint8_t> pixels;     // width * height screen bytes
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // colour registers, 6-bit
  double clock = 0;  // virtual seconds since midnight at the stop
};

// Parses "HH:MM:SS.ss" into seconds since midnight; throws ScriptError.
double ParseClock(const std::string& text);

// One token of a key script: a key to press, or (isWait) `seconds` of virtual time with no key.
struct ScriptToken {
  bool isWait = false;
  platform::KeyEvent key;
  double seconds = 0;
};

// Reads a key script into its tokens; throws ScriptError naming the first bad token with
// its number and line.
std::vector<ScriptToken> ParseScript(const std::string& keys);

// Runs `program` on a fresh machine with the options' keys and clock. Throws ScriptError
// for a bad script before anything runs.
RunResult Run(const std::function<void()>& program, const RunOptions& options);

// Writes an indexed-colour PNG whose pixel values are the screen bytes and whose palette
// is the colour registers (value * 255 / 63, rounded). Returns false when it cannot write.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& pixels,
              const std::array<std::array<std::uint8_t, 3>, 256>& palette);

}  // namespace laia::headless
