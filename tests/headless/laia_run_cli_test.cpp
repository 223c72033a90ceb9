// laia-run from the outside: refused options and scripts, the stop word and its exit status,
// the files it writes.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Each test runs the laia-run binary through the shell in a scratch folder of its own, then checks
// the exit status, the two output streams and the files left on disk. Call hands over to CallAs,
// which feeds stdin from a file, sends stdout and stderr to files beside it and packs the results
// into an Outcome. Those three files are rewritten by every call, so an earlier run is known only
// through its Outcome. The expected statuses are 2 for a refusal before the run, 3 for a timeout
// and 4 for an output that could not be written.
struct Outcome {
  int status = -1;
  std::string out, err;
};

// A file that is missing or cannot be opened reads as an empty string, just like an empty one, so
// existence has to be checked separately where it matters.
std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A final newline adds no empty last line: "waiting\n" gives one line and "" gives none, while an
// empty line in the middle is kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LaiaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time out of each other's
    // folders.
    dir_ = fs::temp_directory_path() /
           ("laia_run_cli_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path PathOf(const std::string& name) const { return dir_ / name; }

  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following Call starts. A subfolder in `name` must already exist.
  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }

  // Runs laia-run with `arguments` (already quoted where needed) and `input` on stdin.
  Outcome Call(const std::string& arguments, const std::string& input = "") const {
    return CallAs("", arguments, input);
  }

  // The same, the command after `prefix` (such as one giving up privileges).
  Outcome CallAs(const std::string& prefix, const std::string& arguments,
                 const std::string& input) const {
    // Written even when empty, so the program meets end of input instead of waiting on the stdin
    // of whoever started the tests.
    WriteFile("stdin.txt", input);
    // The paths added here are single-quoted, but `arguments` goes to the shell as it is, which is
    // how a case can pass '' as an empty value. A non-empty `prefix` must end with a space.
    const std::string command =
        prefix + "'" + LAIA_RUN_PATH + "' " + arguments + " <'" + PathOf("stdin.txt").string() +
        "' >'" + PathOf("stdout.txt").string() + "' 2>'" + PathOf("stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
    // std::system returns a wait status, not an exit code. Anything other than a normal exit
    // becomes -1, which no test expects.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    outcome.out = ReadAll(PathOf("stdout.txt"));
    outcome.err = ReadAll(PathOf("stderr.txt"));
    return outcome;
  }

  fs::path dir_;
};

TEST_F(LaiaRun, HelpNamesEveryOption) {
  const Outcome outcome = Call("--help");
  EXPECT_EQ(outcome.status, 0);
  for (const char* option : {"--dir", "--keys", "--clock", "--screenshot", "--text", "--state",
                             "--transcript", "--max-seconds", "--checkpoints"}) {
    EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
  }
}

struct Refused {
  std::string arguments;  // "DIR" stands for the test's folder
  std::string named;      // stderr must contain it
  // Fed to stdin, where the cases with "--keys -" read their script.
  std::string input = "";
};

