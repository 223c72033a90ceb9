// Output files: a new file beside the target, renamed over it only when complete. Whatever
// fails, the target is left as it was (never truncated, half-written or removed) and no new
// file is left behind.
#include "present/output_file.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace laia::present {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Runs `body` in a child process that has given up every privilege, root's included, so a
// read-only folder is read-only whoever runs the tests, and limits set there stay there.
// Returns the child's exit status.
int InChild(const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct none[2] = {};
    ::syscall(SYS_capset, &header, none);  // nothing to give up when not root
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("laia_output_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(dir_ / "readonly", fs::perms::owner_all, ignored);
    fs::remove_all(dir_);
  }

  void Write(const fs::path& path, const std::string& text) const {
    std::ofstream(path, std::ios::binary) << text;
  }

  // A character device like the one that swallows every write and reports the disk full
  // (1, 7); a FIFO where this user may not make device nodes. Neither may be replaced.
  fs::path MakeNode(const std::string& name) const {
    const fs::path node = dir_ / name;
    if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
      EXPECT_EQ(::mkfifo(node.c_str(), 0666), 0);
    }
    return node;
  }

  // The names in `folder` that look like a new output file left behind.
  static int Leftovers(const fs::path& folder) {
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().find(".new-") != std::string::npos) ++count;
    }
    return count;
  }

  fs::path dir_;
};

