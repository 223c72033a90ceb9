// laia-run: plays the game on the headless machine from a key script and writes what the
// screen, the text grid, the game record and the run's events looked like when it stopped.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <direct.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "backends/headless/headless.h"
#include "backends/headless/output_file.h"
#include "game/game.h"
#include "game/game_state.h"
#include "present/recorder.h"

namespace {

constexpr int kExitUsage = 2;    // a bad option, value or key script
constexpr int kExitTimeout = 3;  // --max-seconds of virtual time went by
constexpr int kExitOutput = 4;   // an output file could not be written

constexpr double kDefaultMaxSeconds = 3600;

constexpr const char* kUsage =
    "usage: laia-run [--dir DIR] [--keys FILE|-] [--clock HH:MM:SS.ss] [--screenshot OUT.png]\n"
    "                [--text OUT.txt] [--state OUT.txt] [--transcript OUT.txt] [--max-seconds N]\n"
    "                [--checkpoints DIR]\n"
    "\n"
    "Runs the game with a virtual clock, pressing the keys of the key script whenever the\n"
    "game polls the keyboard or waits for a key, and stops when the game ends (prints\n"
    "'ended'), when it needs a key and the script has none left ('waiting'), or after N\n"
    "seconds of virtual time ('timeout', exit status 3; default N is 3600).\n"
    "\n"
    "  --dir DIR            the game's current directory, where its pictures are (default .)\n"
    "  --keys FILE|-        the key script, or - for standard input (default: no keys)\n"
    "  --clock HH:MM:SS.ss  the machine's time of day at the start (default: the clock named\n"
    "                       by a replay's first line, else 12:00:00.00)\n"
    "  --screenshot OUT.png the screen at the stop, as an indexed-colour PNG\n"
    "  --text OUT.txt       the text grid at the stop, one UTF-8 line per row\n"
    "  --state OUT.txt      the game record at the stop, as name=value lines\n"
    "  --transcript OUT.txt every event of the run, one per line\n"
    "  --max-seconds N      virtual seconds before the run is stopped (default 3600, at most\n"
    "                       a year: 31536000)\n"
    "  --checkpoints DIR    for the first K tokens of the script, each K from 0 to those\n"
    "                       used: the screen, text and state laia-run would write with only\n"
    "                       them, as DIR/K-screen.png, DIR/K-text.txt and DIR/K-state.txt,\n"
    "                       and its stop word, in DIR/checkpoints.txt as 'K WORD' lines\n"
    "\n"
    "Outputs replace their files only once complete, and must be new names or regular\n"
    "files (a link to one is followed); two outputs may not name the same file. The key\n"
    "script must be a regular file or standard input, of at most 4 MiB.\n"
    "\n"
    "Key script: tokens separated by blanks, '#' starts a comment. A single printable\n"
    "character is that key; Enter Backspace Tab Escape Space Shift Ctrl Alt Up Down Left\n"
    "Right F1..F10 are named keys; wait=S lets S seconds pass with no key.\n";

struct Options {
  std::string directory = ".";
  std::optional<std::string> keysFile;
  std::string clock = "12:00:00.00";
  bool clockGiven = false;  // else a replay's first line may name it
  std::optional<std::string> screenshot, text, state, transcript;
  std::optional<std::string> checkpoints;
  double maxSeconds = kDefaultMaxSeconds;
};

// A key script longer than this is refused: a real one, even a whole game with every pause
// and trade, is a few kilobytes.
constexpr std::size_t kLongestScript = 4 << 20;

[[noreturn]] void Refuse(const std::string& message) {
  std::cerr << "laia-run: " << message << "\n(laia-run --help shows the options)\n";
  std::exit(kExitUsage);
}

// Whether two output paths name one file: the same path once links are followed, or the
// same file by its device and inode (a hard link).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code errorA, errorB;
  const std::filesystem::path canonicalA = std::filesystem::weakly_canonical(a, errorA);
  const std::filesystem::path canonicalB = std::filesystem::weakly_canonical(b, errorB);
  if (!errorA && !errorB && canonicalA == canonicalB) return true;
#ifdef _WIN32
  return false;  // its file system reports no inode numbers through stat
#else
  struct stat infoA {
  }, infoB{};
  return stat(a.c_str(), &infoA) == 0 && stat(b.c_str(), &infoB) == 0 &&
         infoA.st_dev == infoB.st_dev && infoA.st_ino == infoB.st_ino;
#endif
}

