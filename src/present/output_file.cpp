// Output files written beside their targets and renamed over them when complete.
#include "present/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>  // MoveFileExW
#else
#include <unistd.h>
#endif

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>
#include <vector>

#include "machine/host_path.h"

namespace laia::present {
namespace {

namespace fs = std::filesystem;
using platform::HostPath;
using platform::Utf8Name;
using NativeChar = fs::path::value_type;

std::string Reason(int error) {
  return std::strerror(error);
}

std::string FolderOf(const std::string& path) {
  const fs::path folder = HostPath(path).parent_path();
  return folder.empty() ? "." : Utf8Name(folder);
}

std::string NameOf(const std::string& path) {
  return Utf8Name(HostPath(path).filename());
}

// "a folder", "a FIFO": what a target is when it is not a regular file.
std::string KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "a folder";
    case fs::file_type::character:
    case fs::file_type::block:
      return "a device";
    case fs::file_type::fifo:
      return "a FIFO";
    case fs::file_type::socket:
      return "a socket";
    default:
      return "not a plain file";
  }
}

int Unlink(const std::string& path) {
#ifdef _WIN32
  return ::_wunlink(HostPath(path).c_str());
#else
  return ::unlink(path.c_str());
#endif
}

// Opens a file that must not exist yet for writing; -1 (and errno) when it cannot be made.
int CreateNew(const std::string& path, int mode) {
#ifdef _WIN32
  (void)mode;
  return ::_wopen(HostPath(path).c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
#else
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode));
#endif
}

// Puts the finished file in the target's place; why not, or nothing.
std::string Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Windows renames onto no existing file unless told to replace it.
  if (::MoveFileExW(HostPath(from).c_str(), HostPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
    return "";
  return "cannot replace the file (Windows error " + std::to_string(::GetLastError()) + ")";
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return "";
  return Reason(errno);
#endif
}

// Moves `from` to `to` unless `to` exists; false (and errno EEXIST) when it does.
bool MoveToNewName(const std::string& from, const std::string& to) {
#ifdef _WIN32
  if (::MoveFileExW(HostPath(from).c_str(), HostPath(to).c_str(), 0) != 0) return true;
  errno = ::GetLastError() == ERROR_ALREADY_EXISTS || ::GetLastError() == ERROR_FILE_EXISTS
              ? EEXIST
              : EACCES;
  return false;
#else
  // A second name, then the first removed: never over a file that is there.
  if (::link(from.c_str(), to.c_str()) == 0) return ::unlink(from.c_str()) == 0;
  if (errno == EEXIST) return false;
  struct stat there {};
  if (::lstat(to.c_str(), &there) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from.c_str(), to.c_str()) == 0;  // a file system without second names
#endif
}

#ifndef _WIN32
// The permissions a newly created file gets here (0666 less the umask), for the new file
// when there is no target whose permissions to keep.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}
#endif

// The hidden new files open now, for the signal handler: a fixed table of names the system
// takes as they are, changed only by atomic exchanges, so the handler may read it any time.
constexpr std::size_t kSlots = 64;
std::array<std::atomic<NativeChar*>, kSlots> newFiles{};

int Remember(const std::string& path) {
  const fs::path::string_type native = HostPath(path).native();
  auto* copy = new NativeChar[native.size() + 1];
  std::copy(native.begin(), native.end(), copy);
  copy[native.size()] = 0;
  for (std::size_t i = 0; i < kSlots; ++i) {
    NativeChar* none = nullptr;
    if (newFiles[i].compare_exchange_strong(none, copy)) return static_cast<int>(i);
  }
  delete[] copy;  // more at once than any program opens: left to the destructors
  return -1;
}

void Forget(int slot) {
  if (slot < 0) return;
  delete[] newFiles[static_cast<std::size_t>(slot)].exchange(nullptr);
}

// Removes one new file; safe in a signal handler (a system call and nothing else).
void UnlinkNative(const NativeChar* name) {
#ifdef _WIN32
  ::_wunlink(name);
#else
  ::unlink(name);
#endif
}

extern "C" void RemoveAndDie(int signal) {
  // The names are not freed here: a signal may have come in the middle of the allocator.
  for (auto& slot : newFiles) {
    if (NativeChar* name = slot.exchange(nullptr); name != nullptr) UnlinkNative(name);
  }
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

std::string CheckTarget(const std::string& target) {
  if (target.empty()) return "no file name";
  const fs::path path = HostPath(target);
  std::error_code error;
  const fs::file_status link = fs::symlink_status(path, error);
  if (error && link.type() != fs::file_type::not_found) return error.message();
  if (link.type() == fs::file_type::not_found) {
    const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    const fs::file_status there = fs::status(folder, error);
    if (there.type() == fs::file_type::not_found) {
      return "the folder '" + Utf8Name(folder) + "' does not exist";
    }
    if (there.type() != fs::file_type::directory)
      return "'" + Utf8Name(folder) + "' is not a folder";
#ifndef _WIN32
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      return "cannot create a new file in '" + Utf8Name(folder) + "': " + Reason(errno);
    }
#endif
    return "";
  }
  fs::file_type type = link.type();
  if (type == fs::file_type::symlink) {
    const fs::file_status named = fs::status(path, error);
    if (named.type() == fs::file_type::not_found || error) {
      return "a symbolic link to nothing that can be written (" +
             (error ? error.message() : std::string("no such file")) + ")";
    }
    type = named.type();
  }
  if (type != fs::file_type::regular) return "not a regular file (" + KindOf(type) + ")";
#ifndef _WIN32
  // Its folder must take the new file that replaces it.
  char resolved[PATH_MAX];
  if (::realpath(target.c_str(), resolved) != nullptr) {
    const std::string folder = FolderOf(resolved);
    if (::access(folder.c_str(), W_OK | X_OK) != 0) {
      return "cannot create a new file in '" + folder + "': " + Reason(errno);
    }
  }
#endif
  return "";
}

OutputFile::OutputFile(const std::string& target) : target_(target) {
  if (std::string why = CheckTarget(target); !why.empty()) {
    error_ = why;
    return;
  }
  finalPath_ = target;
#ifdef _WIN32
  const int mode = 0;
#else
  mode_t mode = NewFileMode();
  struct stat file {};
  if (::stat(target.c_str(), &file) == 0) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) {
      error_ = "cannot follow the link: " + Reason(errno);
      return;
    }
    finalPath_ = resolved;
    mode = file.st_mode & 07777;
  }
