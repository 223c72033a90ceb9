// The headless machine: runs the real game with a virtual clock and a key script, for
// laia-run, the picture tool and the scenario tests. Nothing is shown and nothing sleeps.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/backend.h"

namespace laia::headless {

// A key script or option that cannot be used; what() names the bad token.
struct ScriptError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The longest virtual time a run may last, and the longest a wait= token may idle: a year
// (365 days), far beyond any game, so the clock's count of time stays exact.
inline constexpr double kLongestRunSeconds = 365 * 24 * 3600.0;

struct RunResult;

// A shorter run's copy as the original saw it end.
struct ShorterRun {
  std::size_t tokensUsed = 0;
  int exitStatus = -1;  // of the copy's process; -1 when it could not be made or was killed
};

struct RunOptions {
  std::string directory = ".";      // the game's current directory (its pictures)
  std::string keys;                 // key script text (tokens, "#" comments)
  double startClock = 12 * 3600.0;  // seconds since midnight
  double maxSeconds = 24 * 3600.0;  // of virtual time, then the run stops (timeout)
  // The run's events (the lines of laia-run --transcript) are kept in RunResult::transcript
  // when keepTranscript is set, and handed one by one to onEvent when it is given; with
  // neither, none is kept, however long the run.
  bool keepTranscript = true;
  std::function<void(std::string_view line)> onEvent;
  // Every shorter run in one go: with forkShorterRuns, each time the run is about to take
  // the next token it forks, and the copy goes on as if the script ended there, until it
  // stops as that shorter run would. In the copy Run() returns with shorterRun set and
  // tokensUsed the length of its script; the caller takes what it needs from that result
  // and ends the copy with _exit. The original waits for each copy, notes its exit status
  // in RunResult::shorterRuns, and goes on. Copies keep no transcript and call no onEvent.
  bool forkShorterRuns = false;
  // Called in the original each time a copy has ended, with what it saw of it; it may end
  // the whole run there (a checkpoint that could not be written).
  std::function<void(const ShorterRun&)> onShorterRun;
};

enum class Stop { Ended, Waiting, Timeout };

struct RunResult {
  Stop stop = Stop::Ended;
  int exitStatus = 0;                   // of the program, when it ended
  std::vector<std::string> transcript;  // one line per event (when keepTranscript)
  std::vector<std::string> text;        // the text grid, one UTF-8 line per row
  int mode = 0, width = 0, height = 0;  // the screen when the run stopped
  std::vector<std::uint8_t> pixels;     // width * height screen bytes
  std::array<std::array<std::uint8_t, 3>, 256> palette{};  // colour registers, 6-bit
  double clock = 0;                     // virtual seconds since midnight at the stop
  std::size_t tokensUsed = 0;           // of the script, when the run stopped
  bool shorterRun = false;              // this is a copy made by forkShorterRuns
  std::vector<ShorterRun> shorterRuns;  // the copies, in order (in the original)
};

// Parses "HH:MM:SS.ss" into seconds since midnight; throws ScriptError.
double ParseClock(const std::string& text);

// Parses the value of a --max-seconds option: a plain decimal number of seconds above 0 and
// at most kLongestRunSeconds; throws ScriptError naming it and the limit.
double ParseMaxSeconds(const std::string& text);

// One token of a key script: a key to press, or (isWait) `seconds` of virtual time with no key.
struct ScriptToken {
  bool isWait = false;
  platform::KeyEvent key;
  double seconds = 0;
};

// Reads a key script into its tokens; throws ScriptError naming the first bad token (quoted,
// escaped and cut short) with its line and column, or a wait= longer than the longest run.
std::vector<ScriptToken> ParseScript(const std::string& keys);

// Runs `program` on a fresh machine with the options' keys and clock. Throws ScriptError
// for a bad script before anything runs.
RunResult Run(const std::function<void()>& program, const RunOptions& options);

// Writes an indexed-colour PNG whose pixel values are the screen bytes and whose palette
// is the colour registers (value * 255 / 63, rounded), as an OutputFile (present/output_file.h):
// the file at `path` is replaced only by a complete PNG. Returns false when it cannot write,
// with the reason in `*error` when given.
bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& pixels,
              const std::array<std::array<std::uint8_t, 3>, 256>& palette,
              std::string* error = nullptr);

}  // namespace laia::headless
