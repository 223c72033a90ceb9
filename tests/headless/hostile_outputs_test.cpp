// Every program that writes a file, against the same hostile targets: laia-run's screenshot
// and transcript, laia-gif's PNG, the contact sheet and the window's replay (laia --record,
// on a private Xvfb). A device node, a FIFO, a socket, a folder, a link to each, a link to
// nothing, a new name in a read-only folder, a write that fails half-way (the file size
// limit) and a full disk (a small tmpfs): each run ends with a non-zero status and a message
// naming the target, and the target is left exactly as it was, with no new file beside it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "../case_names.h"
#include "../desktop/x_session.h"

namespace laia::hostile_test {
namespace {

namespace fs = std::filesystem;
using desktop_test::Child;
using desktop_test::RunCommand;
using desktop_test::XSession;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What a path is, to tell afterwards whether anything changed it: its kind, identity and
// permissions, a link's text, a file's contents and a folder's names.
std::string Describe(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "missing";
  std::ostringstream d;
  d << std::oct << info.st_mode << std::dec << " ino " << info.st_ino << " rdev " << info.st_rdev;
  if (S_ISLNK(info.st_mode)) d << " -> " << fs::read_symlink(path).string();
  if (S_ISREG(info.st_mode)) d << " '" << ReadAll(path) << "'";
  if (S_ISDIR(info.st_mode)) {
    for (const auto& entry : fs::directory_iterator(path)) d << " " << entry.path().filename();
  }
  return d.str();
}

// A scratch folder for one row, which is also where a small tmpfs is mounted for the full
// disk; the test's own process is root in CI, the programs may run without its privileges.
struct Place {
  fs::path dir;
  fs::path target;
  std::vector<fs::path> watched;  // the paths that must be left as they were
  bool mounted = false;
};

enum class Constraint { None, AsUser, FileSizeLimit };

struct Target {
  std::string what;
  // Makes the target in `place.dir`; false when this machine cannot (a GTEST_SKIP reason in
  // `*why`).
  std::function<bool(Place&, std::string*)> make;
  Constraint constraint = Constraint::None;
  bool failsWhileWriting = false;  // refused only once writing fails, after the work
};

bool MakeNode(Place& place, std::string* why) {
  place.target = place.dir / "dev-null";
  if (::mknod(place.target.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    *why = std::string("cannot make a device node here: ") + std::strerror(errno);
    return false;
  }
  return true;
}

bool MakeFifo(Place& place, std::string*) {
  place.target = place.dir / "fifo";
  return ::mkfifo(place.target.c_str(), 0666) == 0;
}

bool MakeSocket(Place& place, std::string*) {
  place.target = place.dir / "socket";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, place.target.c_str(), sizeof address.sun_path - 1);
  const bool made = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

bool MakeFolder(Place& place, std::string*) {
  place.target = place.dir / "folder";
  fs::create_directory(place.target);
  return true;
}

// A link to what `make` made, named "link".
std::function<bool(Place&, std::string*)> LinkTo(bool (*make)(Place&, std::string*)) {
  return [make](Place& place, std::string* why) {
    if (!make(place, why)) return false;
    place.watched.push_back(place.target);
    const fs::path link = place.dir / "link";
    fs::create_symlink(place.target, link);
    place.target = link;
    return true;
  };
}

bool MakeDangling(Place& place, std::string*) {
  place.target = place.dir / "dangling";
  fs::create_symlink(place.dir / "missing", place.target);
  place.watched.push_back(place.dir / "missing");
  return true;
}

bool MakeReadOnly(Place& place, std::string*) {
  const fs::path locked = place.dir / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "kept") << "kept\n";
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  place.watched.push_back(locked);
  place.target = locked / "new";
  return true;
}

// A file with something in it, whose replacement fails half-way through (the limit).
bool MakeOldFile(Place& place, std::string*) {
  place.target = place.dir / "old";
  std::ofstream(place.target) << "old contents\n";
  return true;
}

// A full disk: a 64 KiB tmpfs with every block taken, holding a file the output would replace.
bool MakeFullDisk(Place& place, std::string* why) {
  const fs::path disk = place.dir / "disk";
  fs::create_directory(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=64k") != 0) {
    *why = std::string("cannot mount a small tmpfs (root only): ") + std::strerror(errno);
    return false;
  }
  place.mounted = true;
  place.target = disk / "old";
  std::ofstream(place.target) << "old contents\n";
  std::FILE* filler = std::fopen((disk / "filler").c_str(), "wb");
  const std::string block(4096, 'x');
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() &&
         std::fflush(filler) == 0) {
  }
  std::fclose(filler);
  place.watched.push_back(disk / "filler");
  return true;
}

const Target kTargets[] = {
    {"device node", MakeNode},
    {"FIFO", MakeFifo},
    {"socket", MakeSocket},
    {"folder", MakeFolder},
    {"link to a device node", LinkTo(MakeNode)},
    {"link to a FIFO", LinkTo(MakeFifo)},
    {"link to a socket", LinkTo(MakeSocket)},
    {"link to a folder", LinkTo(MakeFolder)},
    {"dangling link", MakeDangling},
    {"new name in a read-only folder", MakeReadOnly, Constraint::AsUser},
    {"write that fails half way", MakeOldFile, Constraint::FileSizeLimit, true},
    {"full disk", MakeFullDisk, Constraint::None, true},
};

// A program that writes, run with `target` as what it writes.
struct Program {
  std::string what;
  std::function<std::vector<std::string>(const std::string& target)> arguments;
  bool window = false;  // laia: on a private X server, played and closed
};

const Program kPrograms[] = {
    {"laia-run screenshot",
     [](const std::string& target) {
       return std::vector<std::string>{LAIA_RUN, "--dir", LAIA_PICTURES, "--screenshot", target};
     }},
    {"laia-run transcript",
     [](const std::string& target) {
       return std::vector<std::string>{LAIA_RUN,       "--dir",        LAIA_PICTURES, "--keys",
                                       LAIA_FULL_GAME, "--transcript", target};
     }},
    {"laia-gif",
     [](const std::string& target) {
       return std::vector<std::string>{LAIA_GIF, LAIA_PICTURES "/title.gif", "--png", target};
     }},
    {"contact sheet",
     [](const std::string& target) {
       return std::vector<std::string>{LAIA_CONTACT_SHEET, LAIA_PICTURES, target};
     }},
    {"laia record",
     [](const std::string& target) {
       return std::vector<std::string>{LAIA_GAME, "--dir", LAIA_PICTURES, "--record", target};
     },
     true},
};

struct Row {
  const Program* program;
  const Target* target;
};

std::vector<Row> Rows() {
  std::vector<Row> rows;
  for (const Program& program : kPrograms) {
    for (const Target& target : kTargets) rows.push_back({&program, &target});
  }
  return rows;
}

std::string RowName(const testing::TestParamInfo<Row>& info) {
  return case_names::CaseName(info.param.program->what + " " + info.param.target->what);
}

// The window's environment: the private X server, and a window memory of its own (in
// FOLDER-config beside `folder`) that has shown the first run's help card already, so keys
// go to the game.
fs::path ConfigOf(const fs::path& folder) {
  return folder.string() + "-config";
}

std::vector<std::string> WindowEnv(const XSession& session, const fs::path& folder) {
  fs::create_directories(ConfigOf(folder) / "laia");
  std::ofstream(ConfigOf(folder) / "laia" / "window.conf") << "help-seen=1\n";
  return {"DISPLAY=" + session.DisplayName(), "SDL_RENDER_DRIVER=software",
          "XDG_CONFIG_HOME=" + ConfigOf(folder).string()};
}

class HostileOutput : public testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    // The row's name (after the '/' of the test's name) makes the folder's own.
    const std::string row = testing::UnitTest::GetInstance()->current_test_info()->name();
    place_.dir = fs::temp_directory_path() / ("laia_hostile_" + std::to_string(::getpid()) + "_" +
                                              row.substr(row.find('/') + 1));
    fs::remove_all(place_.dir);
    fs::create_directories(place_.dir);
  }
  void TearDown() override {
    if (place_.mounted) ::umount2((place_.dir / "disk").c_str(), MNT_DETACH);
    std::error_code ignored;
    fs::permissions(place_.dir / "locked", fs::perms::owner_all, ignored);
    fs::remove_all(place_.dir, ignored);
    fs::remove_all(ConfigOf(place_.dir), ignored);
  }

  // The names in `folder` that a program left beside its target: hidden new files, and
  // anything else not there before.
  static std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  Place place_;
};

