// DOS file reading, from the disk and from memory: zero-fill past the end, the end-of-file
// state, buffering across large files, missing files, one file at a time.
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "fake_backend.h"
#include "machine/host_path.h"

namespace laia::platform::testing {
namespace {

namespace fs = std::filesystem;

// Chosen per test instance: with Disk the given bytes become real files in a folder of the test's
// own, with Memory they go to the machine through ProvideMemoryFiles. The same expectations must
// hold for both.
enum class Source { Disk, Memory };

// Runs on top of MachineTest's power-on machine and adds a scratch folder as current directory. In
// the Memory run Give leaves that folder empty, so a file turning up there would have been made by
// the machine.
class FilesTest : public MachineTest, public ::testing::WithParamInterface<Source> {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A parameterised test's name ends in its instance, as in "OneFileAtATime/Disk"; the slash
    // would otherwise split the folder name into two levels.
    for (char& ch : name) ch = ch == '/' ? '_' : ch;
    folder_ = fs::temp_directory_path() / ("laia-files-" + std::to_string(::getpid()) + "-" + name);
    // A run that died before TearDown may have left a folder of the same name, and its files would
    // upset the missing-file checks.
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    SetCurrentDirectory(folder_.string());
  }
  void TearDown() override {
    // The machine is reset first because some tests end with a file still open; only then is the
    // folder under it deleted.
    MachineTest::TearDown();
    fs::remove_all(folder_);
  }

  // Puts a file where the current source finds it.
  void Give(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    if (GetParam() == Source::Disk) {
      std::ofstream out(folder_ / name, std::ios::binary);
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    } else {
      // The map keeps growing over the test and is handed over whole, so after giving a.gif and
      // then b.gif the machine has been passed both.
      memory_[name] = bytes;
      ProvideMemoryFiles(memory_);
    }
  }

  std::vector<std::uint8_t> Read(FileNumber f, std::size_t count) {
    // The filler is deliberately not zero: zeros found after the end of the data must have been
    // written by ReadFileNext, not left over from the buffer.
    std::vector<std::uint8_t> bytes(count, 0xAA);
    ReadFileNext(f, bytes.data(), count);
    return bytes;
  }

  fs::path folder_;
  std::map<std::string, std::vector<std::uint8_t>> memory_;
};

TEST_P(FilesTest, ReadsPastTheEndGiveZerosAndSetTheEndState) {
  Give("four.bin", {1, 2, 3, 4});
  const auto f = OpenFileForReading("four.bin");
  ASSERT_TRUE(f.has_value());
  EXPECT_FALSE(AtEndOfFile(*f));
  EXPECT_EQ(Read(*f, 6), (std::vector<std::uint8_t>{1, 2, 3, 4, 0, 0}));
  EXPECT_TRUE(AtEndOfFile(*f));
  EXPECT_EQ(Read(*f, 0), std::vector<std::uint8_t>{});  // a read of nothing leaves the state
  EXPECT_TRUE(AtEndOfFile(*f));
  EXPECT_EQ(Read(*f, 3), (std::vector<std::uint8_t>{0, 0, 0}));
  EXPECT_TRUE(AtEndOfFile(*f));
  CloseFile(*f);
}

TEST_P(FilesTest, ACompleteReadClearsTheEndState) {
  struct Step {
    std::size_t count;
    std::vector<std::uint8_t> bytes;
    bool atEnd;
  };
  Give("six.bin", {10, 20, 30, 40, 50, 60});
  // Each run starts on a freshly opened file. Reading exactly up to the last byte does not count
  // as the end: after 4 and 2 of the six bytes the state is still false, and only the next read,
  // which finds nothing, sets it. Asking for 2 with one byte left gives 60 and a zero and sets it
  // at once.
  const std::vector<std::vector<Step>> runs = {
      {{0, {}, false}, {4, {10, 20, 30, 40}, false}, {2, {50, 60}, false}, {1, {0}, true}},
      {{6, {10, 20, 30, 40, 50, 60}, false}, {0, {}, false}},
      {{5, {10, 20, 30, 40, 50}, false}, {2, {60, 0}, true}, {0, {}, true}},
      {{9, {10, 20, 30, 40, 50, 60, 0, 0, 0}, true}}};
  for (const auto& run : runs) {
    const auto f = OpenFileForReading("six.bin");
    ASSERT_TRUE(f.has_value());
    EXPECT_FALSE(AtEndOfFile(*f)) << "a fresh file is not at its end";
    for (const Step& s : run) {
      EXPECT_EQ(Read(*f, s.count), s.bytes);
      EXPECT_EQ(AtEndOfFile(*f), s.atEnd);
    }
    CloseFile(*f);
  }
  // After an end the state clears with the next read that gets all it asks for.
  Give("two.bin", {7, 8});
  const auto g = OpenFileForReading("two.bin");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(Read(*g, 1), std::vector<std::uint8_t>{7});
  EXPECT_FALSE(AtEndOfFile(*g));
  CloseFile(*g);
}

TEST_P(FilesTest, LargeFilesReadBackWhateverTheChunkSize) {
  std::vector<std::uint8_t> content(200000);
  for (std::size_t i = 0; i < content.size(); ++i) {
    // The pattern does not repeat every 64 KB, so a buffer served twice or skipped shows up: byte
    // 0 is 0, while byte 65536 is 136.
    content[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  }
  Give("big.gif", content);
  // The sizes sit on and right beside 65536, and go down to single bytes and up past the whole
  // file.
  for (std::size_t chunk : {1u, 7u, 255u, 65535u, 65536u, 65537u, 200000u, 300000u}) {
    const auto f = OpenFileForReading("big.gif");
    ASSERT_TRUE(f.has_value());
    std::vector<std::uint8_t> got;
    // The last read may run over the end. With chunk 7 it takes 28572 reads, giving 200004 bytes,
    // of which the last 4 must be zeros.
    while (got.size() < content.size()) {
      const std::vector<std::uint8_t> part = Read(*f, chunk);
      got.insert(got.end(), part.begin(), part.end());
    }
    // Asked before closing, since AtEndOfFile on a file that is not open ends the program.
    const bool endReached = AtEndOfFile(*f);
    CloseFile(*f);
    ASSERT_GE(got.size(), content.size());
    EXPECT_TRUE(std::equal(content.begin(), content.end(), got.begin())) << "chunk " << chunk;
    EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(content.size()), got.end(),
                            [](std::uint8_t b) { return b == 0; }));
    // Only a read that came up short sets the state, so chunks 1 and 200000, which divide the size
    // evenly, finish without it.
    EXPECT_EQ(endReached, content.size() % chunk != 0) << "chunk " << chunk;
  }
}

