#include "present/recorder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "present/scripted_wait.h"

namespace laia::platform {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// A key that comes at the very start of a wait still lets this much of the game's clock pass
// first, so the replay, too, has a moment without it there.
constexpr double kLeastIdle = 1e-6;
constexpr std::size_t kLineLength = 76;

struct Token {
  std::string name;
  std::string comment;  // the real key, when the name stands in for it
};

// The token laia-run presses for `key`: the key itself, or one the game treats the same.
Token TokenFor(const KeyEvent& key) {
  const std::uint8_t c = key.character;
  char hex[16];
  if (c == '#') return {"x", "the # key, which starts a comment"};
  if (c >= 0x21 && c <= 0x7E) return {std::string(1, static_cast<char>(c)), {}};
  switch (c) {
    case 0x0D:
      return {"Enter", {}};
    case 0x08:
      return {"Backspace", {}};
    case 0x09:
      return {"Tab", {}};
    case 0x1B:
      return {"Escape", {}};
    case 0x20:
      return {"Space", {}};
    case 0:
      break;
    default:
      // No editing key and no move: the number input and the world screen pass over it.
      std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(c));
      return {"Tab", std::string("a key giving ") + hex + "h"};
  }
  if (key.scanCode == 0) return {"Shift", {}};  // Shift, Ctrl or Alt alone
  switch (key.scanCode) {
    case 0x48:
      return {"Up", {}};
    case 0x50:
      return {"Down", {}};
    case 0x4B:
      return {"Left", {}};
    case 0x4D:
      return {"Right", {}};
    default:
      break;
  }
  if (key.scanCode >= 0x3B && key.scanCode <= 0x44) {
    return {"F" + std::to_string(key.scanCode - 0x3B + 1), {}};
  }
  std::snprintf(hex, sizeof hex, "00h %02Xh", static_cast<unsigned>(key.scanCode));
  return {"Up", std::string("a key giving ") + hex};  // the game moves on neither
}

// Seconds as laia-run reads them: digits, a point, digits; no exponent.
std::string SecondsText(double seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%.12f", seconds);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

Recorder::Recorder(Backend& real) : real_(real) {
  // Rounded down to hundredths and read back as laia-run reads "--clock HH:MM:SS.ss".
  const double now = std::clamp(real_.Now(), 0.0, kSecondsPerDay - 0.01);
  const long long hundredths = static_cast<long long>(std::floor(now * 100.0));
  const int hours = static_cast<int>(hundredths / 360000);
  const int minutes = static_cast<int>(hundredths / 6000 % 60);
  const int seconds = static_cast<int>(hundredths / 100 % 60);
  const int fraction = static_cast<int>(hundredths % 100);
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hours, minutes, seconds, fraction);
  clockText_ = text;
  startClock_ = hours * 3600.0 + minutes * 60.0 + seconds + fraction / 100.0;
  text_ = "# laia replay: laia-run --keys FILE --clock " + clockText_ + "\n";
  DivertKeys([this](const KeyEvent& key) { held_.push_back(key); });
}

Recorder::~Recorder() {
  DivertKeys({});
}

void Recorder::OnText(std::function<void(std::string_view)> sink) {
  sink_ = std::move(sink);
  if (sink_) sink_(text_);
}

double Recorder::Now() {
  const double t = std::fmod(startClock_ + elapsed_, kSecondsPerDay);
  return t < 0 ? t + kSecondsPerDay : t;
}

void Recorder::Present(const ScreenView& screen) {
  real_.Present(screen);
}

void Recorder::Note(std::string_view line) {
  real_.Note(line);
}

void Recorder::Append(std::string_view token, std::string_view comment) {
  std::string piece;
  if (lineLength_ > 0 && lineLength_ + 1 + token.size() > kLineLength) {
    piece += "\n";
    lineLength_ = 0;
  }
  if (lineLength_ > 0) {
    piece += " ";
    ++lineLength_;
  }
  piece += token;
  lineLength_ += token.size();
  if (!comment.empty()) {
    piece += "  # " + std::string(comment) + "\n";
    lineLength_ = 0;
  }
  text_ += piece;
  if (sink_) sink_(piece);
}

// Ends the time without a key at `at` of the game's clock and writes it as a wait token; the
// clock then stands where the replay's reading of that token puts it.
void Recorder::CloseIdle(double at) {
  if (!idleFrom_) return;
  const double from = *idleFrom_;
  idleFrom_.reset();
  if (!(at - from > 0)) return;
  const std::string seconds = SecondsText(at - from);
  Append("wait=" + seconds);
  idleEnd_ = from + std::strtod(seconds.c_str(), nullptr);
}

double Recorder::RealWait(WaitReason reason, double seconds, bool untilKey) {
  const double start = real_.Now();
  double passed = 0;
  for (;;) {
    if (seconds >= 0 && passed >= seconds - 1e-9) break;
    if (untilKey && !held_.empty()) break;
    real_.Wait(reason, seconds >= 0 ? seconds - passed : -1.0);
    passed = real_.Now() - start;
    if (passed < 0) passed += kSecondsPerDay;  // past midnight
  }
  return passed;
}

void Recorder::Wait(WaitReason reason, double seconds) {
  // How long laia-run lets this wait last without a key (-1: no limit).
  const double limit = ScriptedWaitLimit(reason, seconds);
  if (!TakesScriptedKey(reason)) {
    // laia-run lets exactly this much pass and presses nothing; keys typed meanwhile wait.
    RealWait(reason, limit, false);
    elapsed_ += limit;
    return;
  }
  // A moment where laia-run takes its next token.
  if (!held_.empty()) {
    CloseIdle(elapsed_);
    const KeyEvent key = held_.front();
    held_.pop_front();
    const Token token = TokenFor(key);
    Append(token.name, token.comment);
    PressKey(key);
    return;
  }
  if (!idleFrom_) idleFrom_ = elapsed_;
  if (limit == 0) return;  // a poll with keys waiting: no time passes, no key comes
  const double before = elapsed_;
  const double waited = RealWait(reason, limit, true);
  if (held_.empty()) {
    elapsed_ = before + limit;  // the poll's frame, the pause's deadline: no key came
    return;
  }
  // A key came: the time without one ends here, and the key goes in at the next such moment.
  double advance = std::max(waited, kLeastIdle);
  if (limit >= 0) advance = std::min(advance, limit);
  CloseIdle(before + advance);
  elapsed_ = limit >= 0 ? std::min(idleEnd_, before + limit) : idleEnd_;
}

std::string Recorder::Script() const {
  std::string script = text_;
  double elapsed = elapsed_;
  if (idleFrom_ && elapsed_ > *idleFrom_) {
    script += (lineLength_ > 0 ? " wait=" : "wait=") + SecondsText(elapsed_ - *idleFrom_);
  }
  if (lineLength_ > 0 || (idleFrom_ && elapsed_ > *idleFrom_)) script += "\n";
  char end[160];
  std::snprintf(end, sizeof end,
                "# %.2f seconds of the game's clock (laia-run stops at --max-seconds, 3600 when "
                "not given)\n",
                elapsed);
  return script + end;
}

std::optional<std::string> ReplayClock(std::string_view script) {
  const std::string_view firstLine = script.substr(0, script.find('\n'));
  if (!firstLine.starts_with("#")) return std::nullopt;
  constexpr std::string_view kClock = "--clock ";
  const std::size_t at = firstLine.find(kClock);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view clock = firstLine.substr(at + kClock.size());
  clock = clock.substr(0, clock.find_first_of(" \t\r"));
  if (clock.empty()) return std::nullopt;
  return std::string(clock);
}

}  // namespace laia::platform