// The command line that runs `argv` with the row's constraint, standard error to `err`.
std::string ShellLine(const std::vector<std::string>& argv, Constraint constraint,
                      const fs::path& err) {
  std::string line;
  if (constraint == Constraint::FileSizeLimit) line += "trap '' XFSZ; ulimit -f 1; ";  // 512 B
  line += "exec ";
  if (constraint == Constraint::AsUser && ::geteuid() == 0) {
    // Root may write anywhere; without its privileges the folder is read-only for it too.
    line += "setpriv --bounding-set -dac_override,-dac_read_search,-fowner ";
  }
  for (const std::string& a : argv) line += Quote(a) + " ";
  return line + "2>" + Quote(err.string());
}

TEST_P(HostileOutput, IsRefusedOrFailsAndLeftAsItWas) {
  const Program& program = *GetParam().program;
  const Target& kind = *GetParam().target;
  std::string why;
  if (!kind.make(place_, &why)) GTEST_SKIP() << why;
  place_.watched.push_back(place_.target);
  std::vector<std::string> before;
  for (const fs::path& path : place_.watched) before.push_back(Describe(path));
  const fs::path folder = place_.target.parent_path();
  const std::vector<std::string> namesBefore = Names(folder);

  const fs::path err = place_.dir.parent_path() / (place_.dir.filename().string() + ".err");
  const std::string line =
      ShellLine(program.arguments(place_.target.string()), kind.constraint, err);
  std::optional<int> status;
  if (!program.window) {
    status = RunCommand({"sh", "-c", line}, {});
  } else {
    XSession session(800, 600);
    ASSERT_TRUE(session.Ok()) << "no Xvfb";
    const std::vector<std::string> env = WindowEnv(session, place_.dir);
    Child game({"sh", "-c", line}, env, place_.dir.string());
    if (kind.failsWhileWriting) {
      // The window opens and the game is played, then the window is closed.
      const unsigned long window = session.FindWindow(game.Pid(), "Laia and Tanky", 20);
      ASSERT_NE(window, 0u) << "no window appeared";
      // Keys until the recording has passed the limit (or the disk is full): Spaces through
      // the opening, then a walk, in rounds, as a player who keeps playing.
      const fs::path recording = place_.target.string() + ".recording";
      const auto grown = [&recording, &kind] {
        std::error_code error;
        const auto size = fs::file_size(recording, error);
        return !error && (kind.constraint != Constraint::FileSizeLimit || size >= 512);
      };
      for (int round = 0; round < 40 && !grown(); ++round) {
        session.Focus(window);
        std::vector<std::string> keys = {"xdotool", "key", "--delay", "60"};
        for (int i = 0; i < 20; ++i) keys.insert(keys.end(), {"space", "6", "4"});
        ASSERT_EQ(RunCommand(keys, env), 0);
      }
      EXPECT_TRUE(grown()) << "the keys did not reach the recording";
      session.RequestClose(window);
      // Its standard error is a file, no terminal: the problem is also shown in a box,
      // which a player closes.
      const unsigned long box = session.FindWindow(0, "Laia and Tanky: a problem", 20);
      EXPECT_NE(box, 0u) << "no message box";
      if (box != 0) session.RequestClose(box);
    }
    status = game.WaitExit(30);
  }
  const std::string said = ReadAll(err);
  fs::remove(err);

  ASSERT_TRUE(status.has_value()) << "still running; it said: " << said;
  EXPECT_NE(*status, 0) << said;
  EXPECT_NE(said.find("'" + place_.target.string() + "'"), std::string::npos)
      << "no message naming the target: " << said;
  for (std::size_t i = 0; i < place_.watched.size(); ++i) {
    EXPECT_EQ(Describe(place_.watched[i]), before[i]) << place_.watched[i];
  }
  std::vector<std::string> namesAfter = Names(folder);
  if (program.window && kind.failsWhileWriting) {
    // What was recorded is kept beside the target.
    const std::string kept = place_.target.filename().string() + ".recording";
    EXPECT_TRUE(fs::is_regular_file(folder / kept)) << said;
    EXPECT_NE(said.find("'" + (folder / kept).string() + "'"), std::string::npos) << said;
    std::erase(namesAfter, kept);
  }
  EXPECT_EQ(namesAfter, namesBefore) << "something was left beside the target";
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, HostileOutput, testing::ValuesIn(Rows()), RowName);