TEST_P(FilesTest, MissingFilesAreReportedAndNeverCreated) {
  Give("there.gif", {1});
  for (const char* name : {"missing.gif", "there.gi", "", "sub/none.gif", "sub/there.gif"}) {
    EXPECT_FALSE(OpenFileForReading(name).has_value()) << name;
    // Joining an empty name to the folder gives the folder itself, which exists, so the check
    // would fail for no reason.
    if (*name != '\0') {
      EXPECT_FALSE(fs::exists(folder_ / name)) << name;
    }
  }
  EXPECT_TRUE(OpenFileForReading("there.gif").has_value());
}

// DOS names know no case, so a picture folder copied from a DOS disk in capitals still works;
// an exact match wins over one that differs only in case.
TEST_P(FilesTest, NamesMatchWhateverTheirCase) {
  Give("INTRO1.GIF", {1});
  Give("Title.gif", {2});
  // These two differ only in case and must stay two separate files, so the disk run needs a file
  // system that tells case apart.
  Give("both.gif", {3});
  Give("BOTH.GIF", {4});
  const struct {
    const char* name;
    std::uint8_t first;
  } cases[] = {
      {"intro1.gif", 1}, {"INTRO1.GIF", 1}, {"title.GIF", 2}, {"both.gif", 3}, {"BOTH.GIF", 4}};
  for (const auto& c : cases) {
    const auto f = OpenFileForReading(c.name);
    ASSERT_TRUE(f.has_value()) << c.name;
    EXPECT_EQ(Read(*f, 1), std::vector<std::uint8_t>{c.first}) << c.name;
    CloseFile(*f);
  }
  // Found, not made: no file of the asked spelling appeared.
  EXPECT_FALSE(fs::exists(folder_ / "intro1.gif"));
}

TEST_P(FilesTest, OneFileAtATime) {
  Give("a.gif", {1});
  Give("b.gif", {2});
  const auto a = OpenFileForReading("a.gif");
  ASSERT_TRUE(a.has_value());
  // The second open takes the fatal path, which waits for a key; the helper queues one, as the
  // fake would otherwise throw OutOfKeys.
  const int status = RunEndingWithAKey([] { OpenFileForReading("b.gif"); });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(fake.CountNotes("text 1 1 File already open in OpenFileForReading"), 1);
  ResetMachine();  // no file open any more
  // The reset closes a.gif but must keep the given files and the current directory, or this open
  // would fail.
  const auto b = OpenFileForReading("b.gif");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(Read(*b, 1), std::vector<std::uint8_t>{2});
  CloseFile(*b);
  CloseFile(*b);  // closing again passes quietly
  const auto again = OpenFileForReading("a.gif");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(Read(*again, 1), std::vector<std::uint8_t>{1});
  CloseFile(*again);
}