// Everything refused before the run, with exit status 2 and a message saying what and why.
TEST_F(LaiaRun, BadOptionsAreRefusedByName) {
  WriteFile("keys.txt", "6");
  // 4194305 bytes, one more than the limit of 4194304. Blanks alone hold no bad token, so length
  // is the only ground for refusal.
  WriteFile("long.txt", std::string((4 << 20) + 1, ' '));
  // Gives keys.txt a second name, so that two outputs can clash without their paths being spelled
  // alike.
  fs::create_symlink(PathOf("keys.txt"), PathOf("link-to-keys.txt"));
  const Refused cases[] = {
      {"--bogus", "'--bogus'"},
      {"stray", "'stray'"},
      {"--clock", "'--clock'"},  // no value
      {"--clock 24:00:00", "'24:00:00'"},
      {"--clock 12:00", "'12:00'"},
      {"--max-seconds 0", "'0'"},
      {"--max-seconds -5", "'-5'"},
      {"--max-seconds ten", "'ten'"},
      {"--max-seconds 31536001",
       "--max-seconds '31536001' is more than a run may last, a year (31536000 seconds)"},
      {"--dir /no/such/folder", "/no/such/folder"},
      {"--keys /no/such/keys.txt", "/no/such/keys.txt"},
      {"--keys DIR", "key script 'DIR' is a folder, not a file"},
      {"--keys /dev/zero", "key script '/dev/zero' is not a regular file"},
      {"--keys DIR/long.txt",
       "key script 'DIR/long.txt' is longer than 4 MiB (4194304 bytes), far more than any real "
       "script"},
      {"--keys -",
       "key script standard input is longer than 4 MiB (4194304 bytes), far more than any real "
       "script",
       std::string((4 << 20) + 1, '6')},
      {"--keys -",
       "laia-run: key token 'wait=100000000000' (line 2, column 3) waits longer than a run may "
       "last, a year (31536000 seconds)",
       "6\n6 wait=100000000000"},
      {"--keys -", "laia-run: bad key token '\\x1B[2J' (line 1, column 3)\n", "6 \x1B[2J"},
      {"--text ''", "--text"},
      {"--text DIR/a --state DIR/a", "--text and --state both write 'DIR/a'"},
      {"--screenshot DIR/a --transcript DIR/./b/../a",
       "--screenshot and --transcript both write 'DIR/./b/../a'"},
      {"--state DIR/keys.txt --text DIR/link-to-keys.txt",
       "--text and --state both write 'DIR/keys.txt'"},
      {"--checkpoints DIR/keys.txt", "--checkpoints 'DIR/keys.txt' is not a folder"},
  };
  const auto inFolder = [this](std::string text) {
    // Each search starts again from the beginning, so the folder's own path must not contain "DIR"
    // or the loop would never end.
    for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) {
      text.replace(at, 3, dir_.string());
    }
    return text;
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.arguments);
    // The same replacement is applied to the arguments and to the expected message, since messages
    // quote paths as they were given.
    const Outcome outcome = Call(inFolder(c.arguments), c.input);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(inFolder(c.named)), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");  // nothing ran
  }
  // Some refused cases name keys.txt or DIR/a as an output; the first must keep its contents and
  // the second must not appear.
  EXPECT_EQ(ReadAll(PathOf("keys.txt")), "6");
  EXPECT_FALSE(fs::exists(PathOf("a")));
}

TEST_F(LaiaRun, BadTokenIsRefusedByNameBeforeRunning) {
  WriteFile("keys.txt", "6 6 # walk\nEnter Blorp 4\n");
  const Outcome fromFile = Call("--keys '" + PathOf("keys.txt").string() + "' --transcript '" +
                                PathOf("t.txt").string() + "'");
  EXPECT_EQ(fromFile.status, 2);
  EXPECT_NE(fromFile.err.find("'Blorp' (line 2, column 7)"), std::string::npos) << fromFile.err;
  EXPECT_EQ(fromFile.out, "");
  EXPECT_FALSE(fs::exists(PathOf("t.txt")));

  const Outcome fromStdin = Call("--keys -", "wait=1 wait=x");
  EXPECT_EQ(fromStdin.status, 2);
  EXPECT_NE(fromStdin.err.find("'wait=x'"), std::string::npos) << fromStdin.err;
}

// The order matters: line i of the state file is matched against name i, so a field added or moved
// there must be changed here too.
const std::vector<std::string> kStateNames = {"playerRow",       "playerCol",   "mirrorFound",
                                              "lampReceived",    "rodReceived", "fishReceived",
                                              "diamondReceived", "lastMove",    "encounterRoll"};

