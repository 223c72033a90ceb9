// laia-gif FILE [--from world|picture|text] [--png OUT.png] [--max-seconds N]
//
// Shows FILE with the game's own picture routine on the headless machine, starting from the
// world screen (default), the picture screen or the start-up text mode, prints every message
// the routine printed on its own line, and writes the screen afterwards as an indexed-colour
// PNG when asked. FILE may be any path: its folder becomes the game's current directory. A
// picture that is still animating after N seconds of virtual time (default a day) is
// reported as such.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "backends/headless/headless.h"
#include "picture/show_gif.h"
#include "present/output_file.h"
#include "services/services.h"

namespace {

constexpr const char* kUsage =
    "usage: laia-gif FILE [--from world|picture|text] [--png OUT.png] [--max-seconds N]";

constexpr double kDefaultMaxSeconds = 24 * 3600.0;  // the picture routine's virtual day

// "24 h", "90 s", "2.5 s": a limit as the message shows it.
std::string Duration(double seconds) {
  if (seconds >= 3600 && std::fmod(seconds, 3600) == 0) {
    return std::to_string(static_cast<long long>(seconds / 3600)) + " h";
  }
  std::ostringstream text;
  text << seconds << " s";
  return text.str();
}

int Refuse(const std::string& why) {
  std::cerr << "laia-gif: " << why << "\n" << kUsage << "\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string file;
  std::string png;
  int startMode = laia::kWorldMode;
  double maxSeconds = kDefaultMaxSeconds;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--from" || arg == "--png" || arg == "--max-seconds") {
      if (i + 1 >= argc) return Refuse("option " + std::string(arg) + " needs a value");
      const std::string value = argv[++i];
      if (arg == "--png") {
        png = value;
      } else if (arg == "--max-seconds") {
        try {
          maxSeconds = laia::headless::ParseMaxSeconds(value);
        } catch (const laia::headless::ScriptError& error) {
          return Refuse(error.what());
        }
      } else if (value == "world") {
        startMode = laia::kWorldMode;
      } else if (value == "picture") {
        startMode = laia::kPictureMode;
      } else if (value == "text") {
        startMode = 0;
      } else {
        return Refuse("bad value for --from: '" + value + "'");
      }
    } else if (arg.size() > 1 && arg[0] == '-') {
      return Refuse("unknown option '" + std::string(arg) + "'");
    } else if (file.empty()) {
      file = arg;
    } else {
      return Refuse("more than one FILE: '" + std::string(arg) + "'");
    }
  }
  if (file.empty()) return Refuse("no FILE given");
  // The PNG's target is checked before the picture is shown: a device, a FIFO, a socket, a
  // folder or a link to one is refused, as the file put in its place would replace it.
  if (!png.empty()) {
    if (const std::string why = laia::present::CheckTarget(png); !why.empty()) {
      std::cerr << "laia-gif: cannot write '" << png << "': " << why << "\n";
      return 2;
    }
  }

  const std::filesystem::path path(file);
  laia::headless::RunOptions options;
  options.directory = path.has_parent_path() ? path.parent_path().string() : ".";
  options.maxSeconds = maxSeconds;
  const std::string name = path.filename().string();
  const laia::headless::RunResult result = laia::headless::Run(
      [&] {
        if (startMode != 0) laia::SetScreenMode(startMode);
        laia::ShowGif(name, 0);
      },
      options);

  constexpr std::string_view kMessage = "message ";
  for (const std::string& line : result.transcript) {
    if (line.starts_with(kMessage)) std::cout << line.substr(kMessage.size()) << "\n";
  }
  if (result.stop == laia::headless::Stop::Timeout) {
    std::cerr << "laia-gif: the picture was still animating after " << Duration(maxSeconds)
              << " of virtual time\n";
    return 1;
  }
  if (result.stop != laia::headless::Stop::Ended || result.exitStatus != 0) {
    std::cerr << "laia-gif: the picture routine did not return normally\n";
    return 1;
  }
  std::string error;
  if (!png.empty() && !laia::headless::WritePng(png, result.width, result.height, result.pixels,
                                                result.palette, &error)) {
    std::cerr << "laia-gif: cannot write '" << png << "': " << error << "\n";
    return 1;
  }
  return 0;
}