TEST_P(FilesTest, ServicesOnAFileNotOpenEndTheProgram) {
  Give("a.gif", {1, 2});
  const std::vector<std::pair<std::string, std::function<void()>>> cases = {
      {"ReadFileNext",
       [] {
         std::uint8_t b = 0;
         ReadFileNext(1, &b, 1);
       }},
      {"AtEndOfFile", [] { AtEndOfFile(1); }},
      {"ReadFileNext",  // a number the machine never handed out, while a file is open
       [] {
         const auto f = OpenFileForReading("a.gif");
         std::uint8_t b = 0;
         ReadFileNext(*f + 1, &b, 1);
       }}};
  for (const auto& [place, call] : cases) {
    // Drops the previous case's report, so the count of one belongs to this call alone.
    fake.notes.clear();
    EXPECT_EQ(RunEndingWithAKey(call), 1) << place;
    EXPECT_EQ(fake.CountNotes("text 1 1 Bad file name or number in " + place), 1) << place;
    // Back to the power-on state, so that the next report starts at row 1, column 1 again.
    ResetMachine();
  }
}

INSTANTIATE_TEST_SUITE_P(BothSources, FilesTest, ::testing::Values(Source::Disk, Source::Memory),
                         [](const auto& p) {
                           return std::string(p.param == Source::Disk ? "Disk" : "Memory");
                         });

}  // namespace
}  // namespace laia::platform::testing

namespace laia::platform::testing {
namespace {

TEST_F(MachineTest, MemoryFilesHideTheDiskAndFoldersAreNoFiles) {
  const fs::path folder =
      fs::temp_directory_path() / ("laia-files-hide-" + std::to_string(::getpid()));
  fs::create_directories(folder / "dir.gif");
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the machine opens the file.
  std::ofstream(folder / "disk.gif") << "GIF";
  SetCurrentDirectory(folder.string());
  EXPECT_FALSE(OpenFileForReading("dir.gif").has_value());
  auto f = OpenFileForReading("disk.gif");
  ASSERT_TRUE(f.has_value());
  // Needed before the next successful open, because a second open file is a fatal error.
  CloseFile(*f);
  ProvideMemoryFiles(std::map<std::string, std::vector<std::uint8_t>>{{"mem.gif", {9}}});
  EXPECT_FALSE(OpenFileForReading("disk.gif").has_value());
  f = OpenFileForReading("mem.gif");
  ASSERT_TRUE(f.has_value());
  CloseFile(*f);
  ProvideMemoryFiles(std::nullopt);  // back to the disk
  EXPECT_FALSE(OpenFileForReading("mem.gif").has_value());
  f = OpenFileForReading("disk.gif");
  EXPECT_TRUE(f.has_value());
  if (f) CloseFile(*f);
  fs::remove_all(folder);
}

// How the programs find a folder with the game's pictures: any one of the names, in any case.
TEST(HoldsAnyOf, FindsANameInAnyCaseAndNothingInAFolderThatIsNot) {
  const fs::path folder = fs::temp_directory_path() / ("laia-holds-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  constexpr std::string_view kNames[] = {"title.gif", "intro1.gif"};
  EXPECT_FALSE(HoldsAnyOf(folder, kNames)) << "an empty folder";
  // Starts with a wanted name but goes on after it, so matching by prefix would be caught here.
  std::ofstream(folder / "title.gif.bak") << "x";
  std::ofstream(folder / "other.gif") << "x";
  EXPECT_FALSE(HoldsAnyOf(folder, kNames)) << "names that only look alike";
  // One of the two names is enough; title.gif is still absent.
  std::ofstream(folder / "Intro1.GIF") << "x";
  EXPECT_TRUE(HoldsAnyOf(folder, kNames)) << "a name in capitals";
  EXPECT_FALSE(HoldsAnyOf(folder / "missing", kNames));
  EXPECT_FALSE(HoldsAnyOf(folder / "other.gif", kNames)) << "a file, not a folder";
  fs::remove_all(folder);
}

}  // namespace
}  // namespace laia::platform::testing