TEST_F(LaiaRun, StopWordExitStatusAndOutputs) {
  const std::string outputs = " --screenshot '" + PathOf("shot.png").string() + "' --text '" +
                              PathOf("text.txt").string() + "' --state '" +
                              PathOf("state.txt").string() + "' --transcript '" +
                              PathOf("transcript.txt").string() + "'";
  const Outcome outcome =
      Call("--dir '" + dir_.string() + "' --keys - --max-seconds 120" + outputs, "wait=1\n");
  const std::vector<std::string> out = Lines(outcome.out);
  ASSERT_EQ(out.size(), 1u) << outcome.out;
  // Any of the three stop words is accepted, but the exit status must agree with it: 0 for
  // waiting, 3 for timeout, 0 or 1 for ended.
  const std::string word = out[0];
  if (word == "waiting") {
    EXPECT_EQ(outcome.status, 0);
  } else if (word == "timeout") {
    EXPECT_EQ(outcome.status, 3);
  } else {
    EXPECT_EQ(word, "ended");
    EXPECT_TRUE(outcome.status == 0 || outcome.status == 1) << outcome.status;
  }

  const std::vector<std::string> state = Lines(ReadAll(PathOf("state.txt")));
  ASSERT_EQ(state.size(), kStateNames.size());
  for (std::size_t i = 0; i < state.size(); ++i) {
    const std::string prefix = kStateNames[i] + "=";
    // rfind with position 0 can match only at the start, so this tests for a prefix without
    // searching the rest of the line.
    ASSERT_EQ(state[i].rfind(prefix, 0), 0u) << state[i];
    const std::string value = state[i].substr(prefix.size());
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(value.find_first_not_of("-0123456789."), std::string::npos) << state[i];
  }
  const std::vector<std::string> text = Lines(ReadAll(PathOf("text.txt")));
  EXPECT_TRUE(text.size() == 25u || text.size() == 30u) << text.size();
  EXPECT_FALSE(ReadAll(PathOf("transcript.txt")).empty());
  const std::string png = ReadAll(PathOf("shot.png"));
  // The PNG signature is 8 bytes long and has the letters PNG from its second byte on. The length
  // is asserted first because substr throws when it starts past the end.
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // The same keys and clock give the same run.
  const std::string first = ReadAll(PathOf("transcript.txt")) + ReadAll(PathOf("shot.png"));
  // This run writes to the same paths, so the first run's transcript and screenshot had to be read
  // into `first` before it.
  const Outcome again =
      Call("--dir '" + dir_.string() + "' --keys - --max-seconds 120" + outputs, "wait=1\n");
  EXPECT_EQ(again.out, outcome.out);
  EXPECT_EQ(again.status, outcome.status);
  EXPECT_EQ(ReadAll(PathOf("transcript.txt")) + ReadAll(PathOf("shot.png")), first);
}

// The "=" is part of the match, so a name that merely begins another one does not match it. An
// absent name gives "missing", which fails the text comparisons and makes std::stoi throw.
std::string StateValue(const std::vector<std::string>& state, const std::string& name) {
  for (const std::string& line : state) {
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  }
  return "missing";
}

TEST_F(LaiaRun, StateFollowsTheMoves) {
  // Enough Shifts for every pause of the opening; the rest reach the world screen's polls,
  // where Shift alone is no key. The player starts at row 20, column 20.
  std::string opening;
  // The trailing space lets the moves be appended as separate tokens.
  for (int i = 0; i < 30; ++i) opening += "Shift ";
  struct Case {
    std::string moves;
    std::string row, col, lastMove;
  };
  // 8 and 2 change the row by -1 and +1, 4 and 6 the column, and lastMove is 1, 2, 3 or 4 for 8,
  // 2, 4 or 6. For "6 6 8" the column goes 20, 21, 22, the row drops to 19, and lastMove is 1 from
  // the final 8.
  const Case cases[] = {
      {"", "20", "20", "0"},  {"6", "20", "21", "4"}, {"4", "20", "19", "3"},
      {"8", "19", "20", "1"}, {"2", "21", "20", "2"}, {"6 6 8", "19", "22", "1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.moves);
    const Outcome outcome = Call(
        "--dir '" + dir_.string() + "' --keys - --state '" + PathOf("state.txt").string() + "'",
        opening + c.moves);
    EXPECT_EQ(outcome.out, "waiting\n");
    const std::vector<std::string> state = Lines(ReadAll(PathOf("state.txt")));
    EXPECT_EQ(StateValue(state, "playerRow"), c.row);
    EXPECT_EQ(StateValue(state, "playerCol"), c.col);
    EXPECT_EQ(StateValue(state, "lastMove"), c.lastMove);
    EXPECT_EQ(StateValue(state, "mirrorFound"), "0");
    const int roll = std::stoi(StateValue(state, "encounterRoll"));
    // The roll is still 0 before the first move; after one or more it must lie between 1 and 40,
    // both included.
    if (c.moves.empty()) {
      EXPECT_EQ(roll, 0);
    } else {
      EXPECT_GE(roll, 1);
      EXPECT_LE(roll, 40);
    }
  }
}

TEST_F(LaiaRun, TimeoutIsExitThree) {
  // An idle far beyond the limit: whatever the game waits for, time runs out first.
  const Outcome outcome = Call("--dir '" + dir_.string() + "' --keys - --max-seconds 2", "wait=50");
  EXPECT_EQ(outcome.out, "timeout\n");
  EXPECT_EQ(outcome.status, 3);
}

// An output that cannot be written is refused before the game starts: no stop word, exit 2.
TEST_F(LaiaRun, AnOutputInNoFolderIsRefusedBeforeTheRun) {
  const Outcome outcome =
      Call("--dir '" + dir_.string() + "' --max-seconds 5 --text /no/such/folder/text.txt");
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.status, 2);
  EXPECT_NE(outcome.err.find("cannot write '/no/such/folder/text.txt': the folder "
                             "'/no/such/folder' does not exist"),
            std::string::npos)
      << outcome.err;
}

