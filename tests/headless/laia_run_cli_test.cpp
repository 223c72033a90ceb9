// laia-run from the outside: refused options and scripts, the stop word and its exit status,
// the files it writes.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Outcome {
  int status = -1;
  std::string out, err;
};

std::string ReadAll(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class LaiaRun : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("laia_run_cli_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path PathOf(const std::string& name) const { return dir_ / name; }

  void WriteFile(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }

  // Runs laia-run with `arguments` (already quoted where needed) and `input` on stdin.
  Outcome Call(const std::string& arguments, const std::string& input = "") const {
    WriteFile("stdin.txt", input);
    const std::string command =
        std::string("'") + LAIA_RUN_PATH + "' " + arguments + " <'" + PathOf("stdin.txt").string() +
        "' >'" + PathOf("stdout.txt").string() + "' 2>'" + PathOf("stderr.txt").string() + "'";
    const int raw = std::system(command.c_str());
    Outcome outcome;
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
                             "--transcript", "--max-seconds"}) {
    EXPECT_NE(outcome.out.find(option), std::string::npos) << option;
  }
}

struct Refused {
  std::string arguments;
  std::string named;  // stderr must contain it
};

TEST_F(LaiaRun, BadOptionsAreRefusedByName) {
  const Refused cases[] = {
      {"--bogus", "'--bogus'"},
      {"stray", "'stray'"},
      {"--clock", "'--clock'"},  // no value
      {"--clock 24:00:00", "'24:00:00'"},
      {"--clock 12:00", "'12:00'"},
      {"--max-seconds 0", "'0'"},
      {"--max-seconds -5", "'-5'"},
      {"--max-seconds ten", "'ten'"},
      {"--dir /no/such/folder", "/no/such/folder"},
      {"--keys /no/such/keys.txt", "/no/such/keys.txt"},
      {"--text ''", "--text"},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.arguments);
    const Outcome outcome = Call(c.arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_NE(outcome.err.find(c.named), std::string::npos) << outcome.err;
    EXPECT_EQ(outcome.out, "");  // nothing ran
  }
}

TEST_F(LaiaRun, BadTokenIsRefusedByNameBeforeRunning) {
  WriteFile("keys.txt", "6 6 # walk\nEnter Blorp 4\n");
  const Outcome fromFile = Call("--keys '" + PathOf("keys.txt").string() + "' --transcript '" +
                                PathOf("t.txt").string() + "'");
  EXPECT_EQ(fromFile.status, 2);
  EXPECT_NE(fromFile.err.find("'Blorp'"), std::string::npos) << fromFile.err;
  EXPECT_NE(fromFile.err.find("line 2"), std::string::npos) << fromFile.err;
  EXPECT_EQ(fromFile.out, "");
  EXPECT_FALSE(fs::exists(PathOf("t.txt")));

  const Outcome fromStdin = Call("--keys -", "wait=1 wait=x");
  EXPECT_EQ(fromStdin.status, 2);
  EXPECT_NE(fromStdin.err.find("'wait=x'"), std::string::npos) << fromStdin.err;
}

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
    ASSERT_EQ(state[i].rfind(prefix, 0), 0u) << state[i];
    const std::string value = state[i].substr(prefix.size());
    EXPECT_FALSE(value.empty());
    EXPECT_EQ(value.find_first_not_of("-0123456789."), std::string::npos) << state[i];
  }
  const std::vector<std::string> text = Lines(ReadAll(PathOf("text.txt")));
  EXPECT_TRUE(text.size() == 25u || text.size() == 30u) << text.size();
  EXPECT_FALSE(ReadAll(PathOf("transcript.txt")).empty());
  const std::string png = ReadAll(PathOf("shot.png"));
  ASSERT_GE(png.size(), 8u);
  EXPECT_EQ(png.substr(1, 3), "PNG");

  // The same keys and clock give the same run.
  const std::string first = ReadAll(PathOf("transcript.txt")) + ReadAll(PathOf("shot.png"));
  const Outcome again =
      Call("--dir '" + dir_.string() + "' --keys - --max-seconds 120" + outputs, "wait=1\n");
  EXPECT_EQ(again.out, outcome.out);
  EXPECT_EQ(again.status, outcome.status);
  EXPECT_EQ(ReadAll(PathOf("transcript.txt")) + ReadAll(PathOf("shot.png")), first);
}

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
  for (int i = 0; i < 30; ++i) opening += "Shift ";
  struct Case {
    std::string moves;
    std::string row, col, lastMove;
  };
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

TEST_F(LaiaRun, UnwritableOutputIsExitFour) {
  const Outcome outcome =
      Call("--dir '" + dir_.string() + "' --max-seconds 5 --text /no/such/folder/text.txt");
  EXPECT_EQ(Lines(outcome.out).size(), 1u);  // it ran and said how it stopped
  EXPECT_EQ(outcome.status, 4);
  EXPECT_NE(outcome.err.find("/no/such/folder/text.txt"), std::string::npos) << outcome.err;
}

}  // namespace
