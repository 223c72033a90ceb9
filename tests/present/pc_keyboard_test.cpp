// The PC keyboard table that the window, the page and the key scripts press keys through.
#include "present/pc_keyboard.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "../case_names.h"

namespace laia::present {
namespace {

// insert().second is false for a value already in the set, which is how a duplicate shows up. The
// names gathered on the way are then compared as a whole with the expected set.
TEST(PcKeys, EachPositionAndEachNameOnce) {
  std::set<int> usages;
  std::set<std::string> codes, scriptNames;
  for (const PcKey& key : PcKeys()) {
    SCOPED_TRACE(key.code);
    EXPECT_TRUE(usages.insert(key.usage).second) << "usage " << key.usage;
    // An empty code or script name means that the key has none. Several keys may lack one, so
    // empty strings stay out of the sets.
    if (*key.code != 0) {
      EXPECT_TRUE(codes.insert(key.code).second);
    }
    if (*key.scriptName != 0) {
      EXPECT_TRUE(scriptNames.insert(key.scriptName).second);
    }
    const bool silent = key.kind == PcKeyKind::Silent;
    // This holds both ways: a silent key has scan code 0, and a key of another kind must have a
    // scan code.
    EXPECT_EQ(key.scanCode == 0, silent);
    const bool typing = key.kind == PcKeyKind::Typing || key.kind == PcKeyKind::Keypad;
    // Typing and keypad keys need both characters. For the other kinds at least one of the two
    // must be 0.
    EXPECT_EQ(key.plain != 0 && key.shifted != 0, typing);
  }
  // The names a key script may use, as laia-run's help lists them.
  EXPECT_EQ(scriptNames,
            (std::set<std::string>{"Enter", "Backspace", "Tab", "Escape", "Space", "Shift",
                                   "Ctrl",  "Alt",       "Up",  "Down",   "Left",  "Right",
                                   "F1",    "F2",        "F3",  "F4",     "F5",    "F6",
                                   "F7",    "F8",        "F9",  "F10"}));
}

// A browser and the window name the same position: KeyboardEvent.code on one side, the USB
// usage (SDL's scancode) on the other.
TEST(PcKeys, BrowserCodesAndUsbUsagesMeetOnTheSameKey) {
  struct Pair {
    const char* code;
    int usage;
  };
  const Pair pairs[] = {{"KeyA", 0x04},        {"KeyZ", 0x1D},        {"Digit1", 0x1E},
                        {"Digit0", 0x27},      {"Enter", 0x28},       {"Backslash", 0x31},
                        {"Slash", 0x38},       {"CapsLock", 0x39},    {"F1", 0x3A},
                        {"F12", 0x45},         {"ArrowRight", 0x4F},  {"ArrowUp", 0x52},
                        {"NumLock", 0x53},     {"NumpadEnter", 0x58}, {"Numpad1", 0x59},
                        {"Numpad8", 0x60},     {"Numpad0", 0x62},     {"IntlBackslash", 0x64},
                        {"ControlLeft", 0xE0}, {"ShiftLeft", 0xE1},   {"AltRight", 0xE6}};
  for (const Pair& p : pairs) {
    const PcKey* byCode = PcKeyByCode(p.code);
    ASSERT_NE(byCode, nullptr) << p.code;
    // The pointers are compared, so both look-ups have to return the same table entry; two entries
    // with equal contents would fail.
    EXPECT_EQ(byCode, PcKeyByUsage(p.usage)) << p.code;
  }
  EXPECT_EQ(PcKeyByCode(""), nullptr);
  EXPECT_EQ(PcKeyByCode("F11"), nullptr) << "the window's and the browser's own";
  EXPECT_EQ(PcKeyByCode("MetaLeft"), nullptr);
  EXPECT_EQ(PcKeyByUsage(0xE3), nullptr) << "the left Windows key";
}

// One press and what it should store. Character 0 with scan code 0 stands for a press that stores
// nothing.
struct PressCase {
  const char* what;
  const char* code;
  Held held;
  int character;
  int scanCode;
};

class PcKeyPresses : public testing::TestWithParam<PressCase> {};

TEST_P(PcKeyPresses, StoreWhatTheBiosStores) {
  const PressCase& c = GetParam();
  const PcKey* key = PcKeyByCode(c.code);
  ASSERT_NE(key, nullptr) << c.code;
  const KeyEvent got = PcKeyPress(*key, c.held);
  EXPECT_EQ(int{got.character}, c.character) << c.what;
  EXPECT_EQ(int{got.scanCode}, c.scanCode) << c.what;
}

// The flags are given by position: Shift, Ctrl, Alt, Caps Lock. A new order of the fields in Held
// would change the meaning of these constants without a compile error.
constexpr Held kPlain{};
constexpr Held kShift{true, false, false, false};
constexpr Held kCtrl{false, true, false, false};
constexpr Held kAlt{false, false, true, false};
constexpr Held kCaps{false, false, false, true};
constexpr Held kShiftCaps{true, false, false, true};

// Ctrl turns a letter into its place in the alphabet, so C gives 0x03. Alt gives character 0: a
// letter keeps its scan code, but the digits of the top row get codes of their own, 0x78 for 1 and
// 0x81 for 0. Shift and Caps Lock cancel each other on letters, while Caps Lock has no effect on a
// digit.
INSTANTIATE_TEST_SUITE_P(
    Keys, PcKeyPresses,
    testing::Values(PressCase{"a letter", "KeyA", kPlain, 'a', 0x1E},
                    PressCase{"Shift gives the capital", "KeyA", kShift, 'A', 0x1E},
                    PressCase{"Caps Lock gives the capital", "KeyA", kCaps, 'A', 0x1E},
                    PressCase{"Shift undoes Caps Lock", "KeyA", kShiftCaps, 'a', 0x1E},
                    PressCase{"Caps Lock leaves digits", "Digit6", kCaps, '6', 0x07},
                    PressCase{"shifted punctuation", "Quote", kShift, '"', 0x28},
                    PressCase{"keypad digit with Shift", "Numpad8", kShift, '8', 0x48},
                    PressCase{"Alt with a letter", "KeyQ", kAlt, 0, 0x10},
                    PressCase{"Alt with 1", "Digit1", kAlt, 0, 0x78},
                    PressCase{"Alt with 0", "Digit0", kAlt, 0, 0x81},
                    PressCase{"Alt with a keypad digit stores nothing", "Numpad1", kAlt, 0, 0},
                    PressCase{"Ctrl with a letter", "KeyC", kCtrl, 0x03, 0x2E},
                    PressCase{"Ctrl+Enter", "Enter", kCtrl, 0x0A, 0x1C},
                    PressCase{"Ctrl+keypad Enter", "NumpadEnter", kCtrl, 0x0A, 0x1C},
                    PressCase{"Ctrl+Backspace", "Backspace", kCtrl, 0x7F, 0x0E},
                    PressCase{"Ctrl with a digit stores nothing", "Digit2", kCtrl, 0, 0},
                    PressCase{"back tab", "Tab", kShift, 0, 0x0F},
                    PressCase{"an arrow with Ctrl", "ArrowUp", kCtrl, 0, 0x48},
                    PressCase{"F10", "F10", kPlain, 0, 0x44},
                    PressCase{"Shift alone", "ShiftLeft", kShift, 0, 0},
                    PressCase{"F12 only ends a pause", "F12", kPlain, 0, 0}),
    case_names::ByWhat());

// Every printable character is a script name of its own, pressed as the key that types it.
TEST(ScriptKey, EveryPrintableCharacterIsTheKeyThatTypesIt) {
  // The range starts after the space, which has the script name Space; " " itself is refused
  // below.
  for (int c = 0x21; c <= 0x7E; ++c) {
    SCOPED_TRACE(c);
    const std::optional<KeyEvent> key = ScriptKey(std::string(1, static_cast<char>(c)));
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->character, c);
    const PcKey* typing = nullptr;
    for (const PcKey& k : PcKeys()) {
      // The search goes back from the scan code to the key. Asking for the Typing kind matters
      // because a scan code can be shared: 0x48 belongs to the up arrow and to the keypad 8.
      if (k.kind == PcKeyKind::Typing && k.scanCode == key->scanCode) typing = &k;
    }
    ASSERT_NE(typing, nullptr) << "scan code " << int{key->scanCode};
    // The character may come from either level of the key: 'a' from the plain press, 'A' from the
    // one with Shift. One match is enough.
    const bool shifted = PcKeyPress(*typing, kShift).character == c;
    EXPECT_TRUE(shifted || PcKeyPress(*typing, kPlain).character == c);
  }
  EXPECT_EQ(ScriptKey("\\")->scanCode, 0x2B) << "the key above Enter, not the one beside Shift";
  EXPECT_EQ(ScriptKey("7")->scanCode, 0x08) << "the top row, not the keypad";
  EXPECT_EQ(ScriptKey("Up")->scanCode, 0x48);
  // Shift is a valid name whose event has scan code 0. That differs from an unknown name, which
  // gives no event at all.
  EXPECT_EQ(ScriptKey("Shift")->scanCode, 0);
  // Names are matched with their case, browser codes do not count as script names, and 0x7F lies
  // just past the printable range.
  for (const char* bad : {"", " ", "\x7F", "up", "F11", "Numpad8", "ArrowUp", "ab"}) {
    EXPECT_FALSE(ScriptKey(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace laia::present