TEST_F(OutputFileTest, NewFileExistingFileAndLinkGetTheWholeContents) {
  const fs::path fresh = dir_ / "fresh.txt";
  std::string error;
  ASSERT_TRUE(WriteOutput(fresh.string(), "one\n", &error)) << error;
  EXPECT_EQ(ReadAll(fresh), "one\n");

  const fs::path existing = dir_ / "existing.txt";
  Write(existing, "a much longer old text\n");
  fs::permissions(existing, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteOutput(existing.string(), "new\n", &error)) << error;
  EXPECT_EQ(ReadAll(existing), "new\n");
  EXPECT_EQ(fs::status(existing).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  // A link is followed: the file it names is replaced, the link stays a link.
  fs::create_directories(dir_ / "elsewhere");
  const fs::path named = dir_ / "elsewhere" / "named.txt";
  Write(named, "old\n");
  fs::create_symlink(named, dir_ / "link.txt");
  ASSERT_TRUE(WriteOutput((dir_ / "link.txt").string(), "through the link\n", &error)) << error;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.txt"));
  EXPECT_EQ(fs::read_symlink(dir_ / "link.txt"), named);
  EXPECT_EQ(ReadAll(named), "through the link\n");
  EXPECT_EQ(Leftovers(dir_), 0);
  EXPECT_EQ(Leftovers(dir_ / "elsewhere"), 0);
}

TEST_F(OutputFileTest, NothingIsWrittenUntilCommitAndAbandonLeavesTheTarget) {
  const fs::path target = dir_ / "target.txt";
  Write(target, "old\n");
  {
    OutputFile file(target.string());
    ASSERT_TRUE(file.ok()) << file.error();
    std::fputs("half", file.stream());
    std::fflush(file.stream());
    EXPECT_EQ(ReadAll(target), "old\n");
    EXPECT_EQ(Leftovers(dir_), 1);
  }  // not committed: the new file goes, the target stays
  EXPECT_EQ(ReadAll(target), "old\n");
  EXPECT_EQ(Leftovers(dir_), 0);
}

// Targets that cannot be written: each is refused or fails, and is left exactly as it was.
TEST_F(OutputFileTest, WhatCannotBeWrittenIsLeftAsItWas) {
  const fs::path node = MakeNode("node");
  struct stat nodeBefore {};
  ASSERT_EQ(::lstat(node.c_str(), &nodeBefore), 0);
  const auto nodeUntouched = [&] {
    struct stat now {};
    return ::lstat(node.c_str(), &now) == 0 &&
           (now.st_mode & S_IFMT) == (nodeBefore.st_mode & S_IFMT) &&
           now.st_rdev == nodeBefore.st_rdev && now.st_ino == nodeBefore.st_ino;
  };
  fs::create_symlink(node, dir_ / "link-to-node");
  fs::create_symlink(dir_ / "missing", dir_ / "dangling");
  fs::create_directories(dir_ / "folder");
  fs::create_directories(dir_ / "readonly");
  Write(dir_ / "readonly" / "kept.txt", "kept\n");
  fs::create_symlink(dir_ / "readonly" / "kept.txt", dir_ / "link-into-readonly");
  fs::permissions(dir_ / "readonly", fs::perms::owner_read | fs::perms::owner_exec);

  struct Case {
    std::string what;
    fs::path target;
    std::string error;  // what the reason must say
    std::function<bool()> untouched;
  };
  const auto keptUntouched = [&] { return ReadAll(dir_ / "readonly" / "kept.txt") == "kept\n"; };
  const Case cases[] = {
      {"a device node", node, "not a regular file", nodeUntouched},
      {"a link to a device node", dir_ / "link-to-node", "not a regular file",
       [&] { return fs::read_symlink(dir_ / "link-to-node") == node && nodeUntouched(); }},
      {"a link to nothing", dir_ / "dangling", "symbolic link to nothing",
       [&] { return fs::is_symlink(dir_ / "dangling") && !fs::exists(dir_ / "missing"); }},
      {"a folder", dir_ / "folder", "not a regular file",
       [&] { return fs::is_directory(dir_ / "folder") && fs::is_empty(dir_ / "folder"); }},
      {"a new file in a read-only folder", dir_ / "readonly" / "new.txt", "Permission denied",
       [&] { return !fs::exists(dir_ / "readonly" / "new.txt") && keptUntouched(); }},
      {"a file in a read-only folder", dir_ / "readonly" / "kept.txt", "Permission denied",
       keptUntouched},
      {"a link to a file in a read-only folder", dir_ / "link-into-readonly", "Permission denied",
       [&] { return fs::is_symlink(dir_ / "link-into-readonly") && keptUntouched(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int status = InChild([&c] {
      std::string error;
      if (WriteOutput(c.target.string(), "new contents\n", &error)) return 1;
      return error.find(c.error) != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(status, 0) << "1: written anyway, 2: another reason";
    EXPECT_TRUE(c.untouched());
    EXPECT_EQ(Leftovers(dir_), 0);
    EXPECT_EQ(Leftovers(dir_ / "readonly"), 0);
  }
}

TEST_F(OutputFileTest, AWriteThatFailsHalfWayLeavesTheTarget) {
  // The file size limit makes the disk "full" after 4 KiB.
  const fs::path target = dir_ / "big.txt";
  Write(target, "old\n");
  const int status = InChild([&target] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    if (WriteOutput(target.string(), std::string(1 << 20, 'x'), &error)) return 1;
    return error.find("File too large") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: written anyway, 2: another reason";
  EXPECT_EQ(ReadAll(target), "old\n");
  EXPECT_EQ(Leftovers(dir_), 0);
}

// What it replaces is checked again when the file is put in place: a target that became a
// FIFO while the file was written stays a FIFO, and the new file goes.
TEST_F(OutputFileTest, ATargetThatChangedMeanwhileIsNotReplaced) {
  const fs::path target = dir_ / "target.txt";
  Write(target, "old\n");
  OutputFile file(target.string());
  ASSERT_TRUE(file.ok()) << file.error();
  ASSERT_TRUE(file.Write("new\n"));
  fs::remove(target);
  ASSERT_EQ(::mkfifo(target.c_str(), 0666), 0);
  EXPECT_FALSE(file.Commit());
  EXPECT_NE(file.error().find("not a regular file (a FIFO)"), std::string::npos) << file.error();
  EXPECT_TRUE(fs::is_fifo(target));
  EXPECT_EQ(Leftovers(dir_), 0);
}

// A recording: FILE.recording, kept whatever fails; a leftover with something in it moved
// aside to the next free FILE.recording.N, an empty one replaced.
TEST_F(OutputFileTest, ARecordingMovesALeftoverAsideAndIsKeptWhenItFails) {
  const fs::path target = dir_ / "x.keys";
  Write(dir_ / "x.keys.recording", "keys of a stopped game\n");
  Write(dir_ / "x.keys.recording.1", "older\n");
  std::string moved;
  {
    OutputFile file = OutputFile::Recording(target.string(), &moved);
    ASSERT_TRUE(file.ok()) << file.error();
    EXPECT_EQ(file.newPath(), (dir_ / "x.keys.recording").string());
    EXPECT_EQ(moved, (dir_ / "x.keys.recording.2").string());
    ASSERT_TRUE(file.Write("Space\n") && file.Flush());
    EXPECT_EQ(ReadAll(dir_ / "x.keys.recording"), "Space\n");  // on disk as it goes
  }  // not committed (the game went wrong): the recording stays
  EXPECT_EQ(ReadAll(dir_ / "x.keys.recording"), "Space\n");
  EXPECT_EQ(ReadAll(dir_ / "x.keys.recording.2"), "keys of a stopped game\n");
  EXPECT_EQ(ReadAll(dir_ / "x.keys.recording.1"), "older\n");
  EXPECT_FALSE(fs::exists(target));

  Write(dir_ / "x.keys.recording", "");
  moved.clear();
  OutputFile file = OutputFile::Recording(target.string(), &moved);
  ASSERT_TRUE(file.ok()) << file.error();
  EXPECT_EQ(moved, "");
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording.3"));
  ASSERT_TRUE(file.Write("6 6\n"));
  ASSERT_TRUE(file.Commit()) << file.error();
  EXPECT_EQ(ReadAll(target), "6 6\n");
  EXPECT_FALSE(fs::exists(dir_ / "x.keys.recording"));
}

TEST_F(OutputFileTest, ARecordingThatCannotBeWrittenIsKept) {
  const fs::path target = dir_ / "x.keys";
  Write(target, "old\n");
  const int status = InChild([&target] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    OutputFile file = OutputFile::Recording(target.string(), nullptr);
    if (!file.ok()) return 3;
    bool written = true;
    for (int i = 0; i < 3000 && written; ++i) written = file.Write("6 4 ") && file.Flush();
    if (written || file.Commit()) return 1;
    return file.error().find("File too large") != std::string::npos ? 0 : 2;
  });
  EXPECT_EQ(status, 0) << "1: written anyway, 2: another reason, 3: not made";
  EXPECT_EQ(ReadAll(target), "old\n");
  EXPECT_EQ(fs::file_size(dir_ / "x.keys.recording"), 4096u);
}

// CheckTarget names what a target is when it is refused; a socket is no file either.
TEST_F(OutputFileTest, CheckTargetNamesTheKind) {
  fs::create_directories(dir_ / "folder");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0666), 0);
  EXPECT_EQ(CheckTarget((dir_ / "folder").string()), "not a regular file (a folder)");
  EXPECT_EQ(CheckTarget((dir_ / "fifo").string()), "not a regular file (a FIFO)");
  EXPECT_EQ(CheckTarget("/dev/null"), "not a regular file (a device)");
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, (dir_ / "socket").c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
  EXPECT_EQ(CheckTarget((dir_ / "socket").string()), "not a regular file (a socket)");
  EXPECT_EQ(CheckTarget((dir_ / "none" / "x").string()),
            "the folder '" + (dir_ / "none").string() + "' does not exist");
  EXPECT_EQ(CheckTarget((dir_ / "new.txt").string()), "");
}

}  // namespace
}  // namespace laia::present
