// laia-run: plays the game on the headless machine from a key script and writes what the
// screen, the text grid, the game record and the run's events looked like when it stopped.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game_state.h"
#include "platform/headless/headless.h"

namespace {

// A run that ends by itself passes on the game's own exit status and a waiting one gives 0; these
// values cover the other outcomes.
constexpr int kExitUsage = 2;    // a bad option, value or key script
constexpr int kExitTimeout = 3;  // --max-seconds of virtual time went by
constexpr int kExitOutput = 4;   // an output file could not be written

// The usage text spells this number out, so the two must be changed together.
constexpr double kDefaultMaxSeconds = 3600;

constexpr const char* kUsage =
    "usage: laia-run [--dir DIR] [--keys FILE|-] [--clock HH:MM:SS.ss] [--screenshot OUT.png]\n"
    "                [--text OUT.txt] [--state OUT.txt] [--transcript OUT.txt] [--max-seconds N]\n"
    "\n"
    "Runs the game with a virtual clock, pressing the keys of the key script whenever the\n"
    "game polls the keyboard or waits for a key, and stops when the game ends (prints\n"
    "'ended'), when it needs a key and the script has none left ('waiting'), or after N\n"
    "seconds of virtual time ('timeout', exit status 3; default N is 3600).\n"
    "\n"
    "  --dir DIR            the game's current directory, where its pictures are (default .)\n"
    "  --keys FILE|-        the key script, or - for standard input (default: no keys)\n"
    "  --clock HH:MM:SS.ss  the machine's time of day at the start (default 12:00:00.00)\n"
    "  --screenshot OUT.png the screen at the stop, as an indexed-colour PNG\n"
    "  --text OUT.txt       the text grid at the stop, one UTF-8 line per row\n"
    "  --state OUT.txt      the game record at the stop, as name=value lines\n"
    "  --transcript OUT.txt every event of the run, one per line\n"
    "  --max-seconds N      virtual seconds before the run is stopped (default 3600)\n"
    "\n"
    "Key script: tokens separated by blanks, '#' starts a comment. A single printable\n"
    "character is that key; Enter Backspace Tab Escape Space Shift Ctrl Alt Up Down Left\n"
    "Right F1..F10 are named keys; wait=S lets S seconds pass with no key.\n";

// The defaults here are the ones the usage text promises. An empty optional means the option was
// not given: no key script is read, or that output file is not written.
struct Options {
  std::string directory = ".";
  std::optional<std::string> keysFile;
  // Kept as text until main parses it, so that a bad clock is refused in the same place as a bad
  // key script.
  std::string clock = "12:00:00.00";
  std::optional<std::string> screenshot, text, state, transcript;
  double maxSeconds = kDefaultMaxSeconds;
};

// Does not return, so a caller may rely on the tested condition afterwards, as ParseArguments does
// when it dereferences the parsed seconds.
[[noreturn]] void Refuse(const std::string& message) {
  std::cerr << "laia-run: " << message << "\n(laia-run --help shows the options)\n";
  std::exit(kExitUsage);
}

// A positive plain decimal number of seconds.
std::optional<double> ParseSeconds(const std::string& text) {
  // strtod alone would also take signs, exponents, hexadecimal, leading blanks and "inf". Here
  // "90" and "1.5" pass, while "1.2.3" fails because its first and last points differ, and ".5"
  // and "5." fail on the end checks.
  if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
      text.find('.') != text.rfind('.') || text.front() == '.' || text.back() == '.') {
    return std::nullopt;
  }
  // A run of digits too long for a double comes back as infinity and is refused, as is any
  // spelling of zero, such as "0.0".
  const double value = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(value) || value <= 0) return std::nullopt;
  return value;
}

// Takes the arguments as name and value pairs from left to right. A repeated option keeps its last
// value, and a bad argument stops the program before later ones are looked at, even a --help.
Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    // Points at the slot of an output-file option, so that those options share one check and one
    // assignment. It stays null for the options that need their own handling.
    std::optional<std::string>* output = nullptr;
    if (name == "--screenshot") output = &options.screenshot;
    if (name == "--text") output = &options.text;
    if (name == "--state") output = &options.state;
    if (name == "--transcript") output = &options.transcript;
    const bool known = output != nullptr || name == "--dir" || name == "--keys" ||
                       name == "--clock" || name == "--max-seconds";
    // Tested before the missing value, so an unknown name in last place is reported as unknown.
    if (!known) Refuse("unknown option '" + std::string(name) + "'");
    if (i + 1 >= argc) Refuse("option '" + std::string(name) + "' needs a value");
    // Steps over the value as well. It is taken as it stands, even when it looks like an option.
    const std::string value = argv[++i];
    if (output != nullptr) {
      if (value.empty()) Refuse("option '" + std::string(name) + "' needs a file name");
      *output = value;
    } else if (name == "--dir") {
      std::error_code error;
      // With an error code this overload does not throw: a path that cannot be examined counts as
      // no directory and is refused too.
      if (!std::filesystem::is_directory(value, error)) {
        Refuse("--dir '" + value + "' is not a directory");
      }
      options.directory = value;
    } else if (name == "--keys") {
      options.keysFile = value;
    } else if (name == "--clock") {
      options.clock = value;
    } else {
      // Only --max-seconds can get here, since unknown names were refused above. A new option
      // therefore needs its own branch as well as a place in the test for known names.
      const auto seconds = ParseSeconds(value);
      if (!seconds) Refuse("bad --max-seconds '" + value + "' (want a number above 0)");
      options.maxSeconds = *seconds;
    }
  }
  return options;
}

