// Every seed of the fuzzer and every input the fuzzer ever found failing, through the
// picture routine and the straightforward decoder, as the fuzzer holds them: the routine
// returns normally, leaves no file open, never writes outside picture memory (that would take
// the fatal path, status 1), prints only its own messages, and draws, loads and waits as the
// straightforward decoder does. One case per file, named after it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picture_run.h"
#include "same_as_straight.h"

namespace laia::picture_test {
namespace {

std::vector<std::filesystem::path> FilesIn(const char* folder) {
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().filename().string()[0] != '.' &&
        entry.path().filename() != "README.md") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

// The seeds, then the kept failures (fuzz/regressions, which may still be empty).
std::vector<std::filesystem::path> FuzzInputs() {
  auto files = FilesIn(LAIA_PICTURE_CORPUS);
  const auto kept = FilesIn(LAIA_PICTURE_REGRESSIONS);
  files.insert(files.end(), kept.begin(), kept.end());
  return files;
}

TEST(FuzzInputs, TheSeedsAreThere) {
  EXPECT_GE(FilesIn(LAIA_PICTURE_CORPUS).size(), 5u);
}

class FuzzInputTest : public ::testing::TestWithParam<std::filesystem::path> {};

TEST_P(FuzzInputTest, ShowsAsTheStraightDecoderDoes) {
  const std::filesystem::path& path = GetParam();
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(bytes.empty()) << path;
  const PictureResult r = RunPicture({{"f.gif", bytes}}, "f.gif");
  EXPECT_EQ(r.exitStatus, 0);
  EXPECT_TRUE(r.mode == kWorldMode || r.mode == kPictureMode);
  const std::set<std::string> known = {"File Not Found", "Not a GIF file.",
                                       "Unknown GIF extension type."};
  const std::vector<std::string> messages = r.Messages();
  EXPECT_LE(messages.size(), 1u);
  for (const std::string& m : messages) EXPECT_TRUE(known.count(m) == 1) << m;
  ExpectSameAsStraight(bytes);
}

INSTANTIATE_TEST_SUITE_P(FuzzInputs, FuzzInputTest, ::testing::ValuesIn(FuzzInputs()),
                         [](const ::testing::TestParamInfo<std::filesystem::path>& param) {
                           const std::string folder = param.param.parent_path().filename().string();
                           std::string name = folder + "_";
                           for (char ch : param.param.stem().string()) {
                             name += std::isalnum(static_cast<unsigned char>(ch)) != 0 ? ch : '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace laia::picture_test
