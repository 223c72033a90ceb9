// The headless machine. It stands in for the keyboard and the system clock of a real PC: the
// clock moves only while the game waits, and keys come from a script at the moments the game
// looks at the keyboard, so the same script always gives the same run.
#include "backends/headless/headless.h"

#include <png.h>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

#include "machine/backend.h"
#include "machine/cp437.h"
#include "present/colour.h"
#include "present/output_file.h"
#include "present/pc_keyboard.h"
#include "present/scripted_wait.h"

namespace laia::headless {
namespace {

constexpr double kSecondsPerDay = 86400.0;

// Virtual time is counted in whole units of 1/3,000,000,000 s: a display refresh (1/60 s)
// and every wait= time to the nanosecond are whole numbers of units, so sums never drift
// (wait=1 lasts exactly 60 empty polls) and any wait the game asks for moves the clock,
// however long the run has lasted. A year of units fits 64 bits a hundred times over.
using Units = std::int64_t;
constexpr Units kUnitsPerSecond = 3'000'000'000;
constexpr Units kFrameUnits = kUnitsPerSecond / platform::kFramesPerSecond;
constexpr Units kUnitsPerDay = 86'400 * kUnitsPerSecond;
constexpr Units kLongestRunUnits = static_cast<Units>(kLongestRunSeconds) * kUnitsPerSecond;

// Whole units for a wait of `seconds` the game asked for, rounded up so that a wait ever so
// short still moves the clock; anything beyond the longest run counts as just beyond it.
Units UnitsOf(double seconds) {
  if (!(seconds > 0)) return 0;
  if (seconds > kLongestRunSeconds) return kLongestRunUnits + 1;
  return static_cast<Units>(std::ceil(seconds * static_cast<double>(kUnitsPerSecond)));
}

// A script's wait= time, exactly: the whole seconds and up to nine decimals; further digits
// are rounded to the nearest unit. `text` is digits with at most one point (see ParseDecimal).
Units WaitUnitsOf(std::string_view text) {
  const std::size_t point = text.find('.');
  Units units = 0;
  for (const char c : text.substr(0, point)) units = units * 10 + (c - '0');
  units *= kUnitsPerSecond;
  if (point != std::string_view::npos) {
    double fraction = 0, scale = 0.1;
    for (const char c : text.substr(point + 1)) {
      fraction += (c - '0') * scale;
      scale /= 10;
    }
    units += static_cast<Units>(std::llround(fraction * static_cast<double>(kUnitsPerSecond)));
  }
  return units;
}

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

constexpr std::string_view kWait = "wait=";

std::optional<ScriptToken> ParseToken(std::string_view word) {
  if (const auto key = present::ScriptKey(word)) return ScriptToken{false, *key, 0};
  if (word.starts_with(kWait)) {
    if (const auto seconds = ParseDecimal(word.substr(kWait.size()))) {
      return ScriptToken{true, {}, *seconds};
    }
  }
  return std::nullopt;
}

// A script's word as a message may show it: between quotes, bytes other than printable
// ASCII (terminal controls, broken or binary text) as \xHH, a quote or backslash escaped,
// and cut after 40 bytes, so a message stays one short, harmless line.
std::string Quoted(std::string_view word) {
  constexpr std::size_t kShown = 40;
  std::string quoted = "'";
  for (const char c : word.substr(0, kShown)) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\'' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte >= 0x20 && byte <= 0x7E) {
      quoted += c;
    } else {
      constexpr char kHex[] = "0123456789ABCDEF";
      quoted += "\\x";
      quoted += kHex[byte >> 4];
      quoted += kHex[byte & 0xF];
    }
  }
  quoted += "'";
  if (word.size() > kShown) quoted += "... (" + std::to_string(word.size()) + " bytes)";
  return quoted;
}

// Why a run stops early; thrown from the backend's Wait through the game to Run().
struct StopRun {
  Stop why;
};

// A script token as the backend uses it: a key, or a whole number of units to idle.
struct Step {
  bool isWait = false;
  platform::KeyEvent key;
  Units units = 0;
};