#endif
  const std::string folder = FolderOf(finalPath_);
  // "." + name + ".new-" + 6 letters must fit in one name (255 bytes on every system this
  // runs on): a long name is cut, at a whole UTF-8 character, and O_EXCL with the random
  // letters keeps the hidden name unique.
  constexpr std::size_t kLongestName = 255;
  constexpr std::size_t kLongestStem = kLongestName - (sizeof "..new-" - 1) - 6;
  std::string shown = NameOf(finalPath_);
  if (shown.size() > kLongestStem) {
    std::size_t cut = kLongestStem;
    while (cut > 0 && (static_cast<unsigned char>(shown[cut]) & 0xC0) == 0x80) --cut;
    shown.resize(cut);
  }
  const std::string stem = folder + "/." + shown + ".new-";
  std::random_device random;
  int fd = -1;
  int why = EEXIST;
  for (int attempt = 0; attempt < 100 && fd < 0 && why == EEXIST; ++attempt) {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = stem;
    for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
    fd = CreateNew(name, static_cast<int>(mode));
    why = errno;
    if (fd >= 0) newPath_ = name;
  }
  if (fd < 0) {
    error_ = "cannot create a new file in '" + folder + "': " + Reason(why);
    return;
  }
  slot_ = Remember(newPath_);
#ifndef _WIN32
  ::fchmod(fd, mode);  // as the target had it, or as a new file would have it
#endif
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error_ = Reason(errno);
    ::close(fd);
    Abandon();
  }
}

