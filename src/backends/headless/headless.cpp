// The headless machine. It stands in for the keyboard and the system clock of a real PC: the
// clock moves only while the game waits, and keys come from a script at the moments the game
// looks at the keyboard, so the same script always gives the same run.
#include "backends/headless/headless.h"

#include <png.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "machine/backend.h"
#include "machine/cp437.h"
#include "present/colour.h"
#include "present/pc_keyboard.h"

namespace laia::headless {
namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kFrameSeconds = 1.0 / 60.0;  // one display refresh
// Sums of frames are not exact in binary; an idle time this close to its end is over, so
// wait=1 lasts exactly 60 empty polls.
constexpr double kSlack = 1e-9;

bool AllDigits(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// A plain decimal number: digits, optionally a point and more digits. No sign, no exponent.
std::optional<double> ParseDecimal(std::string_view text) {
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  if (!AllDigits(whole)) return std::nullopt;
  if (point != std::string_view::npos && !AllDigits(text.substr(point + 1))) return std::nullopt;
  const double value = std::strtod(std::string(text).c_str(), nullptr);
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

std::optional<ScriptToken> ParseToken(std::string_view word) {
  if (const auto key = present::ScriptKey(word)) return ScriptToken{false, *key, 0};
  constexpr std::string_view kWait = "wait=";
  if (word.starts_with(kWait)) {
    if (const auto seconds = ParseDecimal(word.substr(kWait.size()))) {
      return ScriptToken{true, {}, *seconds};
    }
  }
  return std::nullopt;
}

// Why a run stops early; thrown from the backend's Wait through the game to Run().
struct StopRun {
  Stop why;
};

// The backend of a headless run: a virtual clock and the scripted keys.
class HeadlessBackend final : public platform::Backend {
 public:
  HeadlessBackend(std::vector<ScriptToken> tokens, double startClock, double maxSeconds)
      : tokens_(std::move(tokens)), startClock_(startClock), maxSeconds_(maxSeconds) {}

  double Now() override {
    const double t = std::fmod(startClock_ + elapsed_, kSecondsPerDay);
    return t < 0 ? t + kSecondsPerDay : t;
  }

  void Present(const platform::ScreenView& /*screen*/) override {}

  void Wait(platform::WaitReason reason, double seconds) override {
    if (elapsed_ >= maxSeconds_) throw StopRun{Stop::Timeout};
    if (reason == platform::WaitReason::Timed) {
      // An animation step, the frame wait or the fatal path's delay: no key is pressed.
      Advance(seconds >= 0 ? seconds : kFrameSeconds);
      return;
    }
    // A poll waits at most one display frame (none when the buffer holds a key); a pause or
    // the number input waits for its own deadline, or without one.
    const double limit = reason == platform::WaitReason::Poll
                             ? (seconds >= 0 ? std::min(seconds, kFrameSeconds) : kFrameSeconds)
                             : seconds;
    for (;;) {
      if (idleEnd_ - elapsed_ > kSlack) {
        const double until = limit >= 0 ? std::min(idleEnd_, elapsed_ + limit) : idleEnd_;
        Advance(until - elapsed_);
        return;
      }
      if (next_ == tokens_.size()) break;
      const ScriptToken& token = tokens_[next_++];
      if (!token.isWait) {
        platform::KeyDown(token.key);
        return;
      }
      idleEnd_ = elapsed_ + token.seconds;  // wait=0 idles not at all: take the next token
    }
    // Out of keys. A poll with keys still in the buffer or a timed pause goes on by itself;
    // anything else would wait for a key that never comes.
    if (reason == platform::WaitReason::Poll && platform::KeysWaiting() > 0) {
      Advance(limit);
    } else if (reason == platform::WaitReason::KeyPress && seconds >= 0) {
      Advance(seconds);
    } else {
      throw StopRun{Stop::Waiting};
    }
  }

  void Note(std::string_view line) override { transcript_.emplace_back(line); }

  std::vector<std::string> TakeTranscript() { return std::move(transcript_); }

 private:
  void Advance(double seconds) {
    if (elapsed_ + seconds > maxSeconds_) {
      elapsed_ = maxSeconds_;
      throw StopRun{Stop::Timeout};
    }
    elapsed_ += seconds;
  }

  std::vector<ScriptToken> tokens_;
  std::size_t next_ = 0;
  double startClock_;
  double maxSeconds_;
  double elapsed_ = 0;
  double idleEnd_ = 0;
  std::vector<std::string> transcript_;
};

// Uninstalls the backend however the run ends, so the next run starts clean.
struct BackendGuard {
  explicit BackendGuard(platform::Backend* backend) { platform::InstallBackend(backend); }
  ~BackendGuard() { platform::InstallBackend(nullptr); }
  BackendGuard(const BackendGuard&) = delete;
  BackendGuard& operator=(const BackendGuard&) = delete;
};

std::vector<std::string> ReadTextGrid() {
  std::vector<std::string> lines;
  const int rows = platform::TextRows();
  const int columns = platform::TextColumns();
  for (int row = 1; row <= rows; ++row) {
    std::string line;
    int blanks = 0;  // trailing blanks are left out
    for (int column = 1; column <= columns; ++column) {
      const std::uint8_t cell = platform::TextCell(row, column);
      if (cell == 0 || cell == ' ') {
        ++blanks;
        continue;
      }
      line.append(static_cast<std::size_t>(blanks), ' ');
      blanks = 0;
      const char byte = static_cast<char>(cell);
      line += platform::Cp437ToUtf8(std::string_view(&byte, 1));
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// libpng reports errors by longjmp, so this part keeps no C++ objects that need destroying.
bool WritePngFile(std::FILE* file, int width, int height, const std::uint8_t* pixels,
                  const png_color* colours) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, 256);
  png_write_info(png, info);
  for (int y = 0; y < height; ++y) {
    png_write_row(png, pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

double ParseClock(const std::string& text) {
  // HH:MM:SS with an optional fraction of one or two digits (hundredths, as the timer keeps).
  const auto bad = [&text]() {
    return ScriptError("bad clock '" + text + "' (want HH:MM:SS.ss, up to 23:59:59.99)");
  };
  if (text.size() < 8 || text[2] != ':' || text[5] != ':') throw bad();
  const std::string_view view(text);
  const std::string_view hh = view.substr(0, 2), mm = view.substr(3, 2), ss = view.substr(6, 2);
  if (!AllDigits(hh) || !AllDigits(mm) || !AllDigits(ss)) throw bad();
  double fraction = 0;
  if (text.size() > 8) {
    const std::string_view digits = view.substr(9);
    if (text[8] != '.' || digits.size() > 2 || !AllDigits(digits)) throw bad();
    fraction = std::stoi(std::string(digits)) / (digits.size() == 1 ? 10.0 : 100.0);
  }
  const int hours = std::stoi(std::string(hh));
  const int minutes = std::stoi(std::string(mm));
  const int seconds = std::stoi(std::string(ss));
  if (hours > 23 || minutes > 59 || seconds > 59) throw bad();
  return hours * 3600.0 + minutes * 60.0 + seconds + fraction;
}

std::vector<ScriptToken> ParseScript(const std::string& keys) {
  std::vector<ScriptToken> tokens;
  std::size_t at = 0;
  int line = 1;
  int count = 0;
  while (at < keys.size()) {
    const char c = keys[at];
    if (c == '\n') {
      ++line;
      ++at;
    } else if (c == '#') {
      while (at < keys.size() && keys[at] != '\n') ++at;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      ++at;
    } else {
      const std::size_t start = at;
      while (at < keys.size() && keys[at] != '#' &&
             std::isspace(static_cast<unsigned char>(keys[at])) == 0) {
        ++at;
      }
      const std::string_view word = std::string_view(keys).substr(start, at - start);
      ++count;
      const auto token = ParseToken(word);
      if (!token) {
        throw ScriptError("bad key token '" + std::string(word) + "' (token " +
                          std::to_string(count) + ", line " + std::to_string(line) + ")");
      }
      tokens.push_back(*token);
    }
  }
  return tokens;
}

RunResult Run(const std::function<void()>& program, const RunOptions& options) {
  if (!(options.startClock >= 0 && options.startClock < kSecondsPerDay)) {
    throw ScriptError("start clock " + std::to_string(options.startClock) +
                      " is not between 0 and 86400 seconds");
  }
  if (!(options.maxSeconds >= 0)) {
    throw ScriptError("maximum run time " + std::to_string(options.maxSeconds) +
                      " is not a number of seconds");
  }
  HeadlessBackend backend(ParseScript(options.keys), options.startClock, options.maxSeconds);
  RunResult result;
  {
    platform::ResetMachine();
    BackendGuard guard(&backend);
    platform::SetCurrentDirectory(options.directory);
    try {
      result.exitStatus = platform::RunProgram(program);
      result.stop = Stop::Ended;
    } catch (const StopRun& stop) {
      result.stop = stop.why;
    }
    result.transcript = backend.TakeTranscript();
    result.text = ReadTextGrid();
    const platform::ScreenView screen = platform::CurrentScreen();
    result.mode = screen.mode;
    result.width = screen.width;
    result.height = screen.height;
    if (screen.pixels != nullptr && screen.width > 0 && screen.height > 0) {
      result.pixels.assign(screen.pixels,
                           screen.pixels + static_cast<std::size_t>(screen.width) *
                                               static_cast<std::size_t>(screen.height));
    }
    if (screen.palette != nullptr) result.palette = *screen.palette;
    result.clock = backend.Now();
  }
  return result;
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& pixels,
              const std::array<std::array<std::uint8_t, 3>, 256>& palette) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return false;
  }
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {present::Expand6(palette[i][0]), present::Expand6(palette[i][1]),
                  present::Expand6(palette[i][2])};
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = WritePngFile(file, width, height, pixels.data(), colours.data());
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    std::remove(path.c_str());
    return false;
  }
  return true;
}

}  // namespace laia::headless