int MakeFolder(const char* path) {
#ifdef _WIN32
  return _mkdir(path);
#else
  return mkdir(path, 0777);
#endif
}

// Each output on a file of its own: two on one path would leave only the last.
void RefuseSharedOutputs(const Options& options) {
  const std::pair<const char*, const std::optional<std::string>*> outputs[] = {
      {"--screenshot", &options.screenshot},
      {"--text", &options.text},
      {"--state", &options.state},
      {"--transcript", &options.transcript},
  };
  for (std::size_t i = 0; i < std::size(outputs); ++i) {
    for (std::size_t j = i + 1; j < std::size(outputs); ++j) {
      const auto& [nameA, pathA] = outputs[i];
      const auto& [nameB, pathB] = outputs[j];
      if (*pathA && *pathB && SameFile(**pathA, **pathB)) {
        Refuse(std::string(nameA) + " and " + nameB + " both write '" + **pathB +
               "' (each output needs a file of its own)");
      }
    }
  }
}

Options ParseArguments(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    std::optional<std::string>* output = nullptr;
    if (name == "--screenshot") output = &options.screenshot;
    if (name == "--text") output = &options.text;
    if (name == "--state") output = &options.state;
    if (name == "--transcript") output = &options.transcript;
    const bool known = output != nullptr || name == "--dir" || name == "--keys" ||
                       name == "--clock" || name == "--max-seconds" || name == "--checkpoints";
    if (!known) Refuse("unknown option '" + std::string(name) + "'");
    if (i + 1 >= argc) Refuse("option '" + std::string(name) + "' needs a value");
    const std::string value = argv[++i];
    if (output != nullptr) {
      if (value.empty()) Refuse("option '" + std::string(name) + "' needs a file name");
      *output = value;
    } else if (name == "--dir") {
      struct stat info {};
      if (stat(value.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        Refuse("--dir '" + value + "' is not a directory");
      }
      options.directory = value;
    } else if (name == "--keys") {
      options.keysFile = value;
    } else if (name == "--clock") {
      options.clock = value;
      options.clockGiven = true;
    } else if (name == "--checkpoints") {
#ifdef _WIN32
      Refuse("--checkpoints needs a system that can copy a running program; Windows cannot");
#endif
      if (value.empty()) Refuse("option '--checkpoints' needs a folder name");
      options.checkpoints = value;
    } else {
      try {
        options.maxSeconds = laia::headless::ParseMaxSeconds(value);
      } catch (const laia::headless::ScriptError& error) {
        Refuse(error.what());
      }
    }
  }
  RefuseSharedOutputs(options);
  return options;
}

