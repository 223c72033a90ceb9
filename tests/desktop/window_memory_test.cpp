// What the window remembers between runs: the file's text, which places may be used again,
// and the file itself in the configuration folder.
#include "backends/sdl/window_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../case_names.h"

namespace laia::platform::sdl {
namespace {

namespace fs = std::filesystem;

// Formatting then parsing must give an equal value for the defaults, for a plain window, and for a
// full-screen one at negative coordinates, which occur when a display lies left of or above the
// first. A field added to WindowMemory has to pass through both functions, or this round trip
// fails once a case sets it to something other than its default.
TEST(WindowMemory, TheTextGivesBackWhatWasWritten) {
  for (const WindowMemory& memory :
       {WindowMemory{}, WindowMemory{Rect{120, 80, 640, 480}, false, true},
        WindowMemory{Rect{-1800, -20, 1400, 1050}, true, false}}) {
    const std::string text = FormatWindowMemory(memory);
    EXPECT_EQ(ParseWindowMemory(text), std::optional<WindowMemory>(memory)) << text;
  }
  // Hand-written, with a comment, blank lines and Windows line ends.
  EXPECT_EQ(ParseWindowMemory("# mine\r\n\r\nhelp-seen=1\r\nwindow=1,2,640,480\r\n"),
            std::optional<WindowMemory>(WindowMemory{Rect{1, 2, 640, 480}, false, true}));
}

// The text is a std::string and not a char pointer because one case begins with a zero byte, which
// would end a C string at once.
struct DamagedCase {
  const char* what;
  std::string text;
};

class DamagedTable : public testing::TestWithParam<DamagedCase> {};

// One bad line discards everything: the first case holds a valid help-seen=1 after its short
// window line, and the parser must still return nothing rather than a half-filled memory.
TEST_P(DamagedTable, IsIgnoredAsAWhole) {
  EXPECT_EQ(ParseWindowMemory(GetParam().text), std::nullopt) << GetParam().text;
}

// The binary case passes its length, 3 raw bytes plus the 6 letters of "window" = 9, since without
// it the string would stop at the leading zero and be empty. The last case is a single line of
// 5000 '#', which would count as a comment if it were short, so only its length can make the
// parser refuse it.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedTable,
    testing::Values(DamagedCase{"three numbers", "window=1,2,640\nhelp-seen=1\n"},
                    DamagedCase{"five numbers", "window=1,2,640,480,5\n"},
                    DamagedCase{"letters", "window=a,b,c,d\n"},
                    DamagedCase{"a blank inside", "window=1, 2,640,480\n"},
                    DamagedCase{"no size", "window=1,2,0,480\n"},
                    DamagedCase{"a negative size", "window=1,2,-640,480\n"},
                    DamagedCase{"far beyond any desktop", "window=99999999,2,640,480\n"},
                    DamagedCase{"a flag of 2", "fullscreen=2\n"},
                    DamagedCase{"an unknown line", "colour=red\n"},
                    DamagedCase{"a line without a value", "help-seen\n"},
                    DamagedCase{"binary", std::string("\0\x01\xFFwindow", 9)},
                    DamagedCase{"too long", std::string(5000, '#')}),
    case_names::ByWhat());

struct PlaceCase {
  const char* what;
  Rect remembered;
  bool usable;
};

class UsableWindowTable : public testing::TestWithParam<PlaceCase> {};

// Two displays side by side, the second to the left of the first (negative coordinates).
const Rect kDisplays[] = {{0, 0, 1920, 1050}, {-1366, 0, 1366, 738}};

// UsableWindow either hands back the remembered rectangle unchanged or returns nothing; it does
// not move or shrink one to make it fit.
TEST_P(UsableWindowTable, KeepsOnlyAPlaceOnACurrentDisplay) {
  const PlaceCase& c = GetParam();
  const std::optional<Rect> got = UsableWindow(c.remembered, kDisplays);
  EXPECT_EQ(got.has_value(), c.usable);
  if (got) {
    EXPECT_EQ(*got, c.remembered);
  }
}

// The first display covers x 0 to 1919. A window at x = 1800 keeps 120 columns on it and is
// accepted, while one at 1850 keeps 70 and is refused, so the limit lies between those two. The
// second display ends at y = 738, so a window at y = 700 would show 38 rows there.
INSTANTIATE_TEST_SUITE_P(
    Places, UsableWindowTable,
    testing::Values(PlaceCase{"on the first display", {120, 80, 640, 480}, true},
                    PlaceCase{"on the second display", {-1300, 100, 800, 600}, true},
                    PlaceCase{"reaching past the right edge", {1800, 80, 640, 480}, true},
                    PlaceCase{"its corner past the right edge", {1850, 80, 640, 480}, false},
                    PlaceCase{"off every display", {4000, 3000, 640, 480}, false},
                    PlaceCase{"above the top", {100, -10, 640, 480}, false},
                    PlaceCase{"below the second display", {-1300, 700, 640, 480}, false},
                    PlaceCase{"smaller than the minimum", {100, 100, 300, 200}, false},
                    PlaceCase{"far bigger than the display", {0, 0, 5000, 4000}, false}),
    case_names::ByWhat());

// Each test gets an empty folder named after the process id, so test processes running at the same
// time don't touch each other's files.
class WindowMemoryFileTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(testing::TempDir()) / ("laia_memory_" + std::to_string(getpid()));
    // Clears what an earlier process with the same id may have left behind; a folder that doesn't
    // exist is no error here.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(WindowMemoryFileTest, IsWrittenWholeIntoAFolderItMakesAndReadBack) {
  // Neither "new" nor "laia" exists yet, so saving has to create both levels.
  const fs::path file = folder_ / "new" / "laia" / "window.conf";
  const WindowMemory memory{Rect{10, 20, 800, 600}, true, true};
  ASSERT_TRUE(SaveWindowMemory(file, memory));
  EXPECT_EQ(LoadWindowMemory(file), std::optional<WindowMemory>(memory));
  // The second save meets an existing file, which covers replacing as well as creating.
  ASSERT_TRUE(SaveWindowMemory(file, WindowMemory{}));
  EXPECT_EQ(LoadWindowMemory(file), std::optional<WindowMemory>(WindowMemory{}));
  // Nothing beside it: the new file was renamed over the old one.
  int entries = 0;
  for (const auto& entry : fs::directory_iterator(file.parent_path())) {
    EXPECT_EQ(entry.path().filename(), "window.conf");
    ++entries;
  }
  EXPECT_EQ(entries, 1);
}

