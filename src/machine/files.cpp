// DOS file reading: open an existing file, read onwards through a buffer with zero-fill past
// the end and the end-of-file state, close. Nothing is ever written, created or removed.
#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "machine/backend.h"
#include "machine/host_path.h"
#include "machine/machine_state.h"
#include "services/services.h"

namespace laia {
namespace platform {

void SetCurrentDirectory(const std::string& directory) {
  internal::M().currentDirectory = directory;
}

void ProvideMemoryFiles(std::optional<std::map<std::string, std::vector<std::uint8_t>>> files) {
  internal::ResetFiles();  // an open file reads from the files it was opened from
  internal::M().memoryFiles = std::move(files);
}

namespace internal {
namespace {

// The game only ever has one file open, and always gets the same number for it.
constexpr FileNumber kTheFileNumber = 1;

// DOS file names know no case: "INTRO1.GIF" and "intro1.gif" are one file.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// An exact name first; otherwise, for a name without a folder, the first entry of the folder
// (in name order, so every run picks the same) whose name differs only in case.
std::filesystem::path FindOnDisk(const std::filesystem::path& folder, const std::string& name) {
  std::error_code error;
  std::filesystem::path exact = folder / HostPath(name);
  if (std::filesystem::is_regular_file(exact, error) || name.find('/') != std::string::npos) {
    return exact;
  }
  std::vector<std::filesystem::path> alike;
  for (const auto& entry :
       std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    if (SameNameIgnoringCase(Utf8Name(entry.path().filename()), name)) {
      alike.push_back(entry.path());
    }
  }
  std::sort(alike.begin(), alike.end());
  for (const auto& path : alike) {
    if (std::filesystem::is_regular_file(path, error)) return path;
  }
  return exact;
}

// Opens `path` for reading when it is a plain file, -1 otherwise: a folder (or anything
// else) of that name counts as no file. Opened without waiting, so a pipe of that name cannot
// hold the game.
int OpenPlainFile(const std::filesystem::path& path) {
#ifdef _WIN32
  // Windows names files in UTF-16; its narrow names would lose what the code page lacks.
  const int descriptor = ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY);
#else
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
#endif
  if (descriptor < 0) return -1;
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(descriptor);
    return -1;
  }
  return descriptor;
}

void CloseTheFile() {
  Machine& m = M();
  if (m.file && m.file->disk >= 0) ::close(m.file->disk);
  m.file.reset();
}

OpenFile& FileFor(FileNumber number, std::string_view place) {
  Machine& m = M();
  if (number != kTheFileNumber || !m.file) FatalError("Bad file name or number", place);
  return *m.file;
}

// Copies up to `count` bytes from the file into `destination`; returns how many it got.
std::size_t TakeBytes(OpenFile& f, std::uint8_t* destination, std::size_t count) {
  if (f.fromMemory) {
    const std::size_t left = f.memoryData->size() - f.memoryPosition;
    const std::size_t n = std::min(left, count);
    if (n > 0) std::memcpy(destination, f.memoryData->data() + f.memoryPosition, n);
    f.memoryPosition += n;
    return n;
  }
  std::size_t got = 0;
  while (got < count) {
    if (f.bufferStart == f.bufferEnd) {
      if (f.diskAtEnd) break;
      // One read of the disk for up to a buffer's worth; the end is known when one gets
      // nothing.
      ::ssize_t bytesRead;
      do {
        bytesRead = ::read(f.disk, f.buffer, kFileBufferSize);
      } while (bytesRead < 0 && errno == EINTR);
      if (bytesRead < 0) FatalError("Device I/O error", "ReadFileNext");
      f.bufferStart = 0;
      f.bufferEnd = static_cast<std::size_t>(bytesRead);
      if (bytesRead == 0) {
        f.diskAtEnd = true;
        break;
      }
    }
    const std::size_t n = std::min(count - got, f.bufferEnd - f.bufferStart);
    std::memcpy(destination + got, f.buffer + f.bufferStart, n);
    f.bufferStart += n;
    got += n;
  }
  return got;
}

}  // namespace

void ResetFiles() {
  CloseTheFile();
}

}  // namespace internal
}  // namespace platform

std::optional<FileNumber> OpenFileForReading(std::string_view name) {
  using namespace platform::internal;
  Machine& m = M();
  if (m.file) FatalError("File already open", "OpenFileForReading");
  const std::string fileName(name);
  if (m.memoryFiles) {
    auto found = m.memoryFiles->find(fileName);
    if (found == m.memoryFiles->end()) {
      found = std::find_if(m.memoryFiles->begin(), m.memoryFiles->end(), [&](const auto& file) {
        return SameNameIgnoringCase(file.first, fileName);
      });
    }
    if (found == m.memoryFiles->end()) return std::nullopt;
    OpenFile f;
    f.fromMemory = true;
    f.memoryData = &found->second;
    m.file = std::move(f);
    return kTheFileNumber;
  }
  if (fileName.empty()) return std::nullopt;
  const std::filesystem::path path = platform::HostPath(fileName);
  int disk = -1;
  if (path.is_relative()) {
    const std::filesystem::path folder =
        m.currentDirectory ? platform::HostPath(*m.currentDirectory) : std::filesystem::path();
    disk = OpenPlainFile(folder / path);  // the exact name first, in one step
    if (disk < 0 && fileName.find('/') == std::string::npos) {
      disk = OpenPlainFile(FindOnDisk(folder, fileName));
    }
  } else {
    disk = OpenPlainFile(path);
  }
  if (disk < 0) return std::nullopt;
  if (!m.fileBuffer) m.fileBuffer.reset(new std::uint8_t[kFileBufferSize]);  // left uncleared
  OpenFile f;
  f.disk = disk;
  f.buffer = m.fileBuffer.get();
  m.file = std::move(f);
  return kTheFileNumber;
}

void ReadFileNext(FileNumber file, std::uint8_t* destination, std::size_t count) {
  using namespace platform::internal;
  OpenFile& f = FileFor(file, "ReadFileNext");
  if (count == 0) return;
  const std::size_t got = TakeBytes(f, destination, count);
  if (got < count) std::memset(destination + got, 0, count - got);
  f.endOfFile = got < count;
}

bool AtEndOfFile(FileNumber file) {
  return platform::internal::FileFor(file, "AtEndOfFile").endOfFile;
}

void CloseFile(FileNumber file) {
  // A number with no file open behind it is quietly passed over, so an owner closing on
  // its way out never fails.
  if (file == platform::internal::kTheFileNumber) platform::internal::CloseTheFile();
}

}  // namespace laia