// An output whose name is as long as a name may be is written: the hidden new file beside it
// takes a shortened copy of the name (cut at a whole UTF-8 character), and nothing is left.
TEST_F(LaiaRun, AnOutputWithTheLongestNamesIsWritten) {
  struct Row {
    const char* what;
    std::string name;
  };
  std::string accents;
  for (int i = 0; i < 127; ++i) accents += "\xC3\xB1";  // n with a tilde, 254 bytes
  for (const Row& row :
       {Row{"244 bytes", std::string(244, 'a')}, Row{"254 bytes", std::string(250, 'b') + ".txt"},
        Row{"255 bytes", std::string(255, 'c')}, Row{"254 bytes of two-byte letters", accents}}) {
    SCOPED_TRACE(row.what);
    const fs::path folder = PathOf("long");
    fs::remove_all(folder);
    fs::create_directories(folder);
    const fs::path text = folder / row.name;
    const Outcome outcome =
        Call("--dir '" + dir_.string() + "' --keys - --text '" + text.string() + "'", "");
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    const std::vector<std::string> lines = Lines(ReadAll(text));
    EXPECT_TRUE(lines.size() == 25u || lines.size() == 30u) << lines.size();
    int entries = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
      EXPECT_EQ(entry.path().filename(), row.name);
      ++entries;
    }
    EXPECT_EQ(entries, 1);
  }
}

