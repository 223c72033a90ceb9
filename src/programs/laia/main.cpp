// The game in a desktop window.
#include <SDL.h>
#include <unistd.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#undef SetCurrentDirectory  // Windows' own macro; the machine has a service of that name
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "backends/sdl/sdl_backend.h"
#include "backends/sdl/window_memory.h"
#include "game/game.h"
#include "game/picture_files.h"
#include "machine/backend.h"
#include "machine/host_path.h"
#include "present/help_card.h"
#include "present/output_file.h"
#include "present/recorder.h"
#include "programs/laia/icon.h"
#include "programs/laia/play_again.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: laia [--dir DIR] [--record FILE] [--no-arrows]\n"
    "\n"
    "Plays the game in a window. You are the cyan sun on the world map.\n"
    "\n"
    "Keys:\n"
    "  8 2 4 6, or the arrows   walk up, down, left, right (top row or keypad)\n"
    "  any key                  goes on after a picture or a message\n"
    "  a number, then Enter     chooses a battle command (1 to 7); Backspace takes a digit back\n"
    "  F1                       the help card, on and off\n"
    "  F11 or Alt+Enter         full screen on and off\n"
    "Game pad: d-pad or left stick walk, A Enter (goes on), B Backspace, X 1, Y 2, LB 3,\n"
    "RB 4, LT 5, RT 6, Back 7, Start the help card.\n"
    "\n"
    "  --dir DIR      the folder with the game's pictures. Without it the game looks in the\n"
    "                 current folder, then beside the program, then in the installed\n"
    "                 pictures (PREFIX/share/laia/pictures), and takes the first that has them\n"
    "  --record FILE  writes the game as it is played into FILE, a key script that\n"
    "                 'laia-run --keys FILE' replays screen for screen (attach it to a report)\n"
    "  --no-arrows    the arrow keys reach the game as they are (it does not walk with them)\n"
    "  --help         shows this and ends\n"
    "  --version      shows the version and ends\n";

bool HasPictures(const fs::path& folder) {
  return laia::platform::HoldsAnyOf(folder, laia::kPictureFiles);
}

// Where the game looks for its pictures without --dir, in this order: the current folder
// (as the game read them from the DOS directory it was started in), beside the program (its
// folder, or a pictures folder next to it, as in the build), and the installed pictures of
// the program's prefix (PREFIX/bin or PREFIX/libexec/laia holds the program).
std::vector<fs::path> PictureFolders() {
  std::error_code error;
  fs::path here = fs::current_path(error);
  // A folder removed since the game was started in it has no name any more; "." still
  // names it, and the search goes on beside the program.
  if (error) here = ".";
  std::vector<fs::path> folders{here};
  const fs::path program = laia::platform::ProgramFolder();
  if (!program.empty()) {
    folders.push_back(program);
    folders.push_back(program / "pictures");
    folders.push_back(program.parent_path() / "share/laia/pictures");
    folders.push_back(program.parent_path().parent_path() / "share/laia/pictures");
  }
  return folders;
}

struct PictureFolder {
  fs::path folder;
  bool found = true;  // it holds at least one of the pictures
};

// The folder the game reads its pictures from: --dir, else the first of PictureFolders()
// with a picture in it, else the current folder. When the chosen folder has none, says so
// on standard error (and the window, in a card of its own, before the game starts).
PictureFolder ChoosePictureFolder(const std::optional<std::string>& dir) {
  if (dir) {
    const fs::path folder = laia::platform::HostPath(*dir);
    if (!HasPictures(folder)) {
      std::fprintf(stderr,
                   "laia: none of the game's pictures (title.gif, intro1.gif, ...) is in '%s', "
                   "where --dir says they are\n",
                   dir->c_str());
      return {folder, false};
    }
    return {folder, true};
  }
  const std::vector<fs::path> folders = PictureFolders();
  for (const fs::path& folder : folders) {
    if (HasPictures(folder)) return {folder, true};
  }
  std::string places;
  for (std::size_t i = 1; i < folders.size(); ++i) {
    places += ", '" + laia::platform::Utf8Name(folders[i]) + "'";
  }
  std::fprintf(stderr,
               "laia: none of the game's pictures (title.gif, intro1.gif, ...) is in the current "
               "folder '%s'; they are looked for there, then in%s; start laia in the folder "
               "with the pictures or name it with --dir DIR\n",
               laia::platform::Utf8Name(folders[0]).c_str(),
               places.empty() ? " no other place" : places.c_str() + 1);
  return {folders[0], false};
}

struct Options {
  std::optional<std::string> dir;
  std::optional<std::string> record;
  bool arrowsWalk = true;
};

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "laia: %s\n(laia --help shows the options)\n", message.c_str());
  std::exit(kExitUsage);
}

Options ParseArguments(const std::vector<std::string>& argv) {
  Options options;
  const int argc = static_cast<int>(argv.size());
  for (int i = 1; i < argc; ++i) {
    const std::string_view name = argv[i];
    if (name == "--help" || name == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (name == "--version") {
      std::printf("laia %s\n", LAIA_VERSION);
      std::exit(0);
    }
    if (name == "--no-arrows") {
      options.arrowsWalk = false;
      continue;
    }
    if (name != "--dir" && name != "--record") Refuse("unknown option '" + std::string(name) + "'");
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      Refuse("option '" + std::string(name) + "' needs a value");
    }
    const std::string value = argv[++i];
    if (name == "--dir") {
      std::error_code error;
      if (!fs::is_directory(laia::platform::HostPath(value), error)) {
        Refuse("--dir '" + value + "' is not a folder");
      }
      options.dir = value;
    } else {
      // Checked before the window opens: what the replay is put in place of must be a new
      // name or a regular file (or a link to one).
      if (const std::string why = laia::present::CheckTarget(value); !why.empty()) {
        Refuse("cannot record into '" + value + "': " + why);
      }
      options.record = value;
    }
  }
  return options;
}

