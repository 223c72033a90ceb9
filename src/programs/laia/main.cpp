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
#include <windows.h>        // MoveFileExA
#undef SetCurrentDirectory  // Windows' own macro; the machine has a service of that name
#endif

#include <algorithm>
#include <cctype>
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
#include "game/game_state.h"
#include "game/picture_files.h"
#include "machine/backend.h"
#include "present/recorder.h"
#include "programs/laia/icon.h"

namespace {

namespace fs = std::filesystem;

constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: laia [--dir DIR] [--record FILE]\n"
    "\n"
    "Plays the game in a window. F11 or Alt+Enter: full screen on and off.\n"
    "\n"
    "  --dir DIR      the folder with the game's pictures. Without it the game looks in the\n"
    "                 current folder, then beside the program, then in the installed\n"
    "                 pictures (PREFIX/share/laia/pictures), and takes the first that has them\n"
    "  --record FILE  writes the game as it is played into FILE, a key script that\n"
    "                 'laia-run --keys FILE' replays screen for screen (attach it to a report)\n"
    "  --help         shows this and ends\n"
    "  --version      shows the version and ends\n";

bool HasPictures(const fs::path& folder) {
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // DOS knows no case, so neither does the search.
    if (std::find(laia::kPictureFiles.begin(), laia::kPictureFiles.end(), name) !=
        laia::kPictureFiles.end()) {
      return true;
    }
  }
  return false;
}

// The program's own folder (empty when the system does not say).
fs::path ProgramFolder() {
#ifdef _WIN32
  char* base = SDL_GetBasePath();  // UTF-8, ending in a backslash
  if (base == nullptr) return {};
  const fs::path folder(std::u8string(reinterpret_cast<const char8_t*>(base)));
  SDL_free(base);
  return folder.parent_path();
#else
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? fs::path() : self.parent_path();
#endif
}

// A new file for writing that must not exist yet; nullptr (and errno) when it cannot be made.
std::FILE* CreateNewFile(const std::string& path) {
#ifdef _WIN32
  // Windows' C library knows no "x" mode; the same through the file's descriptor.
  const int fd = ::_open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
  return fd < 0 ? nullptr : ::_fdopen(fd, "wb");
#else
  return std::fopen(path.c_str(), "wbx");
#endif
}

// Puts a finished file over the target; false (and errno) when it cannot.
bool ReplaceFile(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Windows renames onto no existing file unless told to replace it.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return true;
  errno = EACCES;
  return false;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Where the game looks for its pictures without --dir, in this order: the current folder
// (as the game read them from the DOS directory it was started in), beside the program (its
// folder, or a pictures folder next to it, as in the build), and the installed pictures of
// the program's prefix (PREFIX/bin or PREFIX/libexec/laia holds the program).
std::vector<fs::path> PictureFolders() {
  std::vector<fs::path> folders{fs::current_path()};
  const fs::path program = ProgramFolder();
  if (!program.empty()) {
    folders.push_back(program);
    folders.push_back(program / "pictures");
    folders.push_back(program.parent_path() / "share/laia/pictures");
    folders.push_back(program.parent_path().parent_path() / "share/laia/pictures");
  }
  return folders;
}

// The folder the game reads its pictures from: --dir, else the first of PictureFolders()
// with a picture in it, else the current folder. When the chosen folder has none, says so
// on standard error; the game then starts anyway and shows its own "File Not Found".
fs::path ChoosePictureFolder(const std::optional<std::string>& dir) {
  if (dir) {
    if (!HasPictures(*dir)) {
      std::fprintf(stderr,
                   "laia: none of the game's pictures (title.gif, intro1.gif, ...) is in '%s', "
                   "where --dir says they are\n",
                   dir->c_str());
    }
    return *dir;
  }
  const std::vector<fs::path> folders = PictureFolders();
  for (const fs::path& folder : folders) {
    if (HasPictures(folder)) return folder;
  }
  std::string places;
  for (std::size_t i = 1; i < folders.size(); ++i) places += ", '" + folders[i].string() + "'";
  std::fprintf(stderr,
               "laia: none of the game's pictures (title.gif, intro1.gif, ...) is in the current "
               "folder '%s'; they are looked for there, then in%s; start laia in the folder "
               "with the pictures or name it with --dir DIR\n",
               folders[0].string().c_str(),
               places.empty() ? " no other place" : places.c_str() + 1);
  return folders[0];
}

struct Options {
  std::optional<std::string> dir;
  std::optional<std::string> record;
};

[[noreturn]] void Refuse(const std::string& message) {
  std::fprintf(stderr, "laia: %s\n(laia --help shows the options)\n", message.c_str());
  std::exit(kExitUsage);
}

Options ParseArguments(int argc, char** argv) {
  Options options;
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
    if (name != "--dir" && name != "--record") Refuse("unknown option '" + std::string(name) + "'");
    if (i + 1 >= argc || argv[i + 1][0] == '\0') {
      Refuse("option '" + std::string(name) + "' needs a value");
    }
    const std::string value = argv[++i];
    if (name == "--dir") {
      std::error_code error;
      if (!fs::is_directory(value, error)) Refuse("--dir '" + value + "' is not a folder");
      options.dir = value;
    } else {
      options.record = value;
    }
  }
  return options;
}

// A replay written while the game runs: into a new file beside the target, so a game that
// goes wrong still leaves what it recorded, and over the target once the game is over.
class ReplayFile {
 public:
  explicit ReplayFile(std::string path) : path_(std::move(path)), part_(path_ + ".recording") {
    file_ = CreateNewFile(part_);
    if (file_ == nullptr) {
      Refuse("cannot write the replay '" + part_ + "': " + std::strerror(errno));
    }
  }
  ~ReplayFile() {
    if (file_ != nullptr) std::fclose(file_);
  }
  ReplayFile(const ReplayFile&) = delete;
  ReplayFile& operator=(const ReplayFile&) = delete;

  void Add(std::string_view text) {
    written_ += text;
    std::fwrite(text.data(), 1, text.size(), file_);
    std::fflush(file_);
  }

  // Writes what the recorder still holds and puts the replay in its place.
  bool Finish(const std::string& script) {
    if (script.rfind(written_, 0) == 0) Add(std::string_view(script).substr(written_.size()));
    const bool ok = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!ok || !ReplaceFile(part_, path_)) {
      std::fprintf(stderr,
                   "laia: cannot write the replay '%s': %s (what was recorded is in '%s')\n",
                   path_.c_str(), std::strerror(errno), part_.c_str());
      return false;
    }
    return true;
  }

 private:
  std::string path_, part_;
  std::string written_;
  std::FILE* file_ = nullptr;
};

}  // namespace

int main(int argc, char** argv) {
  namespace sdl = laia::platform::sdl;
  const Options options = ParseArguments(argc, argv);
  std::optional<ReplayFile> replay;
  if (options.record) replay.emplace(*options.record);
  laia::platform::SetCurrentDirectory(ChoosePictureFolder(options.dir).string());
  int status = 1;
  try {
    sdl::SdlBackend backend({"Laia and Tanky", sdl::WindowIcon(sdl::kWindowIconScale),
                             sdl::kIconCells * sdl::kWindowIconScale});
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
    if (replay && !replay->Finish(recorder->Script())) status = 1;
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
