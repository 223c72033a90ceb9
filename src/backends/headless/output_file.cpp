// Output files written beside their targets and renamed over them when complete.
#include "backends/headless/output_file.h"

#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>  // MoveFileExA
#endif

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace laia::headless {
namespace {

std::string Reason(int error) {
  return std::strerror(error);
}

#ifdef _WIN32
constexpr const char* kSlashes = "/\\";
#else
constexpr const char* kSlashes = "/";
#endif

// Without a slash the file lies in the current folder. A slash at index 0 is kept, since cutting
// there would leave an empty name: "/a.png" gives "/", "shots/a.png" gives "shots".
std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kSlashes);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.find_last_of(kSlashes);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

#ifndef _WIN32
// The permissions a newly created file gets here (0666 less the umask), for the new file
// when there is no target whose permissions to keep.
mode_t NewFileMode() {
  // The mask can only be read by setting another, so it is put back at once. With a mask of 022
  // the result is 0644.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}
#endif

// Puts the finished file in the target's place; why not, or nothing.
std::string Replace(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Windows renames onto no existing file unless told to replace it.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0) return "";
  return "cannot replace the file (Windows error " + std::to_string(::GetLastError()) + ")";
#else
  if (std::rename(from.c_str(), to.c_str()) == 0) return "";
  return Reason(errno);
#endif
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  if (target.empty()) {
    error_ = "no file name";
    return;
  }
  finalPath_ = target;
#ifdef _WIN32
  // No permissions to keep and no symbolic links to follow there.
  struct stat file {};
  if (::stat(target.c_str(), &file) == 0) {
    if (!S_ISREG(file.st_mode)) {
      error_ = "not a regular file";
      return;
    }
  } else if (errno != ENOENT) {
    error_ = Reason(errno);
    return;
  }
#else
  mode_t mode = NewFileMode();
  struct stat link {};
  // lstat looks at the name itself, so a link to nothing succeeds here and fails in the stat
  // below. ENOENT from lstat therefore means the name is free.
  if (::lstat(target.c_str(), &link) == 0) {
    struct stat file {};
    if (::stat(target.c_str(), &file) != 0) {
      error_ = "a symbolic link to nothing that can be written (" + Reason(errno) + ")";
      return;
    }
    if (!S_ISREG(file.st_mode)) {
      error_ = "not a regular file";
      return;
    }
    if (S_ISLNK(link.st_mode)) {
      char resolved[PATH_MAX];
      if (::realpath(target.c_str(), resolved) == nullptr) {
        error_ = "cannot follow the link: " + Reason(errno);
        return;
      }
      // Renaming over the link would replace the link, so the file it names becomes the one to
      // replace.
      finalPath_ = resolved;
    }
    // Drops the file type and keeps the permission bits: 0100644 becomes 0644.
    mode = file.st_mode & 07777;
  } else if (errno != ENOENT) {
    error_ = Reason(errno);
    return;
  }
#endif
  const std::string folder = FolderOf(finalPath_);
  // The same folder keeps the rename within one file system. For "shots/a.png" the pattern is
  // "shots/.a.png.new-XXXXXX".
  std::string pattern = folder + "/." + NameOf(finalPath_) + ".new-XXXXXX";
  // mkstemp writes the name it chose over the X's, so it needs a writable buffer ending in a null.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error_ = "cannot create a new file in '" + folder + "': " + Reason(errno);
    return;
  }
  newPath_ = name.data();
#ifndef _WIN32
  ::fchmod(fd, mode);  // as the target had it, or as a new file would have it
#endif
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    // Taken before close and unlink, which may change errno.
    error_ = Reason(errno);
    ::close(fd);
    ::unlink(newPath_.c_str());
    newPath_.clear();
  }
}

OutputFile::~OutputFile() {
  Abandon();
}

// Both members are cleared once dealt with, so a second call, such as the destructor's after a
// failed Commit, does nothing.
void OutputFile::Abandon() {
  if (stream_ != nullptr) {
    std::fclose(stream_);
    stream_ = nullptr;
  }
  if (!newPath_.empty()) {
    ::unlink(newPath_.c_str());
    newPath_.clear();
  }
}

bool OutputFile::Commit() {
  if (stream_ == nullptr) {
    // An earlier reason is kept; this one serves a stream already given up or committed.
    if (error_.empty()) error_ = "the file was not written";
    return false;
  }
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const int writeError = errno;
  std::FILE* stream = stream_;
  // fclose ends the stream even when it fails, so Abandon must not find it and close it again.
  stream_ = nullptr;
  // Closing can still report a failed write, so its result counts before the target is touched.
  const bool closed = std::fclose(stream) == 0;
  const int closeError = errno;
  if (!written || !closed) {
    error_ = Reason(!written ? writeError : closeError);
    Abandon();
    return false;
  }
  if (const std::string why = Replace(newPath_, finalPath_); !why.empty()) {
    error_ = why;
    Abandon();
    return false;
  }
  // The new name is gone after the rename; clearing it leaves the destructor nothing to remove.
  newPath_.clear();
  return true;
}

bool WriteOutput(const std::string& target, std::string_view contents, std::string* error) {
  OutputFile file(target);
  std::string why;
  if (!file.ok()) {
    why = file.error();
  } else if (std::fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
    // Read before Abandon, whose own calls may change errno.
    why = Reason(errno);
    file.Abandon();
  } else if (!file.Commit()) {
    why = file.error();
  } else {
    return true;
  }
  if (error != nullptr) *error = why;
  return false;
}

}  // namespace laia::headless