// Reads the whole script into memory before the game starts; standard input is read up to its end.
std::string ReadKeys(const std::string& source) {
  if (source == "-") {
    return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  std::ifstream file(source, std::ios::binary);
  if (!file) Refuse("cannot read key script '" + source + "': " + std::strerror(errno));
  // The extra parentheses keep this from being parsed as the declaration of a function.
  std::string keys((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) Refuse("cannot read key script '" + source + "'");
  return keys;
}

// Ends each line with a newline, the last one included; no lines give an empty file.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Lists the fields by hand, so a field added to the game record appears in the output only once it
// is added here.
std::string StateLines(const laia::GameState& s) {
  std::ostringstream out;
  out << "playerRow=" << s.playerRow << "\nplayerCol=" << s.playerCol
      << "\nmirrorFound=" << s.mirrorFound << "\nlampReceived=" << s.lampReceived
      << "\nrodReceived=" << s.rodReceived << "\nfishReceived=" << s.fishReceived
      << "\ndiamondReceived=" << s.diamondReceived << "\nlastMove=" << s.lastMove
      << "\nencounterRoll=" << s.encounterRoll << "\n";
  return out.str();
}

// Replaces an existing file. The close comes before the test because buffered bytes may reach the
// disk only then, and a full disk would otherwise go unnoticed.
bool WriteFile(const std::string& path, const std::string& contents) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return false;
  file << contents;
  file.close();
  return !file.fail();
}

}  // namespace

// Options, clock and key script are all checked before the game runs, so a usage error leaves no
// output files behind. After the run the stop is printed first and the files are written next.
int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);

  laia::headless::RunOptions run;
  run.directory = options.directory;
  run.maxSeconds = options.maxSeconds;
  // The clock is parsed first, so a bad one is refused before any waiting on standard input. A
  // ScriptError from any of these steps ends with the usage status.
  try {
    run.startClock = laia::headless::ParseClock(options.clock);
    if (options.keysFile) run.keys = ReadKeys(*options.keysFile);
    laia::headless::CheckScript(run.keys);
  } catch (const laia::headless::ScriptError& error) {
    Refuse(error.what());
  }

  const laia::headless::RunResult result = laia::headless::Run(
      [] {
        laia::gameState = {};  // the record is zero-filled when the program starts
        laia::RunGame();
      },
      run);

  // Stays 0 when the game stops waiting for a key: running out of script is a normal end.
  int status = 0;
  switch (result.stop) {
    case laia::headless::Stop::Ended:
      std::cout << "ended\n";
      status = result.exitStatus;
      break;
    case laia::headless::Stop::Waiting:
      std::cout << "waiting\n";
      break;
    case laia::headless::Stop::Timeout:
      std::cout << "timeout\n";
      status = kExitTimeout;
      break;
  }
  // Sends the stop word out before the files are written and any write error is reported.
  std::cout.flush();

  // A failed file does not stop the others from being written; the failure is only remembered for
  // the exit status.
  bool allWritten = true;
  const auto report = [&allWritten](const std::string& path, bool ok) {
    if (!ok) {
      std::cerr << "laia-run: cannot write '" << path << "'\n";
      allWritten = false;
    }
  };
  if (options.screenshot) {
    report(*options.screenshot,
           laia::headless::WritePng(*options.screenshot, result.width, result.height, result.pixels,
                                    result.palette));
  }
  if (options.text) report(*options.text, WriteFile(*options.text, JoinLines(result.text)));
  // Reads the global record directly, which still holds what the run left in it.
  if (options.state) report(*options.state, WriteFile(*options.state, StateLines(laia::gameState)));
  if (options.transcript) {
    report(*options.transcript, WriteFile(*options.transcript, JoinLines(result.transcript)));
  }
  // A failed write outranks the run's own result, so a timeout with an unwritable file exits with
  // 4, not 3.
  return allWritten ? status : kExitOutput;
}