TEST_F(WindowMemoryFileTest, NeitherReadsNorReplacesWhatIsNotARegularFile) {
  const fs::path file = folder_ / "window.conf";
  fs::create_directories(file / "inside");
  EXPECT_EQ(LoadWindowMemory(file), std::nullopt);
  EXPECT_FALSE(SaveWindowMemory(file, WindowMemory{}));
  EXPECT_TRUE(fs::is_directory(file / "inside")) << "the folder stays as it was";
  EXPECT_EQ(LoadWindowMemory(folder_ / "missing.conf"), std::nullopt);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next line loads it.
  std::ofstream(folder_ / "damaged.conf") << "window=1,2\n";
  EXPECT_EQ(LoadWindowMemory(folder_ / "damaged.conf"), std::nullopt);
  // An empty path is what WindowMemoryFile gives when no configuration folder can be found, so
  // saving to it must simply fail.
  EXPECT_FALSE(SaveWindowMemory({}, WindowMemory{}));
}

// The configuration folder: $XDG_CONFIG_HOME when absolute, else ~/.config.
TEST_F(WindowMemoryFileTest, ALinkStaysALinkAndTheFileItNamesIsWritten) {
  // A configuration folder kept elsewhere and linked in, as dotfile managers do.
  const fs::path real = folder_ / "kept" / "window.conf";
  fs::create_directories(real.parent_path());
  std::ofstream(real) << "window=1,2,640,480\n";
  const fs::path file = folder_ / "laia" / "window.conf";
  fs::create_directories(file.parent_path());
  fs::create_symlink(real, file);
  const WindowMemory memory{Rect{10, 20, 800, 600}, true, false};
  // A rename onto the link's own path would replace the link, so saving has to work on the file
  // the link points to.
  ASSERT_TRUE(SaveWindowMemory(file, memory));
  // symlink_status looks at the link itself, where status would follow it and report the regular
  // file behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file))) << "the link was replaced by a file";
  EXPECT_EQ(LoadWindowMemory(real), std::optional<WindowMemory>(memory));
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(file.parent_path())) ++entries;
  EXPECT_EQ(entries, 1) << "nothing left beside the link";
}

TEST(WindowMemoryFile, LiesInThePlayersConfigurationFolder) {
  const char* savedConfig = std::getenv("XDG_CONFIG_HOME");
  const char* savedHome = std::getenv("HOME");
  // Copied into strings because the setenv calls below may invalidate the pointers getenv
  // returned.
  const std::string config = savedConfig ? savedConfig : "", home = savedHome ? savedHome : "";
  setenv("HOME", "/home/player", 1);
  setenv("XDG_CONFIG_HOME", "/tmp/config", 1);
  EXPECT_EQ(WindowMemoryFile(), fs::path("/tmp/config/laia/window.conf"));
  setenv("XDG_CONFIG_HOME", "relative/config", 1);
  EXPECT_EQ(WindowMemoryFile(), fs::path("/home/player/.config/laia/window.conf"));
  unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(WindowMemoryFile(), fs::path("/home/player/.config/laia/window.conf"));
  unsetenv("HOME");
  EXPECT_EQ(WindowMemoryFile(), fs::path());
  // The environment belongs to the whole process, so later tests would see these changes. Both
  // variables are unset by now, so one that was missing at the start needs no restoring.
  if (savedConfig) setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  if (savedHome) setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace laia::platform::sdl
