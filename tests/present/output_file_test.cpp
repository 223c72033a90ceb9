// Output files: a new file beside the target, renamed over it only when complete. Whatever
// fails, the target is left as it was (never truncated, half-written or removed) and no new
// file is left behind.
#include "present/output_file.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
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

}  // namespace
}  // namespace laia::present
