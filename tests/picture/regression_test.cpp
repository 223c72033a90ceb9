// Every seed of the fuzzer and every input the fuzzer ever found failing, through the
// picture routine: it returns normally, leaves no file open, never writes outside picture
// memory (that would take the fatal path, status 1), and prints only its own messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "picture_run.h"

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

void RunsCleanly(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const PictureResult r = RunPicture({{"f.gif", bytes}}, "f.gif");
  EXPECT_EQ(r.exitStatus, 0) << path;
  EXPECT_TRUE(r.fileClosedAfter) << path;
  EXPECT_TRUE(r.mode == kWorldMode || r.mode == kPictureMode) << path;
  const std::set<std::string> known = {"File Not Found", "Not a GIF file.",
                                       "Unknown GIF extension type."};
  const std::vector<std::string> messages = r.Messages();
  EXPECT_LE(messages.size(), 1u) << path;
  for (const std::string& m : messages) EXPECT_TRUE(known.count(m) == 1) << path << ": " << m;
}

// The seeds, then the kept failures (fuzz/regressions, which may still be empty).
TEST(FuzzInputs, SeedsAndKeptFailures) {
  auto files = FilesIn(LAIA_PICTURE_CORPUS);
  ASSERT_GE(files.size(), 5u);
  const auto kept = FilesIn(LAIA_PICTURE_REGRESSIONS);
  files.insert(files.end(), kept.begin(), kept.end());
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    RunsCleanly(file);
  }
}

}  // namespace
}  // namespace laia::picture_test