// The key script from a regular file or standard input (whatever that is), at most
// kLongestScript bytes. A folder, a device or a FIFO named as the script is refused: none
// is a script, and some never end.
std::string ReadKeys(const std::string& source) {
  int fd = STDIN_FILENO;
  const std::string name = source == "-" ? "standard input" : "'" + source + "'";
  if (source != "-") {
    struct stat info {};
    if (stat(source.c_str(), &info) != 0) {
      Refuse("cannot read key script " + name + ": " + std::strerror(errno));
    }
    if (S_ISDIR(info.st_mode)) Refuse("key script " + name + " is a folder, not a file");
    if (!S_ISREG(info.st_mode)) {
      Refuse("key script " + name + " is not a regular file (use --keys - for standard input)");
    }
#ifdef _WIN32
    fd = open(source.c_str(), O_RDONLY | O_BINARY);  // no line-end translation
#else
    fd = open(source.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    if (fd < 0) Refuse("cannot read key script " + name + ": " + std::strerror(errno));
  }
#ifdef _WIN32
  if (fd == STDIN_FILENO) _setmode(fd, _O_BINARY);
#endif
  std::string keys;
  char buffer[65536];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) Refuse("cannot read key script " + name + ": " + std::strerror(errno));
    if (got == 0) break;
    keys.append(buffer, static_cast<std::size_t>(got));
    if (keys.size() > kLongestScript) {
      Refuse("key script " + name + " is longer than 4 MiB (" + std::to_string(kLongestScript) +
             " bytes), far more than any real script");
    }
  }
  if (fd != STDIN_FILENO) close(fd);
  return keys;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

// Reports an output that could not be written; false once any could not.
class Outputs {
 public:
  void Failed(const std::string& path, const std::string& why) {
    std::cerr << "laia-run: cannot write '" << path << "': " << why << "\n";
    allWritten_ = false;
  }
  void Write(const std::string& path, const std::string& contents) {
    std::string why;
    if (!laia::headless::WriteOutput(path, contents, &why)) Failed(path, why);
  }
  void Screenshot(const std::string& path, const laia::headless::RunResult& result) {
    std::string why;
    if (!laia::headless::WritePng(path, result.width, result.height, result.pixels, result.palette,
                                  &why)) {
      Failed(path, why);
    }
  }
  bool allWritten() const { return allWritten_; }

 private:
  bool allWritten_ = true;
};

const char* StopWord(laia::headless::Stop stop) {
  switch (stop) {
    case laia::headless::Stop::Ended:
      return "ended";
    case laia::headless::Stop::Waiting:
      return "waiting";
    case laia::headless::Stop::Timeout:
      return "timeout";
  }
  return "ended";
}

// The checkpoints of one run (--checkpoints DIR): for every shorter script, the first K
// tokens of this one, the screen, text and state that laia-run with it would write, and the
// word it would print. Each shorter run is a copy of this process (forkShorterRuns) that
// writes its own files; this one writes the list.
constexpr int kCheckpointNotWritten = 10;  // added to a copy's exit status (its stop word)

int StopIndex(laia::headless::Stop stop) {
  return static_cast<int>(stop);
}

const char* StopWordOfIndex(int index) {
  return StopWord(static_cast<laia::headless::Stop>(index));
}

// Writes the checkpoint of `run` into `folder`; true when all three files were written.
bool WriteCheckpoint(const std::string& folder, const laia::headless::RunResult& run,
                     Outputs& outputs) {
  const std::string stem = folder + "/" + std::to_string(run.tokensUsed);
  outputs.Screenshot(stem + "-screen.png", run);
  outputs.Write(stem + "-text.txt", JoinLines(run.text));
  outputs.Write(stem + "-state.txt", laia::GameRecordText(laia::gameState));
  return outputs.allWritten();
}

// In a shorter run's copy: its checkpoint, then the end of the copy, its stop word in the
// exit status.
[[noreturn]] void EndShorterRun(const std::string& folder, const laia::headless::RunResult& run) {
  Outputs outputs;
  const bool written = WriteCheckpoint(folder, run, outputs);
  std::fflush(nullptr);
  _exit(StopIndex(run.stop) + (written ? 0 : kCheckpointNotWritten));
}

