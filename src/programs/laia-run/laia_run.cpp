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
#include "game/game.h"
#include "game/game_state.h"
#include "game/picture_files.h"
#include "machine/host_path.h"
#include "present/output_file.h"
#include "present/recorder.h"

namespace {

namespace fs = std::filesystem;
using laia::platform::HostPath;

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
    "  --dir DIR            the game's current directory, where its pictures are (default:\n"
    "                       the current folder, else a pictures folder beside laia-run)\n"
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
    "                       (for scripts of at most 10000 tokens)\n"
    "\n"
    "Outputs replace their files only once complete, and must be new names or regular\n"
    "files (a link to one is followed); two outputs may not name the same file, nor one of\n"
    "the checkpoints' files or the key script. The key script must be a regular file or\n"
    "standard input, of at most 4 MiB.\n"
    "\n"
    "Key script: tokens separated by blanks, '#' starts a comment. A single printable\n"
    "character is that key; Enter Backspace Tab Escape Space Shift Ctrl Alt Up Down Left\n"
    "Right F1..F10 are named keys; wait=S lets S seconds pass with no key.\n";

struct Options {
  std::optional<std::string> directory;  // else the first folder with pictures (PictureFolder)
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

// --checkpoints writes three files for every token of the script and one more run: a bound
// far above any game (a whole one is under 300 tokens) and below what fills a disk by mistake.
constexpr std::size_t kMostCheckpointTokens = 10000;

[[noreturn]] void Refuse(const std::string& message) {
  std::cerr << "laia-run: " << message << "\n(laia-run --help shows the options)\n";
  std::exit(kExitUsage);
}

// Whether two output paths name one file: the same path once links are followed, or the
// same file by its device and inode (a hard link).
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code errorA, errorB;
  const fs::path canonicalA = fs::weakly_canonical(HostPath(a), errorA);
  const fs::path canonicalB = fs::weakly_canonical(HostPath(b), errorB);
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

// Whether `name` is one of the names --checkpoints writes in its folder: checkpoints.txt
// and K-screen.png, K-text.txt, K-state.txt for a number K.
bool IsCheckpointName(const std::string& name) {
  if (name == "checkpoints.txt") return true;
  const std::size_t dash = name.find('-');
  if (dash == 0 || dash == std::string::npos) return false;
  for (std::size_t i = 0; i < dash; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  const std::string rest = name.substr(dash);
  return rest == "-screen.png" || rest == "-text.txt" || rest == "-state.txt";
}

// Whether `path` (once links are followed) is one of the files --checkpoints writes in `folder`.
bool InCheckpointFolder(const std::string& path, const std::string& folder) {
  std::error_code error;
  // Links are followed however far they go, also to a file not made yet.
  fs::path named = HostPath(path);
  for (int hop = 0; hop < 40 && fs::is_symlink(named, error); ++hop) {
    const fs::path to = fs::read_symlink(named, error);
    if (error) break;
    named = to.is_absolute() ? to : named.parent_path() / to;
  }
  const fs::path canonical = fs::weakly_canonical(named, error);
  const fs::path checkpoints = fs::weakly_canonical(HostPath(folder), error);
  return canonical.parent_path() == checkpoints &&
         IsCheckpointName(laia::platform::Utf8Name(canonical.filename()));
}

// Each output on a file of its own: two on one path would leave only the last, one on the
// key script would replace it, one on a checkpoint's file would be replaced by it. Every
// output is also one that can be written: a device, a FIFO, a socket, a folder or a link to
// one is refused before the game starts, as the file put in its place would replace it.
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
  for (const auto& [name, path] : outputs) {
    if (!*path) continue;
    if (options.keysFile && *options.keysFile != "-" && SameFile(*options.keysFile, **path)) {
      Refuse(std::string(name) + " '" + **path + "' is the key script (--keys '" +
             *options.keysFile + "'), which it would replace");
    }
    if (options.checkpoints && InCheckpointFolder(**path, *options.checkpoints)) {
      Refuse(std::string(name) + " '" + **path + "' is one of the files --checkpoints '" +
             *options.checkpoints + "' writes (each output needs a file of its own)");
    }
    if (const std::string why = laia::present::CheckTarget(**path); !why.empty()) {
      Refuse(std::string(name) + ": cannot write '" + **path + "': " + why);
    }
  }
  if (options.checkpoints && options.keysFile && *options.keysFile != "-" &&
      InCheckpointFolder(*options.keysFile, *options.checkpoints)) {
    Refuse("--keys '" + *options.keysFile + "' is one of the files --checkpoints '" +
           *options.checkpoints + "' writes, which would replace it");
  }
}

Options ParseArguments(const std::vector<std::string>& argv) {
  Options options;
  const int argc = static_cast<int>(argv.size());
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
      std::error_code error;
      if (!fs::is_directory(HostPath(value), error)) {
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
    std::error_code error;
    const fs::file_status info = fs::status(HostPath(source), error);
    if (info.type() == fs::file_type::not_found) {
      Refuse("cannot read key script " + name + ": " + std::strerror(ENOENT));
    }
    if (error) Refuse("cannot read key script " + name + ": " + error.message());
    if (info.type() == fs::file_type::directory) {
      Refuse("key script " + name + " is a folder, not a file");
    }
    if (info.type() != fs::file_type::regular) {
      Refuse("key script " + name + " is not a regular file (use --keys - for standard input)");
    }
#ifdef _WIN32
    fd = _wopen(HostPath(source).c_str(), O_RDONLY | O_BINARY);  // no line-end translation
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
  bool Write(const std::string& path, const std::string& contents) {
    std::string why;
    if (laia::present::WriteOutput(path, contents, &why)) return true;
    Failed(path, why);
    return false;
  }
  bool Screenshot(const std::string& path, const laia::headless::RunResult& result) {
    std::string why;
    if (laia::headless::WritePng(path, result.width, result.height, result.pixels, result.palette,
                                 &why)) {
      return true;
    }
    Failed(path, why);
    return false;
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

// Writes the checkpoint of `run` into `folder`; true when all three files were written. It
// stops at the first that cannot be, whose message is then the only one.
bool WriteCheckpoint(const std::string& folder, const laia::headless::RunResult& run,
                     Outputs& outputs) {
  const std::string stem = folder + "/" + std::to_string(run.tokensUsed);
  return outputs.Screenshot(stem + "-screen.png", run) &&
         outputs.Write(stem + "-text.txt", JoinLines(run.text)) &&
         outputs.Write(stem + "-state.txt", laia::GameRecordText(laia::gameState));
}

// In a shorter run's copy: its checkpoint, then the end of the copy, its stop word in the
// exit status.
[[noreturn]] void EndShorterRun(const std::string& folder, const laia::headless::RunResult& run) {
  Outputs outputs;
  const bool written = WriteCheckpoint(folder, run, outputs);
  std::fflush(nullptr);
  _exit(StopIndex(run.stop) + (written ? 0 : kCheckpointNotWritten));
}

// In the original, as each copy ends: the first checkpoint that could not be written ends
// the whole run, with the copy's message as the only one (nothing more is written, and the
// hidden new files of the outputs are removed).
void StopAtAFailedCheckpoint(const std::string& folder, const laia::headless::ShorterRun& shorter) {
  const int status = shorter.exitStatus;
  if (status >= 0 && status < kCheckpointNotWritten) return;
  if (status < 0 || status >= 2 * kCheckpointNotWritten) {
    std::cerr << "laia-run: cannot write '" << folder << "/" << shorter.tokensUsed
              << "-*': the shorter run did not end normally\n";
  }
  std::cerr.flush();
  laia::present::RemoveNewFiles();
  std::exit(kExitOutput);
}

// In the original, after the run: its own checkpoint and the list of all of them, written
// last so that it names only files already complete.
void FinishCheckpoints(const std::string& folder, const laia::headless::RunResult& result,
                       Outputs& outputs) {
  std::string list;
  for (const laia::headless::ShorterRun& shorter : result.shorterRuns) {
    list += std::to_string(shorter.tokensUsed) + " " + StopWordOfIndex(shorter.exitStatus) + "\n";
  }
  if (!WriteCheckpoint(folder, result, outputs)) return;
  list += std::to_string(result.tokensUsed) + " " + StopWord(result.stop) + "\n";
  outputs.Write(folder + "/checkpoints.txt", list);
}

// Whether `folder` holds any of the game's pictures.
bool HasPictures(const fs::path& folder) {
  return laia::platform::HoldsAnyOf(folder, laia::kPictureFiles);
}

// The game's current directory: --dir, else the current folder when it holds any picture,
// else the program's own folder or a pictures folder beside it (as the Windows zip and the
// build have them), else the current folder. A folder without any of the pictures is said
// on standard error, as the window says it; the game then runs and shows "File Not Found".
std::string PictureFolder(const std::optional<std::string>& given) {
  constexpr const char* kNone =
      "laia-run: none of the game's pictures (title.gif, intro1.gif, ...)";
  if (given) {
    if (!HasPictures(HostPath(*given))) {
      std::cerr << kNone << " is in '" << *given << "', where --dir says they are\n";
    }
    return *given;
  }
  if (HasPictures(".")) return ".";
  const fs::path program = laia::platform::ProgramFolder();
  std::string places;
  if (!program.empty()) {
    for (const fs::path& folder : {program, program / "pictures"}) {
      if (HasPictures(folder)) return laia::platform::Utf8Name(folder);
      places += (places.empty() ? "" : ", ") + ("'" + laia::platform::Utf8Name(folder) + "'");
    }
  }
  std::cerr << kNone << " is in the current folder, nor in "
            << (places.empty() ? std::string("a folder beside the program") : places)
            << "; name their folder with --dir DIR\n";
  return ".";
}

// Makes the --checkpoints folder when missing, and refuses one that cannot take the files:
// not a folder, not writable, or holding one of their names as something else than a
// regular file (which the file put in its place would replace).
void PrepareCheckpointFolder(const std::string& folder) {
  std::error_code error;
  const fs::path path = HostPath(folder);
  if (fs::symlink_status(path, error).type() == fs::file_type::not_found &&
      !fs::create_directory(path, error) && error) {
    Refuse("cannot make the --checkpoints folder '" + folder + "': " + error.message());
  }
  if (!fs::is_directory(path, error)) Refuse("--checkpoints '" + folder + "' is not a folder");
  if (const std::string why = laia::present::CheckTarget(folder + "/checkpoints.txt");
      !why.empty() && why.starts_with("cannot create")) {
    Refuse("--checkpoints '" + folder + "': " + why);
  }
  for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
    const std::string name = laia::platform::Utf8Name(it->path().filename());
    if (!IsCheckpointName(name)) continue;
    if (const std::string why = laia::present::CheckTarget(folder + "/" + name); !why.empty()) {
      Refuse("--checkpoints: cannot write '" + folder + "/" + name + "': " + why);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(laia::platform::Utf8Arguments(argc, argv));

  laia::headless::RunOptions run;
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
    const std::size_t tokens = laia::headless::ParseScript(run.keys).size();
    if (options.checkpoints && tokens > kMostCheckpointTokens) {
      Refuse("--checkpoints takes a key script of at most " +
             std::to_string(kMostCheckpointTokens) + " tokens (three files for each, " +
             std::to_string(3 * (kMostCheckpointTokens + 1) + 1) + " in all); this one has " +
             std::to_string(tokens));
    }
  } catch (const laia::headless::ScriptError& error) {
    Refuse(error.what());
  }
  if (options.checkpoints) PrepareCheckpointFolder(*options.checkpoints);
  run.directory = PictureFolder(options.directory);
  laia::present::RemoveNewFilesOnSignals();

  Outputs outputs;
  // The events go straight to the transcript's file as they happen; none is kept otherwise.
  run.keepTranscript = false;
  std::optional<laia::present::OutputFile> transcript;
  if (options.transcript) {
    transcript.emplace(*options.transcript);
    if (!transcript->ok()) {
      outputs.Failed(*options.transcript, transcript->error());
      transcript.reset();
    } else {
      run.onEvent = [&transcript](std::string_view line) {
        if (transcript->Write(line)) transcript->Write("\n");
      };
    }
  }
  run.forkShorterRuns = options.checkpoints.has_value();
  if (options.checkpoints) {
    run.onShorterRun = [&options](const laia::headless::ShorterRun& shorter) {
      StopAtAFailedCheckpoint(*options.checkpoints, shorter);
    };
  }

  // RunGame starts from a zero-filled record, as the program image does.
  const laia::headless::RunResult result = laia::headless::Run(laia::RunGame, run);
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
  if (transcript && !transcript->error().empty()) {
    outputs.Failed(*options.transcript, transcript->error());
  } else if (transcript && !transcript->Commit()) {
    outputs.Failed(*options.transcript, transcript->error());
  }
  return outputs.allWritten() ? status : kExitOutput;
}
