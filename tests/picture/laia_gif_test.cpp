// The picture tool from outside: its options, its messages on standard output, its PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gif_builder.h"

namespace laia::picture_test {
namespace {

struct ToolRun {
  int status;
  std::string out;
};

// Runs the tool with its standard output, and with `errors` its messages too.
ToolRun RunTool(const std::string& arguments, bool errors = false) {
  const std::string command =
      std::string(LAIA_GIF_TOOL) + " " + arguments + (errors ? " 2>&1" : " 2>/dev/null");
  ToolRun run{-1, {}};
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("laia-gif-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "sub");
    Write("sub/red.gif", GifBuilder()
                             .Header("GIF89a", {252, 0, 0, 0, 0, 252}, 0)
                             .Image(0, 0, 2, 1, 2)
                             .Data({{4, 3}, {0, 3}, {1, 3}, {5, 3}})
                             .Trailer()
                             .bytes());
    Write("sub/odd.gif", GifBuilder().Header().Raw({0x2A}).bytes());
    Write("sub/after.gif", GifBuilder()
                               .Header()
                               .Image(0, 0, 1, 1, 2)
                               .Data({{4, 3}, {1, 3}, {5, 3}})
                               .Raw({0x2A})
                               .bytes());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& name, const Bytes& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }
  std::filesystem::path dir_;
};

TEST_F(ToolTest, OptionsMessagesAndExitStatus) {
  const struct {
    std::string arguments;
    int status;
    std::string out;
  } cases[] = {
      {Path("sub/red.gif"), 0, ""},
      {Path("sub/red.gif") + " --from text", 0, ""},
      {Path("sub/missing.gif"), 0, "File Not Found\n"},
      {Path("sub/odd.gif") + " --from picture", 0, "Unknown GIF extension type.\n"},
      {Path("sub/after.gif"), 0, "Unknown GIF extension type.\n"},
      {Path("sub/red.gif") + " --from nowhere", 2, ""},
      {Path("sub/red.gif") + " --png", 2, ""},
      {Path("sub/red.gif") + " --colour", 2, ""},
      {Path("sub/red.gif") + " --max-seconds", 2, ""},
      {Path("sub/red.gif") + " --max-seconds 0", 2, ""},
      {Path("sub/red.gif") + " --max-seconds -5", 2, ""},
      {Path("sub/red.gif") + " --max-seconds 1e3", 2, ""},
      {Path("sub/red.gif") + " --max-seconds 31536001", 2, ""},  // more than a year
      {Path("sub/red.gif") + " --max-seconds 31536000", 0, ""},
      {"", 2, ""},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments;
    EXPECT_EQ(run.out, c.out) << c.arguments;
  }
}

TEST_F(ToolTest, WritesTheScreenAsIndexedPng) {
  const std::string png = Path("out.png");
  ASSERT_EQ(RunTool(Path("sub/red.gif") + " --png " + png).status, 0);
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_NE(png_image_begin_read_from_file(&image, png.c_str()), 0);
  EXPECT_EQ(image.width, 320u);
  EXPECT_EQ(image.height, 200u);
  EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u);
  image.format = PNG_FORMAT_RGB;
  std::vector<png_byte> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_NE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr), 0);
  // Pixel 0 is colour 0 of the file (252, 0, 0 -> register 63, 0, 0), pixel 1 colour 1.
  EXPECT_EQ(rgb[0], 255);
  EXPECT_EQ(rgb[1], 0);
  EXPECT_EQ(rgb[2], 0);
  EXPECT_EQ(rgb[3], 0);
  EXPECT_EQ(rgb[4], 0);
  EXPECT_EQ(rgb[5], 255);
}

// A picture whose frames at the origin each wait for the next timer tick (about 1/18 s):
// `frames` of them animate for frames/18 seconds of virtual time.
Bytes Animation(int frames) {
  GifBuilder b;
  b.Header("GIF89a", {0, 0, 0, 252, 252, 252}, 0);
  for (int i = 0; i < frames; ++i) b.Image(0, 0, 1, 1, 2).Data({{4, 3}, {1, 3}, {5, 3}});
  b.Trailer();
  return b.bytes();
}

TEST_F(ToolTest, AnAnimationLongerThanTheLimitIsNamedAsSuch) {
  Write("sub/long.gif", Animation(66000));  // just over an hour
  const struct {
    std::string options;
    std::string message;
  } cases[] = {
      {"--max-seconds 1", "laia-gif: the picture was still animating after 1 s of virtual time\n"},
      {"--max-seconds 2.5",
       "laia-gif: the picture was still animating after 2.5 s of virtual time\n"},
      {"--max-seconds 3600",
       "laia-gif: the picture was still animating after 1 h of virtual time\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = RunTool(Path("sub/long.gif") + " " + c.options, true);
    EXPECT_EQ(run.status, 1) << c.options;
    EXPECT_EQ(run.out, c.message) << c.options;
  }
  // Within the limit (the default is a day) the animation plays to its end.
  EXPECT_EQ(RunTool(Path("sub/long.gif"), true).out, "");
  EXPECT_EQ(RunTool(Path("sub/long.gif") + " --max-seconds 3700", true).status, 0);
}

// A PNG that cannot be written is refused before the picture is shown and leaves the path as
// it was: a device node stays a device node, a file in a folder the tool may not write to
// keeps its contents.
TEST_F(ToolTest, APngThatCannotBeWrittenLeavesThePathAsItWas) {
  const std::string node = Path("full");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);  // no device nodes for this user
  }
  const ToolRun toNode = RunTool(Path("sub/red.gif") + " --png " + node, true);
  EXPECT_EQ(toNode.status, 2);
  EXPECT_EQ(toNode.out.rfind("laia-gif: cannot write '" + node + "': not a regular file (a ", 0),
            0u)
      << toNode.out;
  struct stat after {};
  ASSERT_EQ(::lstat(node.c_str(), &after), 0);
  EXPECT_FALSE(S_ISREG(after.st_mode));

  std::filesystem::create_directories(dir_ / "locked");
  const std::string kept = Path("locked/kept.png");
  std::ofstream(kept) << "old";
  std::filesystem::permissions(
      dir_ / "locked", std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  // Root may write anywhere; without its privileges the folder is read-only for it too.
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner " : "";
  const std::string command =
      asUser + LAIA_GIF_TOOL + " " + Path("sub/red.gif") + " --png " + kept + " 2>/dev/null";
  const int status = std::system(command.c_str());
  std::filesystem::permissions(dir_ / "locked", std::filesystem::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
  std::ifstream in(kept);
  std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(contents, "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_ / "locked"),
                          std::filesystem::directory_iterator()),
            1);
}

}  // namespace
}  // namespace laia::picture_test
