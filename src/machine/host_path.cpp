// UTF-8 file names and the system's own.
#include "machine/host_path.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>  // CommandLineToArgvW
#endif

#include <algorithm>
#include <system_error>

namespace laia::platform {

// Converts names between UTF-8 and the system's path type, then uses that to locate the program,
// search a folder and read the arguments. The functions share no state. The char8_t string
// matters: from plain char, Windows would read the bytes in its narrow code page.
std::filesystem::path HostPath(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Name(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::filesystem::path ProgramFolder() {
#ifdef _WIN32
  std::wstring name(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    // A length equal to the buffer size means the path was cut off, so the buffer doubles (260,
    // then 520) and the call repeats.
    if (length < name.size()) {
      name.resize(length);
      return std::filesystem::path(name).parent_path();
    }
    name.resize(name.size() * 2);
  }
#else
  std::error_code error;
  // Without this link the error is set and the result is an empty path.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::filesystem::path() : self.parent_path();
#endif
}

bool HoldsAnyOf(const std::filesystem::path& folder, std::span<const std::string_view> names) {
  std::error_code error;
  // The error_code forms do not throw; a failure on opening or midway ends the loop, giving false.
  for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    std::string name = Utf8Name(it->path().filename());
    // Folds A-Z only ('A' 65 becomes 'a' 97); bytes of multi-byte UTF-8 characters stay untouched.
    for (char& c : name) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
  }
  return false;
}

std::vector<std::string> Utf8Arguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  // If the split fails, the narrow argv below serves instead.
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments.push_back(Utf8Name(std::filesystem::path(wide[i])));
    ::LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace laia::platform