// In the original, after the run: its own checkpoint and the list of all of them, written
// last so that it names only files already complete.
void FinishCheckpoints(const std::string& folder, const laia::headless::RunResult& result,
                       Outputs& outputs) {
  std::string list;
  for (const laia::headless::ShorterRun& shorter : result.shorterRuns) {
    const int status = shorter.exitStatus;
    if (status < 0 || status >= 2 * kCheckpointNotWritten) {
      outputs.Failed(folder + "/" + std::to_string(shorter.tokensUsed) + "-*",
                     "the shorter run did not end normally");
      return;
    }
    if (status >= kCheckpointNotWritten) {
      outputs.Failed(folder + "/checkpoints.txt", "a checkpoint could not be written");
      return;
    }
    list += std::to_string(shorter.tokensUsed) + " " + StopWordOfIndex(status) + "\n";
  }
  if (!WriteCheckpoint(folder, result, outputs)) return;
  list += std::to_string(result.tokensUsed) + " " + StopWord(result.stop) + "\n";
  outputs.Write(folder + "/checkpoints.txt", list);
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);

  laia::headless::RunOptions run;
  run.directory = options.directory;
  run.maxSeconds = options.maxSeconds;
  try {
    run.startClock = laia::headless::ParseClock(options.clock);
    if (options.keysFile) run.keys = ReadKeys(*options.keysFile);
    // A replay recorded by the game names the clock it started at in its first line.
    const auto replayClock = laia::platform::ReplayClock(run.keys);
    if (!options.clockGiven && replayClock)
      run.startClock = laia::headless::ParseClock(*replayClock);
    // A bad key script is refused before anything is made: no checkpoint folder, no
    // output file, no game.
    (void)laia::headless::ParseScript(run.keys);
  } catch (const laia::headless::ScriptError& error) {
    Refuse(error.what());
  }
  if (options.checkpoints) {
    struct stat info {};
    if (stat(options.checkpoints->c_str(), &info) != 0 &&
        MakeFolder(options.checkpoints->c_str()) != 0) {
      Refuse("cannot make the --checkpoints folder '" + *options.checkpoints +
             "': " + std::strerror(errno));
    }
    if (stat(options.checkpoints->c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      Refuse("--checkpoints '" + *options.checkpoints + "' is not a folder");
    }
  }

  Outputs outputs;
  // The events go straight to the transcript's file as they happen; none is kept otherwise.
  run.keepTranscript = false;
  std::optional<laia::headless::OutputFile> transcript;
  int transcriptError = 0;  // errno of the first failed write
  if (options.transcript) {
    transcript.emplace(*options.transcript);
    if (!transcript->ok()) {
      outputs.Failed(*options.transcript, transcript->error());
    } else {
      run.onEvent = [&transcript, &transcriptError](std::string_view line) {
        std::FILE* file = transcript->stream();
        if (transcriptError == 0 &&
            (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
             std::fputc('\n', file) == EOF)) {
          transcriptError = errno != 0 ? errno : EIO;
        }
      };
    }
  }
  run.forkShorterRuns = options.checkpoints.has_value();

  const laia::headless::RunResult result = laia::headless::Run(
      [] {
        laia::gameState = {};  // the record is zero-filled when the program starts
        laia::RunGame();
      },
      run);
  if (result.shorterRun) EndShorterRun(*options.checkpoints, result);

  int status = 0;
  if (result.stop == laia::headless::Stop::Ended) status = result.exitStatus;
  if (result.stop == laia::headless::Stop::Timeout) status = kExitTimeout;
  std::cout << StopWord(result.stop) << "\n";
  std::cout.flush();

  if (options.checkpoints) FinishCheckpoints(*options.checkpoints, result, outputs);
  if (options.screenshot) outputs.Screenshot(*options.screenshot, result);
  if (options.text) outputs.Write(*options.text, JoinLines(result.text));
  if (options.state) outputs.Write(*options.state, laia::GameRecordText(laia::gameState));
  if (transcript && transcript->ok()) {
    if (transcriptError != 0) {
      transcript->Abandon();
      outputs.Failed(*options.transcript, std::strerror(transcriptError));
    } else if (!transcript->Commit()) {
      outputs.Failed(*options.transcript, transcript->error());
    }
  }
  return outputs.allWritten() ? status : kExitOutput;
}