// The window's replay beside what a stopped or failed game left: FILE.recording is made only
// once the window is open, a leftover one holding keys is moved aside to the next free
// FILE.recording.N with a line saying so, an empty one is replaced, and a link to a regular
// file stays a link, the file it names getting the replay.
class Recording : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("laia_recording_" + std::to_string(::getpid()) + "_" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    fs::remove_all(ConfigOf(dir_));
  }

  struct Played {
    std::optional<int> status;
    std::string said;
  };

  // laia --record TARGET on a private X server, closed as soon as its window shows.
  Played PlayAndClose(const std::string& target) {
    XSession session(800, 600);
    EXPECT_TRUE(session.Ok()) << "no Xvfb";
    const fs::path err = dir_ / "stderr.txt";
    Child game({"sh", "-c",
                "exec " + Quote(LAIA_GAME) + " --dir " + Quote(LAIA_PICTURES) + " --record " +
                    Quote(target) + " 2>" + Quote(err.string())},
               WindowEnv(session, dir_), dir_.string());
    const unsigned long window = session.FindWindow(game.Pid(), "Laia and Tanky", 20);
    EXPECT_NE(window, 0u) << "no window appeared";
    if (window != 0) session.RequestClose(window);
    Played played{game.WaitExit(30), {}};
    played.said = ReadAll(err);
    fs::remove(err);
    return played;
  }

  static bool IsReplay(const fs::path& path) {
    return ReadAll(path).rfind("# laia replay: laia-run --keys FILE --clock ", 0) == 0;
  }

  fs::path dir_;
};