// An output that cannot be written is refused before the run and leaves its path exactly as
// it was, whichever output it is: a device node stays, a link stays a link, a file in a
// folder laia-run may not write to keeps its contents, and nothing is left behind.
TEST_F(LaiaRun, AnOutputThatCannotBeWrittenLeavesItsPathAsItWas) {
  const fs::path node = PathOf("node");
  if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
    ASSERT_EQ(::mkfifo(node.c_str(), 0666), 0);  // no device nodes for this user
  }
  struct stat nodeBefore {};
  ASSERT_EQ(::lstat(node.c_str(), &nodeBefore), 0);
  fs::create_symlink(node, PathOf("link-to-node"));
  fs::create_directories(PathOf("locked"));
  WriteFile("locked/kept", "kept\n");
  fs::create_symlink(PathOf("locked/kept"), PathOf("link-into-locked"));
  fs::permissions(PathOf("locked"), fs::perms::owner_read | fs::perms::owner_exec);
  // Root may write anywhere; without its privileges the folder is read-only for it too.
  const std::string asUser =
      ::geteuid() == 0 ? "setpriv --bounding-set -dac_override,-dac_read_search,-fowner " : "";

  const struct {
    fs::path target;
    std::string reason;
  } targets[] = {
      {node, "not a regular file"},
      {PathOf("link-to-node"), "not a regular file"},
      {PathOf("locked/kept"),
       "cannot create a new file in '" + PathOf("locked").string() + "': Permission denied"},
      {PathOf("link-into-locked"),
       "cannot create a new file in '" + PathOf("locked").string() + "': Permission denied"},
  };
  for (const char* option : {"--screenshot", "--text", "--state", "--transcript"}) {
    for (const auto& t : targets) {
      SCOPED_TRACE(std::string(option) + " " + t.target.string());
      const Outcome outcome = CallAs(
          asUser,
          "--dir '" + dir_.string() + "' --keys - " + option + " '" + t.target.string() + "'",
          "wait=1");
      EXPECT_EQ(outcome.status, 2);
      EXPECT_NE(outcome.err.find("cannot write '" + t.target.string() + "': " + t.reason),
                std::string::npos)
          << outcome.err;
      struct stat nodeNow {};
      ASSERT_EQ(::lstat(node.c_str(), &nodeNow), 0);
      EXPECT_EQ(nodeNow.st_mode, nodeBefore.st_mode);
      EXPECT_EQ(nodeNow.st_rdev, nodeBefore.st_rdev);
      EXPECT_EQ(nodeNow.st_ino, nodeBefore.st_ino);
      EXPECT_TRUE(fs::is_symlink(PathOf("link-to-node")));
      EXPECT_TRUE(fs::is_symlink(PathOf("link-into-locked")));
      EXPECT_EQ(ReadAll(PathOf("locked/kept")), "kept\n");
      EXPECT_EQ(std::distance(fs::directory_iterator(PathOf("locked")), fs::directory_iterator()),
                1);
    }
  }
  fs::permissions(PathOf("locked"), fs::perms::owner_all);
}

// --checkpoints: for every K, the files laia-run would write with the script's first K tokens
// and its stop word, from one run.
TEST_F(LaiaRun, CheckpointsAreTheShorterRunsOutputs) {
  const std::vector<std::string> tokens = {"Shift", "wait=2", "Shift", "Space",  "Shift",
                                           "6",     "Shift",  "6",     "wait=0", "8"};
  std::string keys;
  // One token per line, so the first K tokens are the first K lines.
  for (const std::string& token : tokens) keys += token + "\n";
  const fs::path folder = PathOf("checkpoints");
  const Outcome all = Call("--dir '" + dir_.string() + "' --keys - --checkpoints '" +
                               folder.string() + "' --text '" + PathOf("final.txt").string() + "'",
                           keys);
  ASSERT_EQ(all.status, 0) << all.err;
  const std::vector<std::string> list = Lines(ReadAll(folder / "checkpoints.txt"));
  ASSERT_FALSE(list.empty());
  // Lines are numbered from 0, for the empty script, so with 11 lines the last one must be "10 "
  // followed by the full run's stop word. The count is taken from the list, not from the number of
  // tokens.
  EXPECT_EQ(list.back(), std::to_string(list.size() - 1) + " " + Lines(all.out).at(0));
  EXPECT_EQ(ReadAll(PathOf("final.txt")),
            ReadAll(folder / (std::to_string(list.size() - 1) + "-text.txt")));
  // Replays each prefix as a run of its own: k = 0 has an empty script, k = 3 has Shift, wait=2,
  // Shift. The k.* files are overwritten on each pass, so they are compared before the next one.
  for (std::size_t k = 0; k < list.size(); ++k) {
    SCOPED_TRACE(k);
    std::string shorter;
    for (std::size_t i = 0; i < k; ++i) shorter += tokens[i] + "\n";
    const Outcome alone =
        Call("--dir '" + dir_.string() + "' --keys - --screenshot '" + PathOf("k.png").string() +
                 "' --text '" + PathOf("k.txt").string() + "' --state '" +
                 PathOf("k-state.txt").string() + "'",
             shorter);
    EXPECT_EQ(list[k], std::to_string(k) + " " + Lines(alone.out).at(0));
    // For k = 3 this gives the folder's "3", completed below to 3-screen.png, 3-text.txt and
    // 3-state.txt.
    const std::string stem = (folder / std::to_string(k)).string();
    EXPECT_EQ(ReadAll(stem + "-screen.png"), ReadAll(PathOf("k.png")));
    EXPECT_EQ(ReadAll(stem + "-text.txt"), ReadAll(PathOf("k.txt")));
    EXPECT_EQ(ReadAll(stem + "-state.txt"), ReadAll(PathOf("k-state.txt")));
  }
}

