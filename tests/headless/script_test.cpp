// Key scripts and the start clock: what each token presses, and what is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/headless/headless.h"

namespace laia::headless {
namespace {

// A character of 0 marks a key that types none, such as an arrow. The modifiers have 0 for the
// scan code as well.
struct KeyCase {
  std::string token;
  int character;
  int scanCode;
};

// Characters by their own byte, scan codes of the PC keyboard's keys.
const KeyCase kKeyCases[] = {
    {"a", 'a', 0x1E},          {"A", 'A', 0x1E},    {"z", 'z', 0x2C},       {"q", 'q', 0x10},
    {"p", 'p', 0x19},          {"m", 'm', 0x32},    {"1", '1', 0x02},       {"0", '0', 0x0B},
    {"2", '2', 0x03},          {"4", '4', 0x05},    {"6", '6', 0x07},       {"8", '8', 0x09},
    {"!", '!', 0x02},          {"-", '-', 0x0C},    {"=", '=', 0x0D},       {"/", '/', 0x35},
    {"?", '?', 0x35},          {"\\", '\\', 0x2B},  {"~", '~', 0x29},       {"Enter", 0x0D, 0x1C},
    {"Backspace", 0x08, 0x0E}, {"Tab", 0x09, 0x0F}, {"Escape", 0x1B, 0x01}, {"Space", 0x20, 0x39},
    {"Shift", 0, 0},           {"Ctrl", 0, 0},      {"Alt", 0, 0},          {"Up", 0, 0x48},
    {"Down", 0, 0x50},         {"Left", 0, 0x4B},   {"Right", 0, 0x4D},     {"F1", 0, 0x3B},
    {"F5", 0, 0x3F},           {"F10", 0, 0x44},
};

// Characters that share a key share its scan code: "a" and "A" both give 0x1E, "1" and "!" both
// 0x02. The script names the character wanted, with no Shift token before it.
TEST(KeyScript, EachTokenPressesItsKey) {
  for (const KeyCase& c : kKeyCases) {
    SCOPED_TRACE(c.token);
    const std::vector<ScriptToken> tokens = ParseScript(c.token);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_FALSE(tokens[0].isWait);
    EXPECT_EQ(tokens[0].key.character, c.character);
    EXPECT_EQ(tokens[0].key.scanCode, c.scanCode);
  }
}

// Runs from just after the blank to the last printable ASCII character. The blank itself separates
// tokens, so a script has to write it as Space.
TEST(KeyScript, EveryPrintableCharacterIsItsOwnKey) {
  for (int c = 0x21; c <= 0x7E; ++c) {
    if (c == '#') continue;  // starts a comment
    SCOPED_TRACE(c);
    const std::vector<ScriptToken> tokens = ParseScript(std::string(1, static_cast<char>(c)));
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].key.character, c);
  }
}

struct WaitCase {
  std::string token;
  double seconds;
};

// The longest wait sits exactly on the limit and is accepted; half a second more is among the
// refused tokens further down.
TEST(KeyScript, WaitTokensGiveTheirSeconds) {
  const WaitCase cases[] = {{"wait=0", 0},
                            {"wait=5", 5},
                            {"wait=0.5", 0.5},
                            {"wait=12.25", 12.25},
                            {"wait=31536000", 31536000}};  // a year, the longest
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(c.token);
    const std::vector<ScriptToken> tokens = ParseScript(c.token);
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_TRUE(tokens[0].isWait);
    EXPECT_DOUBLE_EQ(tokens[0].seconds, c.seconds);
  }
}

// Lists what a script should yield in order, with waits kept in the list so that their place among
// the keys is checked too.
struct LayoutCase {
  std::string script;
  std::vector<int> characters;  // -1 for a wait token
};

// A '#' ends the token before it even without a blank, and the comment runs to the end of the
// line: "6#no blank before the comment\n2" gives 6 and 2. Empty and comment-only scripts are valid
// and give no tokens.
TEST(KeyScript, BlanksAndCommentsSeparateTokens) {
  const LayoutCase cases[] = {
      {"", {}},
      {"   \n\t \r\n", {}},
      {"# only a comment", {}},
      {"a b\tc\nd", {'a', 'b', 'c', 'd'}},
      {"6 # move right\n8", {'6', '8'}},
      {"6#no blank before the comment\n2", {'6', '2'}},
      {"# Enter 4\n4", {'4'}},
      {"Enter wait=1 x", {0x0D, -1, 'x'}},
      {"\r\n1\r\n2\r\n", {'1', '2'}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.script);
    const std::vector<ScriptToken> tokens = ParseScript(c.script);
    std::vector<int> got;
    // No expected character is negative, so -1 cannot be mistaken for a key.
    for (const ScriptToken& t : tokens) got.push_back(t.isWait ? -1 : t.key.character);
    EXPECT_EQ(got, c.characters);
  }
}

// The text is compared in full, so any change to the wording, the escaping or the place fails
// here.
struct RefusedCase {
  std::string script;
  std::string message;  // the whole message
};