// The backend of a headless run: a virtual clock and the scripted keys.
class HeadlessBackend final : public platform::Backend {
 public:
  HeadlessBackend(std::vector<Step> steps, double startClock, double maxSeconds,
                  const RunOptions& options)
      : steps_(std::move(steps)),
        start_(std::llround(startClock * static_cast<double>(kUnitsPerSecond))),
        max_(std::llround(maxSeconds * static_cast<double>(kUnitsPerSecond))),
        keepTranscript_(options.keepTranscript),
        onEvent_(options.onEvent),
        forkShorterRuns_(options.forkShorterRuns),
        onShorterRun_(options.onShorterRun) {}

  double Now() override {
    return static_cast<double>((start_ + elapsed_) % kUnitsPerDay) /
           static_cast<double>(kUnitsPerSecond);
  }

  void Present(const platform::ScreenView& /*screen*/) override {}

  void Wait(platform::WaitReason reason, double seconds) override {
    if (elapsed_ >= max_) throw StopRun{Stop::Timeout};
    // How long the wait may last without a key (-1: no limit), as the recorder times it too.
    const Units limit = platform::ScriptedWaitLimit(reason, seconds, kFrameUnits, UnitsOf);
    if (!platform::TakesScriptedKey(reason)) {
      Advance(limit);
      return;
    }
    for (;;) {
      if (idleEnd_ > elapsed_) {
        const Units until = limit >= 0 ? std::min(idleEnd_, elapsed_ + limit) : idleEnd_;
        Advance(until - elapsed_);
        return;
      }
      if (next_ == steps_.size()) break;
      if (forkShorterRuns_ && ForkShorterRun()) break;  // the copy: its script ends here
      const Step& step = steps_[next_++];
      if (!step.isWait) {
        platform::KeyDown(step.key);
        return;
      }
      idleEnd_ = elapsed_ + step.units;  // wait=0 idles not at all: take the next token
    }
    if (platform::GoesOnWithoutKeys(reason, limit >= 0, platform::KeysWaiting())) {
      Advance(limit);
    } else {
      throw StopRun{Stop::Waiting};
    }
  }

  std::size_t TokensUsed() const { return next_; }
  bool IsShorterRun() const { return isShorterRun_; }
  std::vector<ShorterRun> TakeShorterRuns() { return std::move(shorterRuns_); }

  void Note(std::string_view line) override {
    if (keepTranscript_) transcript_.emplace_back(line);
    if (onEvent_) onEvent_(line);
  }

  std::vector<std::string> TakeTranscript() { return std::move(transcript_); }

 private:
  // Makes the copy of the run whose script ends before the next token. True in the copy;
  // in the original, after the copy has ended.
  bool ForkShorterRun() {
#ifdef _WIN32
    // Windows cannot copy a running process; laia-run refuses --checkpoints there.
    return false;
#else
    std::fflush(nullptr);  // nothing buffered is written twice
    const pid_t copy = ::fork();
    if (copy == 0) {
      present::ForgetNewFiles();  // the original's output files are its own to finish
      steps_.resize(next_);
      isShorterRun_ = true;
      forkShorterRuns_ = false;
      keepTranscript_ = false;
      transcript_.clear();
      onEvent_ = nullptr;
      return true;
    }
    int status = 0;
    const bool ended = copy > 0 && ::waitpid(copy, &status, 0) == copy && WIFEXITED(status);
    shorterRuns_.push_back({next_, ended ? WEXITSTATUS(status) : -1});
    if (onShorterRun_) onShorterRun_(shorterRuns_.back());
    return false;
#endif
  }

  void Advance(Units units) {
    if (units > max_ - elapsed_) {
      elapsed_ = max_;
      throw StopRun{Stop::Timeout};
    }
    elapsed_ += units;
  }

