/*
 * Turns the window's remembered state into a short text of name=value lines and back, and finds,
 * reads and writes the file that holds it. LoadWindowMemory gathers the bytes and hands them to
 * ParseWindowMemory, which gives a full result or nothing; SaveWindowMemory sends the text of
 * FormatWindowMemory through present::WriteOutput. A rectangle that parses may still lie off
 * today's displays, so UsableWindow judges that separately.
 */
#include "backends/sdl/window_memory.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "machine/host_path.h"
#include "present/output_file.h"

namespace laia::platform::sdl {

namespace {

constexpr std::size_t kLongestFile = 4096;
// Far beyond any desktop, and small enough that sums of two stay inside an int.
constexpr int kFarthest = 1 << 20;

// The whole text must be one number: empty text, a leading space or plus sign, or trailing
// characters fail. `value` may already be overwritten when the range check refuses it.
bool ParseInt(std::string_view text, int& value) {
  const char* end = text.data() + text.size();
  const auto [at, error] = std::from_chars(text.data(), end, value);
  return error == std::errc() && at == end && value >= -kFarthest && value <= kFarthest;
}

bool ParseFlag(std::string_view text, bool& value) {
  if (text != "0" && text != "1") return false;
  value = text == "1";
  return true;
}

std::optional<Rect> ParseRect(std::string_view text) {
  int parts[4] = {};
  for (int i = 0; i < 4; ++i) {
    // The fourth part takes all that is left, so in "1,2,3,4,5" it is "4,5", which ParseInt
    // refuses.
    const std::size_t comma = i < 3 ? text.find(',') : text.size();
    if (comma == std::string_view::npos || !ParseInt(text.substr(0, comma), parts[i])) {
      return std::nullopt;
    }
    text.remove_prefix(i < 3 ? comma + 1 : comma);
  }
  // Only the size must be positive; x and y may be negative, as on a display left of the main one.
  if (parts[2] <= 0 || parts[3] <= 0) return std::nullopt;
  return Rect{parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace

// Each name written here must be known to ParseWindowMemory, which refuses the whole text for one
// unknown name.
std::string FormatWindowMemory(const WindowMemory& memory) {
  std::string text = "# Laia and Tanky: the window as it was left\n";
  if (memory.window) {
    const Rect& r = *memory.window;
    text += "window=" + std::to_string(r.x) + "," + std::to_string(r.y) + "," +
            std::to_string(r.w) + "," + std::to_string(r.h) + "\n";
  }
  text += std::string("fullscreen=") + (memory.fullScreen ? "1" : "0") + "\n";
  text += std::string("help-seen=") + (memory.helpSeen ? "1" : "0") + "\n";
  return text;
}

// Missing lines keep their defaults, so an empty text gives a default memory, not nothing; of
// repeated lines the last wins.
std::optional<WindowMemory> ParseWindowMemory(std::string_view text) {
  if (text.size() > kLongestFile) return std::nullopt;
  WindowMemory memory;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Steps past the newline, but not past the end when the last line has none: for "fullscreen=1"
    // `end` is 12, and 13 is cut back to 12.
    text.remove_prefix(std::min(end + 1, text.size()));
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view name = line.substr(0, equals), value = line.substr(equals + 1);
    if (name == "window") {
      memory.window = ParseRect(value);
      if (!memory.window) return std::nullopt;
    } else if (name == "fullscreen") {
      if (!ParseFlag(value, memory.fullScreen)) return std::nullopt;
    } else if (name == "help-seen") {
      if (!ParseFlag(value, memory.helpSeen)) return std::nullopt;
    } else {
      return std::nullopt;
    }
  }
  return memory;
}

std::optional<Rect> UsableWindow(const Rect& remembered, std::span<const Rect> displays) {
  if (remembered.w < kMinimumWindowWidth || remembered.h < kMinimumWindowHeight) {
    return std::nullopt;
  }
  // The top-left corner: where the title bar is, and the part any window manager keeps.
  const Rect corner{remembered.x, remembered.y, std::min(remembered.w, 100),
                    std::min(remembered.h, 50)};
  for (const Rect& d : displays) {
    const bool inside = corner.x >= d.x && corner.y >= d.y && corner.x + corner.w <= d.x + d.w &&
                        corner.y + corner.h <= d.y + d.h;
    // On a 1920x1080 display at 0,0 a window 640 wide may start at x = 1820 (corner ends at 1920)
    // but not at 1821. Its size may reach twice the display's, here 3840x2160.
    if (inside && remembered.w <= 2 * d.w && remembered.h <= 2 * d.h) return remembered;
  }
  return std::nullopt;
}

std::filesystem::path WindowMemoryFile() {
  namespace fs = std::filesystem;
  auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  };
#ifdef _WIN32
  const std::string appData = variable("APPDATA");
  if (appData.empty()) return {};
  return fs::path(appData) / "laia" / "window.conf";
#else
  const std::string config = variable("XDG_CONFIG_HOME");
  // A relative path is passed over, and HOME is tried instead.
  if (!config.empty() && config.front() == '/') return fs::path(config) / "laia" / "window.conf";
  const std::string home = variable("HOME");
  if (home.empty() || home.front() != '/') return {};
  return fs::path(home) / ".config" / "laia" / "window.conf";
#endif
}

std::optional<WindowMemory> LoadWindowMemory(const std::filesystem::path& file) {
  std::error_code error;
  if (file.empty() || !std::filesystem::is_regular_file(file, error)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text;
  char buffer[1024];
  // The last, short read fails yet still delivers bytes, hence the gcount test: 1500 bytes come as
  // 1024, then 476, then 0, which ends the loop.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    // Checked per chunk, so a huge file is given up after the fifth, at 5120 bytes.
    if (text.size() > kLongestFile) return std::nullopt;
  }
  return ParseWindowMemory(text);
}

bool SaveWindowMemory(const std::filesystem::path& file, const WindowMemory& memory) {
  if (file.empty()) return false;
  std::string why;
  try {
    std::error_code error;
    // The error is not looked at: whether the write below succeeds decides the result.
    std::filesystem::create_directories(file.parent_path(), error);
    // Written whole or not at all, as every output is; a link stays a link, and only a
    // regular file (or none) is replaced.
    if (present::WriteOutput(Utf8Name(file), FormatWindowMemory(memory), &why)) return true;
  } catch (const std::exception& e) {
    why = e.what();
  }
  // Costs only the window's place at the next start: the game goes on.
  std::fprintf(stderr, "laia: cannot remember the window's place in '%s': %s\n",
               Utf8Name(file).c_str(), why.c_str());
  return false;
}

}  // namespace laia::platform::sdl