// A refused token is named between quotes, escaped so that no byte of it reaches a terminal
// as a control, cut after 40 bytes, with its line and column.
TEST(KeyScript, RefusedTokensAreQuotedWithTheirPlace) {
  // Exactly as long as the cut allows, so adding one "y" makes the shortest token that is cut: 40
  // bytes shown, then the full size of 41.
  const std::string kLong = std::string(40, 'x');
  const RefusedCase cases[] = {
      {"enter", "bad key token 'enter' (line 1, column 1)"},
      {"ab", "bad key token 'ab' (line 1, column 1)"},
      {"F11", "bad key token 'F11' (line 1, column 1)"},
      {"F0", "bad key token 'F0' (line 1, column 1)"},
      {"wait=", "bad key token 'wait=' (line 1, column 1)"},
      {"wait=-1", "bad key token 'wait=-1' (line 1, column 1)"},
      {"wait=1e3", "bad key token 'wait=1e3' (line 1, column 1)"},
      {"wait=.5", "bad key token 'wait=.5' (line 1, column 1)"},
      {"wait=5.", "bad key token 'wait=5.' (line 1, column 1)"},
      {"wait=x", "bad key token 'wait=x' (line 1, column 1)"},
      {"Wait=1", "bad key token 'Wait=1' (line 1, column 1)"},
      {"a b\nc Foo", "bad key token 'Foo' (line 2, column 3)"},
      {"a\n# Foo\n\nBar", "bad key token 'Bar' (line 4, column 1)"},
      {"1 2 3\r\n\t x9", "bad key token 'x9' (line 2, column 3)"},
      {"\xC3\xA9", "bad key token '\\xC3\\xA9' (line 1, column 1)"},
      {"6 \x1B[2J\x1B]0;title\x07",
       "bad key token '\\x1B[2J\\x1B]0;title\\x07' (line 1, column 3)"},
      {std::string("a\0b", 3), "bad key token 'a\\x00b' (line 1, column 1)"},
      {"it's", "bad key token 'it\\'s' (line 1, column 1)"},
      {"a\\b", "bad key token 'a\\\\b' (line 1, column 1)"},
      {kLong + "y", "bad key token '" + kLong + "'... (41 bytes) (line 1, column 1)"},
      {"6\n" + std::string(1 << 20, '\x9B'), "bad key token '" +
                                                 [] {
                                                   std::string escaped;
                                                   // The cut counts bytes of the token, not characters
                                                   // of the message: 40 bytes become 160 characters
                                                   // here, while the size given is the whole 1 << 20
                                                   // bytes.
                                                   for (int i = 0; i < 40; ++i) escaped += "\\x9B";
                                                   return escaped;
                                                 }() +
                                                 "'... (1048576 bytes) (line 2, column 1)"},
      {"wait=31536000.5",
       "key token 'wait=31536000.5' (line 1, column 1) waits longer than a run may last, a year "
       "(31536000 seconds)"},
      {"6 wait=100000000000",
       "key token 'wait=100000000000' (line 1, column 3) waits longer than a run may last, a "
       "year (31536000 seconds)"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.message);
    try {
      (void)ParseScript(c.script);
      // Reached only when nothing was thrown. An exception of another type passes the catch below
      // and is reported by GoogleTest as a failure.
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      EXPECT_EQ(std::string(error.what()), c.message);
    }
  }
}

// The byte stands as a token of its own after a valid key, so one bad token refuses the whole
// script. 0x7F lies just past the printable range.
TEST(KeyScript, ControlBytesAreRefused) {
  for (const char c : {'\x01', '\x7F', '\x1B'}) {
    EXPECT_THROW((void)ParseScript(std::string("a ") + c), ScriptError) << int{c};
  }
}

// Seconds are counted from midnight.
struct ClockCase {
  std::string text;
  double seconds;
};

// The fraction may have one or two digits and is read by place: "01:02:03.4" is 3600 + 120 + 3.4 =
// 3723.4, while ".04" adds four hundredths.
TEST(StartClock, GoodClocks) {
  const ClockCase cases[] = {
      {"00:00:00", 0},           {"00:00:00.00", 0},     {"12:00:00.00", 43200},
      {"23:59:59.99", 86399.99}, {"01:02:03.4", 3723.4}, {"01:02:03.04", 3723.04},
      {"10:30:15", 37815},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.text);
    // Most hundredths have no exact binary form, so the comparison allows a tiny difference.
    EXPECT_NEAR(ParseClock(c.text), c.seconds, 1e-9);
  }
}

// Covers values just past their range (hour 24, minute 60, second 60), missing or one-digit
// fields, a fraction with no digits or three, a comma for the point, a sign, letters and a blank
// at the end.
TEST(StartClock, BadClocksAreNamed) {
  const std::string cases[] = {"",         "12",       "12:00",     "24:00:00",     "12:60:00",
                               "12:00:60", "1:00:00",  "12:00:00.", "12:00:00.123", "12:00:00,5",
                               "-1:00:00", "12:0a:00", "12:00:00 ", "aa:bb:cc"};
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    try {
      ParseClock(text);
      ADD_FAILURE() << "accepted";
    } catch (const ScriptError& error) {
      // Only the quoted text is looked for, so the rest of the message may change. Empty input
      // must still show up as a pair of quotes.
      EXPECT_NE(std::string(error.what()).find("'" + text + "'"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace laia::headless