OutputFile OutputFile::Recording(const std::string& target, std::string* movedTo) {
  OutputFile file;
  file.target_ = target;
  file.keep_ = true;
  if (std::string why = CheckTarget(target); !why.empty()) {
    file.error_ = why;
    return file;
  }
  file.finalPath_ = target;
#ifndef _WIN32
  mode_t mode = NewFileMode();
  struct stat info {};
  if (::stat(target.c_str(), &info) == 0) {
    char resolved[PATH_MAX];
    if (::realpath(target.c_str(), resolved) == nullptr) {
      file.error_ = "cannot follow the link: " + Reason(errno);
      return file;
    }
    file.finalPath_ = resolved;
    mode = info.st_mode & 07777;
  }
#else
  const int mode = 0;
#endif
  file.newPath_ = file.finalPath_ + ".recording";
  // A leftover recording: the keys of a game that was stopped, kept under a new name; one
  // with nothing in it is only in the way.
  std::error_code error;
  const fs::path leftover = HostPath(file.newPath_);
  const fs::file_status was = fs::symlink_status(leftover, error);
  if (was.type() != fs::file_type::not_found) {
    if (was.type() == fs::file_type::regular && fs::file_size(leftover, error) == 0 && !error) {
      Unlink(file.newPath_);
    } else if (was.type() != fs::file_type::regular) {
      file.error_ = "'" + file.newPath_ + "' is in the way: " + KindOf(was.type()) +
                    " where the recording is written";
      file.newPath_.clear();
      return file;
    } else {
      bool moved = false;
      for (int n = 1; n < 1000 && !moved; ++n) {
        const std::string aside = file.newPath_ + "." + std::to_string(n);
        moved = MoveToNewName(file.newPath_, aside);
        if (moved && movedTo != nullptr) *movedTo = aside;
        if (!moved && errno != EEXIST) {
          file.error_ =
              "cannot move the earlier recording '" + file.newPath_ + "' aside: " + Reason(errno);
          file.newPath_.clear();
          return file;
        }
      }
      if (!moved) {
        file.error_ = "'" + file.newPath_ + ".1' to '.999' all hold earlier recordings";
        file.newPath_.clear();
        return file;
      }
    }
  }
  const int fd = CreateNew(file.newPath_, static_cast<int>(mode));
  if (fd < 0) {
    file.error_ = "cannot create '" + file.newPath_ + "': " + Reason(errno);
    file.newPath_.clear();
    return file;
  }
  file.stream_ = ::fdopen(fd, "wb");
  if (file.stream_ == nullptr) {
    file.error_ = Reason(errno);
    ::close(fd);
  }
  return file;
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      finalPath_(std::move(other.finalPath_)),
      newPath_(std::move(other.newPath_)),
      keep_(other.keep_),
      slot_(other.slot_),
      stream_(other.stream_),
      error_(std::move(other.error_)) {
  other.newPath_.clear();
  other.slot_ = -1;
  other.stream_ = nullptr;
}

OutputFile::~OutputFile() {
  Abandon();
}

void OutputFile::Fail(const std::string& why) {
  if (error_.empty()) error_ = why;
}

bool OutputFile::Write(std::string_view bytes) {
  if (!ok()) return false;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) {
    Fail(errno != 0 ? Reason(errno) : "the write failed");
    return false;
  }
  return true;
}

bool OutputFile::Flush() {
  if (!ok()) return false;
  errno = 0;
  if (std::fflush(stream_) != 0 || std::ferror(stream_) != 0) {
    Fail(errno != 0 ? Reason(errno) : "the write failed");
    return false;
  }
  return true;
}

void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!newPath_.empty() && !keep_) {
    // Removed before the signal handler forgets it, so a signal in between still finds it.
    Unlink(newPath_);
    Forget(slot_);
    slot_ = -1;
    newPath_.clear();
  }
}

bool OutputFile::Commit() {
  if (stream_ == nullptr) {
    Fail("the file was not written");
    Abandon();
    return false;
  }
  Flush();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  errno = 0;
  if (std::fclose(stream) != 0) Fail(errno != 0 ? Reason(errno) : "the file could not be closed");
  // What it replaces may have changed while it was written.
  if (error_.empty()) {
    if (const std::string why = CheckTarget(finalPath_); !why.empty()) error_ = why;
  }
  if (error_.empty()) {
    if (const std::string why = Replace(newPath_, finalPath_); !why.empty()) error_ = why;
  }
  if (!error_.empty()) {
    Abandon();
    return false;
  }
  Forget(slot_);
  slot_ = -1;
  newPath_.clear();
  return true;
}

bool WriteOutput(const std::string& target, std::string_view contents, std::string* error) {
  OutputFile file(target);
  if (file.Write(contents) && file.Commit()) return true;
  if (error != nullptr) *error = file.error();
  return false;
}

void RemoveNewFilesOnSignals() {
  std::signal(SIGINT, RemoveAndDie);
  std::signal(SIGTERM, RemoveAndDie);
#ifdef SIGHUP
  std::signal(SIGHUP, RemoveAndDie);
#endif
}

void RemoveNewFiles() {
  for (auto& slot : newFiles) {
    if (NativeChar* name = slot.exchange(nullptr); name != nullptr) {
      UnlinkNative(name);
      delete[] name;
    }
  }
}

void ForgetNewFiles() {
  for (auto& slot : newFiles) delete[] slot.exchange(nullptr);
}

}  // namespace laia::present