TEST_F(Recording, AStartThatFailsLeavesNoRecording) {
  const std::string line = "cd " + Quote(dir_.string()) +
                           " && DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= " + Quote(LAIA_GAME) +
                           " --dir " + Quote(LAIA_PICTURES) + " --record x.keys 2>/dev/null";
  EXPECT_EQ(RunCommand({"sh", "-c", line}, {}), 1) << "no display: the window cannot open";
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording"));
  EXPECT_FALSE(fs::exists(dir_ / "x.keys"));
}

TEST_F(Recording, ALeftoverWithKeysIsMovedAsideAndTheNewRecordingStarts) {
  const std::string stopped = "# laia replay: laia-run --keys FILE --clock 10:00:00.00\nSpace 6\n";
  std::ofstream(dir_ / "x.keys.recording") << stopped;
  std::ofstream(dir_ / "x.keys.recording.1") << "an older one\n";
  const Played played = PlayAndClose((dir_ / "x.keys").string());
  ASSERT_EQ(played.status, std::optional<int>(0)) << played.said;
  EXPECT_NE(played.said.find("'" + (dir_ / "x.keys.recording").string() + "'"), std::string::npos)
      << played.said;
  EXPECT_NE(played.said.find("'" + (dir_ / "x.keys.recording.2").string() + "'"), std::string::npos)
      << played.said;
  EXPECT_EQ(ReadAll(dir_ / "x.keys.recording.2"), stopped);
  EXPECT_EQ(ReadAll(dir_ / "x.keys.recording.1"), "an older one\n");
  EXPECT_TRUE(IsReplay(dir_ / "x.keys"));
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording"));
}

TEST_F(Recording, AnEmptyLeftoverIsReplaced) {
  std::ofstream(dir_ / "x.keys.recording").flush();
  const Played played = PlayAndClose((dir_ / "x.keys").string());
  ASSERT_EQ(played.status, std::optional<int>(0)) << played.said;
  EXPECT_EQ(played.said, "");
  EXPECT_TRUE(IsReplay(dir_ / "x.keys"));
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording"));
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording.1"));
}

TEST_F(Recording, ALinkToAFileStaysALink) {
  fs::create_directories(dir_ / "elsewhere");
  std::ofstream(dir_ / "elsewhere" / "named.keys") << "old\n";
  fs::create_symlink(dir_ / "elsewhere" / "named.keys", dir_ / "link.keys");
  const Played played = PlayAndClose((dir_ / "link.keys").string());
  ASSERT_EQ(played.status, std::optional<int>(0)) << played.said;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.keys"));
  EXPECT_TRUE(IsReplay(dir_ / "elsewhere" / "named.keys"));
}

}  // namespace
}  // namespace laia::hostile_test
