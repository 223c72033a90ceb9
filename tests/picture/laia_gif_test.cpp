// The picture tool from outside: its options, its messages on standard output, its PNG.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gif_builder.h"

namespace laia::picture_test {
namespace {

struct ToolRun {
  int status;
  std::string out;
};

ToolRun RunTool(const std::string& arguments) {
  const std::string command = std::string(LAIA_GIF_TOOL) + " " + arguments + " 2>/dev/null";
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

}  // namespace
}  // namespace laia::picture_test