// Says what went wrong on standard error and, where that reaches no terminal (a game
// started from a menu or by a double click, with no console on Windows), in a message box.
void Complain(const std::string& message) {
  std::fprintf(stderr, "laia: %s\n", message.c_str());
  std::fflush(stderr);
#ifdef _WIN32
  const bool terminal = ::_isatty(::_fileno(stderr)) != 0;
#else
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
#endif
  if (!terminal) {
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Laia and Tanky: a problem", message.c_str(),
                             nullptr);
  }
}

// The replay, written while the game runs into FILE.recording (present/output_file.h): made
// once the game starts (past the missing-pictures card), each token written and handed to the
// system as it is decided, so a game that goes wrong still leaves what it recorded, and put over
// FILE once the game is over. The first write that fails is said at once; the game goes on
// unrecorded, and ends with status 1.
class ReplayFile {
 public:
  explicit ReplayFile(const std::string& path) : path_(path) {
    std::string movedTo;
    file_.emplace(laia::present::OutputFile::Recording(path, &movedTo));
    if (!movedTo.empty()) {
      std::fprintf(stderr,
                   "laia: an earlier recording was left in '%s'; it is kept as '%s', and this "
                   "game is recorded anew\n",
                   file_->newPath().c_str(), movedTo.c_str());
    }
  }
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  bool ok() const { return file_->ok(); }
  std::string Problem() const {
    std::string message = "cannot write the replay '" + path_ + "': " + file_->error();
    if (!file_->newPath().empty()) {
      message += " (what was recorded is in '" + file_->newPath() + "')";
    }
    return message;
  }

  void Add(std::string_view text) {
    if (failed_) return;
    written_ += text;
    if (!file_->Write(text) || !file_->Flush()) {
      failed_ = true;
      std::fprintf(stderr, "laia: %s; the game goes on without recording\n", Problem().c_str());
    }
  }

  // Writes what the recorder still holds and puts the replay in its place; false when any
  // of it could not be written.
  bool Finish(const std::string& script) {
    if (!failed_ && script.rfind(written_, 0) == 0) {
      Add(std::string_view(script).substr(written_.size()));
    }
    if (failed_ || !file_->Commit()) {
      Complain(Problem());
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  std::optional<laia::present::OutputFile> file_;
  std::string written_;
  bool failed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  namespace sdl = laia::platform::sdl;
  const Options options = ParseArguments(laia::platform::Utf8Arguments(argc, argv));
  std::optional<ReplayFile> replay;
  const PictureFolder pictures = ChoosePictureFolder(options.dir);
  laia::platform::SetCurrentDirectory(laia::platform::Utf8Name(pictures.folder));
  int status = 1;
  try {
    sdl::SdlBackend::Settings settings;
    settings.arrowsWalk = options.arrowsWalk;
    settings.helpOnFirstWorldScreen = true;
    settings.memoryFile = sdl::WindowMemoryFile();
    sdl::SdlBackend backend({"Laia and Tanky", sdl::WindowIcon(sdl::kWindowIconScale),
                             sdl::kIconCells * sdl::kWindowIconScale},
                            settings);
    // Where nobody reads the terminal, the window says it too, before the game starts.
    // Leaving there plays no game, so nothing is recorded and FILE stays as it was.
    if (!pictures.found && !backend.Ask(laia::present::MissingPicturesCard(
                               laia::platform::Utf8Name(pictures.folder)))) {
      return 0;
    }
    if (options.record) {
      // The game starts: from here on there is something to record.
      replay.emplace(*options.record);
      if (!replay->ok()) {
        Complain(replay->Problem());
        return 1;
      }
    }
    bool recorded = true;
    {
      std::optional<laia::platform::Recorder> recorder;
      laia::platform::Backend* machineBackend = &backend;
      if (replay) {
        recorder.emplace(backend);
        recorder->OnText([&replay](std::string_view text) { replay->Add(text); });
        machineBackend = &*recorder;
      }
      laia::platform::InstallBackend(machineBackend);
      status = laia::platform::RunProgram(laia::RunGame);
      laia::platform::InstallBackend(nullptr);
      // The recording is the first game: it ends where that game ended.
      if (replay) recorded = replay->Finish(recorder->Script());
    }
    // A game that ended by itself (won or lost) offers another in the same window, from a
    // fresh machine and the opening.
    status = sdl::PlayAgainWhileAsked(backend, status, laia::RunGame);
    if (!recorded) status = 1;  // the replay asked for was not saved
  } catch (const std::exception& e) {
    laia::platform::InstallBackend(nullptr);
    std::fprintf(stderr, "laia: %s\n", e.what());
#ifdef _WIN32
    // A window program on Windows has no console to print to.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Laia and Tanky", e.what(), nullptr);
#endif
    return 1;
  }
  return status;
}