// --checkpoints writes checkpoints.txt and K-screen.png, K-text.txt, K-state.txt in its
// folder: another output or the key script on one of those names is refused before the run,
// and nothing is written.
TEST_F(LaiaRun, AnOutputOnACheckpointsFileIsRefused) {
  fs::create_directories(PathOf("cp"));
  WriteFile("cp/5-screen.png", "kept\n");
  WriteFile("cp/2-text.txt", "6 6 6\n");
  fs::create_symlink(PathOf("cp/3-state.txt"), PathOf("link-to-state"));
  const struct {
    std::string what, arguments, named;
  } cases[] = {
      {"the list as --text", "--text D/cp/checkpoints.txt", "--text 'D/cp/checkpoints.txt'"},
      {"a screen as --screenshot", "--screenshot D/cp/../cp/5-screen.png",
       "--screenshot 'D/cp/../cp/5-screen.png'"},
      {"a state through a link", "--state D/link-to-state", "--state 'D/link-to-state'"},
      {"a transcript", "--transcript D/cp/277-text.txt", "--transcript 'D/cp/277-text.txt'"},
      {"the key script", "--keys D/cp/2-text.txt", "--keys 'D/cp/2-text.txt'"},
  };
  const auto inFolder = [this](std::string text) {
    for (std::size_t at; (at = text.find("D/")) != std::string::npos;) {
      text.replace(at, 1, dir_.string());
    }
    return text;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome outcome = Call("--dir '" + dir_.string() + "' --checkpoints '" +
                                     PathOf("cp").string() + "' " + inFolder(c.arguments),
                                 "6");
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(inFolder(c.named) + " is one of the files --checkpoints '" +
                               PathOf("cp").string() + "' writes"),
              std::string::npos)
        << outcome.err;
    EXPECT_EQ(ReadAll(PathOf("cp/5-screen.png")), "kept\n");
    EXPECT_EQ(ReadAll(PathOf("cp/2-text.txt")), "6 6 6\n");
    EXPECT_FALSE(fs::exists(PathOf("cp/checkpoints.txt")));
    EXPECT_FALSE(fs::exists(PathOf("cp/0-text.txt")));
  }
}

// A script with more tokens than the bound is refused with --checkpoints (and the bound
// named), before any file is made; without --checkpoints it runs.
TEST_F(LaiaRun, CheckpointsOfTooLongAScriptAreRefused) {
  std::string keys;
  for (int i = 0; i < 10001; ++i) keys += "wait=0 ";
  const Outcome refused = Call(
      "--dir '" + dir_.string() + "' --keys - --checkpoints '" + PathOf("cp").string() + "'", keys);
  EXPECT_EQ(refused.status, 2);
  EXPECT_NE(refused.err.find("--checkpoints takes a key script of at most 10000 tokens"),
            std::string::npos)
      << refused.err;
  EXPECT_NE(refused.err.find("this one has 10001"), std::string::npos) << refused.err;
  EXPECT_FALSE(fs::exists(PathOf("cp")));
  EXPECT_EQ(Call("--dir '" + dir_.string() + "' --keys -", keys).status, 0);
}