  std::vector<Step> steps_;
  std::size_t next_ = 0;
  Units start_;
  Units max_;
  Units elapsed_ = 0;
  Units idleEnd_ = 0;
  bool keepTranscript_;
  std::function<void(std::string_view)> onEvent_;
  bool forkShorterRuns_;
  std::function<void(const ShorterRun&)> onShorterRun_;
  bool isShorterRun_ = false;
  std::vector<ShorterRun> shorterRuns_;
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

// The text grid and the screen as they are now.
void CaptureScreen(RunResult& result) {
  result.text = ReadTextGrid();
  const platform::ScreenView screen = platform::CurrentScreen();
  result.mode = screen.mode;
  result.width = screen.width;
  result.height = screen.height;
  result.pixels.clear();
  if (screen.pixels != nullptr && screen.width > 0 && screen.height > 0) {
    result.pixels.assign(screen.pixels,
                         screen.pixels + static_cast<std::size_t>(screen.width) *
                                             static_cast<std::size_t>(screen.height));
  }
  if (screen.palette != nullptr) result.palette = *screen.palette;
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

namespace {

std::string Place(int line, std::size_t column) {
  return "(line " + std::to_string(line) + ", column " + std::to_string(column) + ")";
}

// Hands each token of a script to `take(word, token)` in order; throws ScriptError for the
// first bad one, naming it and its place.
template <class Take>
void ForEachToken(std::string_view keys, Take&& take) {
  std::size_t at = 0;
  std::size_t lineStart = 0;
  int line = 1;
  while (at < keys.size()) {
    const char c = keys[at];
    if (c == '\n') {
      ++line;
      lineStart = ++at;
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
      const std::string_view word = keys.substr(start, at - start);
      const auto token = ParseToken(word);
      if (!token) {
        throw ScriptError("bad key token " + Quoted(word) + " " +
                          Place(line, start - lineStart + 1));
      }
      if (token->isWait && token->seconds > kLongestRunSeconds) {
        throw ScriptError("key token " + Quoted(word) + " " + Place(line, start - lineStart + 1) +
                          " waits longer than a run may last, a year (" +
                          std::to_string(static_cast<long long>(kLongestRunSeconds)) + " seconds)");
      }
      take(word, *token);
    }
  }
}

std::vector<Step> ParseSteps(std::string_view keys) {
  std::vector<Step> steps;
  ForEachToken(keys, [&steps](std::string_view word, const ScriptToken& token) {
    steps.push_back(
        {token.isWait, token.key, token.isWait ? WaitUnitsOf(word.substr(kWait.size())) : 0});
  });
  return steps;
}

}  // namespace

double ParseMaxSeconds(const std::string& text) {
  const auto seconds = ParseDecimal(text);
  if (!seconds || *seconds <= 0) {
    throw ScriptError("bad --max-seconds " + Quoted(text) + " (want a number above 0)");
  }
  if (*seconds > kLongestRunSeconds) {
    throw ScriptError("--max-seconds " + Quoted(text) + " is more than a run may last, a year (" +
                      std::to_string(static_cast<long long>(kLongestRunSeconds)) + " seconds)");
  }
  return *seconds;
}

std::vector<ScriptToken> ParseScript(const std::string& keys) {
  std::vector<ScriptToken> tokens;
  ForEachToken(keys,
               [&tokens](std::string_view, const ScriptToken& token) { tokens.push_back(token); });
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
  if (options.maxSeconds > kLongestRunSeconds) {
    throw ScriptError("maximum run time " + std::to_string(options.maxSeconds) +
                      " seconds is more than a run may last, a year (" +
                      std::to_string(static_cast<long long>(kLongestRunSeconds)) + " seconds)");
  }
  HeadlessBackend backend(ParseSteps(options.keys), options.startClock, options.maxSeconds,
                          options);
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
    CaptureScreen(result);
    result.clock = backend.Now();
    result.tokensUsed = backend.TokensUsed();
    result.shorterRun = backend.IsShorterRun();
    result.shorterRuns = backend.TakeShorterRuns();
  }
  return result;
}

bool WritePng(const std::string& path, int width, int height,
              const std::vector<std::uint8_t>& pixels,
              const std::array<std::array<std::uint8_t, 3>, 256>& palette, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    return fail("no screen to write");
  }
  std::array<png_color, 256> colours{};
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = {present::Expand6(palette[i][0]), present::Expand6(palette[i][1]),
                  present::Expand6(palette[i][2])};
  }
  present::OutputFile file(path);
  if (!file.ok()) return fail(file.error());
  errno = 0;
  if (!WritePngFile(file.stream(), width, height, pixels.data(), colours.data())) {
    const int why = errno;
    file.Abandon();
    return fail(why != 0 ? std::strerror(why) : "the PNG library could not write it");
  }
  if (!file.Commit()) return fail(file.error());
  return true;
}

}  // namespace laia::headless
