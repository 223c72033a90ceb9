// Output files written beside their targets and renamed over them when complete.
#include "backends/headless/output_file.h"

#include <sys/stat.h>
#include <unistd.h>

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

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a newly created file gets here (0666 less the umask), for the new file
// when there is no target whose permissions to keep.
mode_t NewFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

}  // namespace

OutputFile::OutputFile(const std::string& target) : target_(target) {
  if (target.empty()) {
    error_ = "no file name";
    return;
  }
  finalPath_ = target;
  mode_t mode = NewFileMode();
  struct stat link {};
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
      finalPath_ = resolved;
    }
    mode = file.st_mode & 07777;
  } else if (errno != ENOENT) {
    error_ = Reason(errno);
    return;
  }
  const std::string folder = FolderOf(finalPath_);
  std::string pattern = folder + "/." + NameOf(finalPath_) + ".new-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) {
    error_ = "cannot create a new file in '" + folder + "': " + Reason(errno);
    return;
  }
  newPath_ = name.data();
  ::fchmod(fd, mode);  // as the target had it, or as a new file would have it
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    error_ = Reason(errno);
    ::close(fd);
    ::unlink(newPath_.c_str());
    newPath_.clear();
  }
}

OutputFile::~OutputFile() {
  Abandon();
}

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
    if (error_.empty()) error_ = "the file was not written";
    return false;
  }
  const bool written = std::fflush(stream_) == 0 && std::ferror(stream_) == 0;
  const int writeError = errno;
  std::FILE* stream = stream_;
  stream_ = nullptr;
  const bool closed = std::fclose(stream) == 0;
  const int closeError = errno;
  if (!written || !closed) {
    error_ = Reason(!written ? writeError : closeError);
    Abandon();
    return false;
  }
  if (std::rename(newPath_.c_str(), finalPath_.c_str()) != 0) {
    error_ = Reason(errno);
    Abandon();
    return false;
  }
  newPath_.clear();
  return true;
}

bool WriteOutput(const std::string& target, std::string_view contents, std::string* error) {
  OutputFile file(target);
  std::string why;
  if (!file.ok()) {
    why = file.error();
  } else if (std::fwrite(contents.data(), 1, contents.size(), file.stream()) != contents.size()) {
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