// Checkpoints onto a full disk: the first that cannot be written stops the run with one
// message, exit 4, no list, no hidden new file left.
TEST_F(LaiaRun, CheckpointsStopAtTheFirstThatCannotBeWritten) {
  const fs::path disk = PathOf("disk");
  fs::create_directories(disk);
  if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=128k") != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs (root only): " << std::strerror(errno);
  }
  struct Unmount {
    fs::path disk;
    ~Unmount() { ::umount2(disk.c_str(), MNT_DETACH); }
  } unmount{disk};
  const Outcome outcome =
      Call("--dir '" LAIA_PICTURES "' --keys '" LAIA_FULL_GAME "' --checkpoints '" +
           (disk / "cp").string() + "'");
  EXPECT_EQ(outcome.status, 4);
  EXPECT_EQ(outcome.out, "");
  const std::vector<std::string> said = Lines(outcome.err);
  ASSERT_EQ(said.size(), 1u) << outcome.err;
  EXPECT_NE(said[0].find("cannot write '" + (disk / "cp").string() + "/"), std::string::npos);
  EXPECT_NE(said[0].find("No space left on device"), std::string::npos) << said[0];
  EXPECT_FALSE(fs::exists(disk / "cp" / "checkpoints.txt"));
  for (const auto& entry : fs::directory_iterator(disk / "cp")) {
    EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
  }
}

// Stopped by SIGTERM or SIGINT in the middle of a long run, laia-run removes the hidden new
// files of its outputs (the transcript's is open from the start) and dies by the signal.
TEST_F(LaiaRun, AnInterruptedRunLeavesNoNewFile) {
  WriteFile("long.keys",
            "Space Space Space Space Space Space Space Space Space Space wait=30000000\n");
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    const fs::path out = PathOf("out");
    fs::remove_all(out);
    fs::create_directories(out);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execl(LAIA_RUN_PATH, LAIA_RUN_PATH, "--dir", LAIA_PICTURES, "--keys",
              PathOf("long.keys").c_str(), "--max-seconds", "31536000", "--transcript",
              (out / "t.txt").c_str(), "--text", (out / "text.txt").c_str(), nullptr);
      ::_exit(127);
    }
    const auto hidden = [&out] {
      int count = 0;
      for (const auto& entry : fs::directory_iterator(out)) {
        if (entry.path().filename().string().find(".new-") != std::string::npos) ++count;
      }
      return count;
    };
    for (int i = 0; i < 200 && hidden() == 0; ++i) ::usleep(10000);
    ASSERT_EQ(hidden(), 1) << "the transcript's new file is open while the game runs";
    ::usleep(200000);  // well into the game
    ::kill(child, signal);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    EXPECT_EQ(hidden(), 0);
    EXPECT_FALSE(fs::exists(out / "t.txt"));
    EXPECT_FALSE(fs::exists(out / "text.txt"));
  }
}

// Without --dir laia-run takes the current folder when it holds pictures, else those beside
// the program (its own folder or a pictures folder next to it, as the build and the Windows
// zip have them); a folder with none of them is said on standard error, and the game runs.
TEST_F(LaiaRun, SaysWhenItsFolderHoldsNoPictures) {
  const std::string inDir = "cd '" + dir_.string() + "' && ";
  Outcome outcome = CallAs(inDir, "--dir '" + dir_.string() + "'", "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_NE(outcome.err.find("none of the game's pictures (title.gif, intro1.gif, ...) is in '" +
                             dir_.string() + "', where --dir says they are"),
            std::string::npos)
      << outcome.err;
  outcome = CallAs(inDir, "", "");  // the build's pictures beside it
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  outcome = CallAs(inDir, "--dir '" LAIA_PICTURES "'", "");
  EXPECT_EQ(outcome.err, "");
  // Started in a folder removed since: the pictures beside the program.
  outcome = CallAs(inDir + "mkdir gone && cd gone && rmdir ../gone && ", "", "");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // The program alone, with no pictures anywhere it looks.
  fs::create_directories(PathOf("alone"));
  fs::copy_file(LAIA_RUN_PATH, PathOf("alone/laia-run"));
  const std::string alone = "cd '" + dir_.string() + "' && '" + PathOf("alone/laia-run").string() +
                            "' >'" + PathOf("stdout.txt").string() + "' 2>'" +
                            PathOf("stderr.txt").string() + "' </dev/null";
  const int raw = std::system(alone.c_str());
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << raw;
  const std::string said = ReadAll(PathOf("stderr.txt"));
  EXPECT_NE(said.find("is in the current folder, nor in '" + PathOf("alone").string() + "', '" +
                      PathOf("alone/pictures").string() + "'"),
            std::string::npos)
      << said;
}

}  // namespace
