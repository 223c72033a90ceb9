// The host's key presses as the PC keyboard would have typed them.
#include "backends/sdl/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../case_names.h"

namespace laia::platform::sdl {
namespace {

// Checks the keyboard in two layers. TranslateKey is tested one press at a time: a scancode, the
// modifiers and the repeat flag go in, and an action with a character and scan code comes out.
// PcKeyboard is tested with sequences, because it remembers an Alt press and decides at a later
// event whether the machine gets it. The expected values are written out by hand in both tables.
// The single tests after them cover whole runs of keys and the loss of the focus.
constexpr std::uint16_t kNone = KMOD_NONE;
constexpr std::uint16_t kShift = KMOD_LSHIFT;
constexpr std::uint16_t kRightShift = KMOD_RSHIFT;
constexpr std::uint16_t kCtrl = KMOD_LCTRL;
constexpr std::uint16_t kAlt = KMOD_LALT;
// The two Alt keys have separate modifier bits. The rows expect the same from both, so a test of
// the left bit alone would miss AltGr.
constexpr std::uint16_t kAltGr = KMOD_RALT;
// A row may join these with |, which yields an int. The braces of KeyCase accept that for a 16-bit
// field only because the constants are constexpr and the value fits.
constexpr std::uint16_t kCaps = KMOD_CAPS;
constexpr std::uint16_t kNum = KMOD_NUM;

// One press and what must come of it. `what` also becomes the test's name, in which every run of
// characters other than letters and digits turns into one underscore, so two descriptions that
// differ only in punctuation would clash.
struct KeyCase {
  const char* what;
  SDL_Scancode scancode;
  std::uint16_t modifiers;
  // Decides the action for the window's own keys: F11, F1 and Alt+Enter are ignored when they
  // repeat, or holding them would flip the window or the card back and forth. Machine keys such as
  // 6 and Backspace repeat as presses.
  bool repeat;
  KeyAction action;
  // Zero with a scan code means a two-byte key, such as Up with 0 and 48h. Zero with a zero scan
  // code on a Press means that nothing is stored, though the press itself still counts.
  std::uint8_t character;
  // Tells apart keys that give the same character: 8 is 09h on the top row and 48h on the keypad.
  std::uint8_t scanCode;
  // Stands last with a default, so rows that leave it out test the arrows as two-byte keys.
  bool arrowsWalk = false;  // as the window has it unless laia --no-arrows
};

class TranslateKeyTable : public testing::TestWithParam<KeyCase> {};

TEST_P(TranslateKeyTable, GivesWhatTheBiosWouldStore) {
  const KeyCase& c = GetParam();
  const KeyTranslation t = TranslateKey(c.scancode, c.modifiers, c.repeat, c.arrowsWalk);
  EXPECT_EQ(t.action, c.action) << c.what;
  // The bytes are widened to int so that a failure prints numbers; a std::uint8_t would be printed
  // as a character, unreadable for codes like 08h.
  EXPECT_EQ(int{t.key.character}, int{c.character}) << c.what;
  EXPECT_EQ(int{t.key.scanCode}, int{c.scanCode}) << c.what;
}

constexpr KeyAction P = KeyAction::Press;
constexpr KeyAction F = KeyAction::ToggleFullScreen;
constexpr KeyAction I = KeyAction::Ignore;
constexpr KeyAction H = KeyAction::ToggleHelp;

// Many expected codes can be worked out when adding a row. Ctrl with a letter keeps the low five
// bits: 'a' is 61h and gives 01h, 'z' is 7Ah and gives 1Ah. Alt with a top-row digit adds 76h to
// its scan code: 1 goes from 02h to 78h, 0 from 0Bh to 81h. Function keys count up from 3Bh for
// F1, so F2 is 3Ch, F5 is 3Fh and F10 is 44h. A walking arrow takes the top row's scan code, 09h
// for Up, and not the keypad's 48h.
INSTANTIATE_TEST_SUITE_P(
    Keys, TranslateKeyTable,
    testing::Values(
        // The move keys, top row and keypad, with and without Num Lock, repeats included.
        KeyCase{"top row 8", SDL_SCANCODE_8, kNone, false, P, '8', 0x09},
        KeyCase{"top row 2", SDL_SCANCODE_2, kNone, false, P, '2', 0x03},
        KeyCase{"6 repeating", SDL_SCANCODE_6, kNone, true, P, '6', 0x07},
        KeyCase{"keypad 8, Num Lock off", SDL_SCANCODE_KP_8, kNone, false, P, '8', 0x48},
        KeyCase{"keypad 8, Num Lock on", SDL_SCANCODE_KP_8, kNum, false, P, '8', 0x48},
        KeyCase{"keypad 4, Num Lock off", SDL_SCANCODE_KP_4, kNone, false, P, '4', 0x4B},
        KeyCase{"keypad 6 repeating", SDL_SCANCODE_KP_6, kNone, true, P, '6', 0x4D},
        KeyCase{"keypad 2 with Shift", SDL_SCANCODE_KP_2, kShift, false, P, '2', 0x50},
        KeyCase{"keypad 0", SDL_SCANCODE_KP_0, kNone, false, P, '0', 0x52},
        KeyCase{"keypad point", SDL_SCANCODE_KP_PERIOD, kNone, false, P, '.', 0x53},
        KeyCase{"keypad minus", SDL_SCANCODE_KP_MINUS, kNone, false, P, '-', 0x4A},
        KeyCase{"keypad Enter", SDL_SCANCODE_KP_ENTER, kNone, false, P, 0x0D, 0x1C},
        // Letters: Shift and Caps Lock each make capitals, both together small letters.
        KeyCase{"a", SDL_SCANCODE_A, kNone, false, P, 'a', 0x1E},
        KeyCase{"Shift+a", SDL_SCANCODE_A, kShift, false, P, 'A', 0x1E},
        KeyCase{"right Shift+z", SDL_SCANCODE_Z, kRightShift, false, P, 'Z', 0x2C},
        KeyCase{"Caps Lock+q", SDL_SCANCODE_Q, kCaps, false, P, 'Q', 0x10},
        KeyCase{"Caps Lock+Shift+q", SDL_SCANCODE_Q, kCaps | kShift, false, P, 'q', 0x10},
        KeyCase{"Caps Lock+1 is still 1", SDL_SCANCODE_1, kCaps, false, P, '1', 0x02},
        // Punctuation of the US layout.
        KeyCase{"Shift+1", SDL_SCANCODE_1, kShift, false, P, '!', 0x02},
        KeyCase{"Shift+0", SDL_SCANCODE_0, kShift, false, P, ')', 0x0B},
        KeyCase{"minus", SDL_SCANCODE_MINUS, kNone, false, P, '-', 0x0C},
        KeyCase{"Shift+equals", SDL_SCANCODE_EQUALS, kShift, false, P, '+', 0x0D},
        KeyCase{"Shift+slash", SDL_SCANCODE_SLASH, kShift, false, P, '?', 0x35},
        KeyCase{"Shift+apostrophe", SDL_SCANCODE_APOSTROPHE, kShift, false, P, '"', 0x28},
        KeyCase{"period", SDL_SCANCODE_PERIOD, kNone, false, P, '.', 0x34},
        KeyCase{"Shift+grave", SDL_SCANCODE_GRAVE, kShift, false, P, '~', 0x29},
        // The control characters of the BIOS.
        KeyCase{"Space", SDL_SCANCODE_SPACE, kNone, false, P, ' ', 0x39},
        KeyCase{"Enter", SDL_SCANCODE_RETURN, kNone, false, P, 0x0D, 0x1C},
        KeyCase{"Backspace", SDL_SCANCODE_BACKSPACE, kNone, false, P, 0x08, 0x0E},
        KeyCase{"Backspace repeating", SDL_SCANCODE_BACKSPACE, kNone, true, P, 0x08, 0x0E},
        KeyCase{"Tab", SDL_SCANCODE_TAB, kNone, false, P, 0x09, 0x0F},
        KeyCase{"Shift+Tab is the back tab", SDL_SCANCODE_TAB, kShift, false, P, 0, 0x0F},
        KeyCase{"Escape", SDL_SCANCODE_ESCAPE, kNone, false, P, 0x1B, 0x01},
        KeyCase{"Ctrl+a", SDL_SCANCODE_A, kCtrl, false, P, 0x01, 0x1E},
        KeyCase{"Ctrl+z", SDL_SCANCODE_Z, kCtrl, false, P, 0x1A, 0x2C},
        KeyCase{"Ctrl+Enter", SDL_SCANCODE_RETURN, kCtrl, false, P, 0x0A, 0x1C},
        KeyCase{"Ctrl+Backspace", SDL_SCANCODE_BACKSPACE, kCtrl, false, P, 0x7F, 0x0E},
        KeyCase{"Ctrl+5: nothing stored", SDL_SCANCODE_5, kCtrl, false, P, 0, 0},
        // Alt with a letter or a top-row digit is a two-byte key.
        KeyCase{"Alt+x", SDL_SCANCODE_X, kAlt, false, P, 0, 0x2D},
        KeyCase{"AltGr+q", SDL_SCANCODE_Q, kAltGr, false, P, 0, 0x10},
        KeyCase{"Alt+1", SDL_SCANCODE_1, kAlt, false, P, 0, 0x78},
        KeyCase{"Alt+0", SDL_SCANCODE_0, kAlt, false, P, 0, 0x81},
        KeyCase{"Alt+keypad 5: nothing stored", SDL_SCANCODE_KP_5, kAlt, false, P, 0, 0},
        KeyCase{"Alt+comma: nothing stored", SDL_SCANCODE_COMMA, kAlt, false, P, 0, 0},
        // Two-byte keys, whatever modifier is held.
        KeyCase{"Up", SDL_SCANCODE_UP, kNone, false, P, 0, 0x48},
        KeyCase{"Down", SDL_SCANCODE_DOWN, kNone, false, P, 0, 0x50},
        KeyCase{"Left", SDL_SCANCODE_LEFT, kNone, false, P, 0, 0x4B},
        KeyCase{"Right repeating", SDL_SCANCODE_RIGHT, kNone, true, P, 0, 0x4D},
        KeyCase{"Shift+Right", SDL_SCANCODE_RIGHT, kShift, false, P, 0, 0x4D},
        KeyCase{"Home", SDL_SCANCODE_HOME, kNone, false, P, 0, 0x47},
        KeyCase{"End", SDL_SCANCODE_END, kNone, false, P, 0, 0x4F},
        KeyCase{"Page Up", SDL_SCANCODE_PAGEUP, kNone, false, P, 0, 0x49},
        KeyCase{"Page Down", SDL_SCANCODE_PAGEDOWN, kNone, false, P, 0, 0x51},
        KeyCase{"Insert", SDL_SCANCODE_INSERT, kNone, false, P, 0, 0x52},
        KeyCase{"Delete", SDL_SCANCODE_DELETE, kNone, false, P, 0, 0x53},
        KeyCase{"F2", SDL_SCANCODE_F2, kNone, false, P, 0, 0x3C},
        KeyCase{"F5", SDL_SCANCODE_F5, kNone, false, P, 0, 0x3F},
        KeyCase{"F10", SDL_SCANCODE_F10, kAlt, false, P, 0, 0x44},
        // Keys alone that end a pause and store nothing.
        KeyCase{"left Shift", SDL_SCANCODE_LSHIFT, kShift, false, P, 0, 0},
        KeyCase{"right Shift", SDL_SCANCODE_RSHIFT, kRightShift, false, P, 0, 0},
        KeyCase{"left Ctrl", SDL_SCANCODE_LCTRL, kCtrl, false, P, 0, 0},
        KeyCase{"right Ctrl", SDL_SCANCODE_RCTRL, KMOD_RCTRL, false, P, 0, 0},
        KeyCase{"left Alt", SDL_SCANCODE_LALT, kAlt, false, P, 0, 0},
        KeyCase{"AltGr", SDL_SCANCODE_RALT, kAltGr, false, P, 0, 0},
        KeyCase{"Caps Lock", SDL_SCANCODE_CAPSLOCK, kNone, false, P, 0, 0},
        KeyCase{"Num Lock", SDL_SCANCODE_NUMLOCKCLEAR, kNone, false, P, 0, 0},
        KeyCase{"F12", SDL_SCANCODE_F12, kNone, false, P, 0, 0},
        // The window's own keys never reach the machine; holding them toggles once.
        KeyCase{"F11", SDL_SCANCODE_F11, kNone, false, F, 0, 0},
        KeyCase{"Shift+F11", SDL_SCANCODE_F11, kShift, false, F, 0, 0},
        KeyCase{"F11 repeating", SDL_SCANCODE_F11, kNone, true, I, 0, 0},
        KeyCase{"Alt+Enter", SDL_SCANCODE_RETURN, kAlt, false, F, 0, 0},
        KeyCase{"AltGr+Enter", SDL_SCANCODE_RETURN, kAltGr, false, F, 0, 0},
        KeyCase{"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, kAlt, false, F, 0, 0},
        KeyCase{"Alt+Enter repeating", SDL_SCANCODE_RETURN, kAlt, true, I, 0, 0},
        // F1 is the help card's, also with a modifier, once however long it is held.
        KeyCase{"F1", SDL_SCANCODE_F1, kNone, false, H, 0, 0},
        KeyCase{"Shift+F1", SDL_SCANCODE_F1, kShift, false, H, 0, 0},
        KeyCase{"F1 repeating", SDL_SCANCODE_F1, kNone, true, I, 0, 0},
        // The arrows walking: the digits as the top row types them, repeats and modifiers
        // alike; the keypad's keys and other two-byte keys stay as they are.
        KeyCase{"walking Up", SDL_SCANCODE_UP, kNone, false, P, '8', 0x09, true},
        KeyCase{"walking Down", SDL_SCANCODE_DOWN, kNone, false, P, '2', 0x03, true},
        KeyCase{"walking Left", SDL_SCANCODE_LEFT, kNone, false, P, '4', 0x05, true},
        KeyCase{"walking Right repeating", SDL_SCANCODE_RIGHT, kNone, true, P, '6', 0x07, true},
        KeyCase{"walking Shift+Up", SDL_SCANCODE_UP, kShift, false, P, '8', 0x09, true},
        KeyCase{"walking keypad 4", SDL_SCANCODE_KP_4, kNone, false, P, '4', 0x4B, true},
        KeyCase{"walking Home", SDL_SCANCODE_HOME, kNone, false, P, 0, 0x47, true},
        KeyCase{"walking F1", SDL_SCANCODE_F1, kNone, false, H, 0, 0, true},
        // Host keys the PC keyboard does not have.
        KeyCase{"left Windows key", SDL_SCANCODE_LGUI, KMOD_LGUI, false, I, 0, 0},
        KeyCase{"volume up", SDL_SCANCODE_VOLUMEUP, kNone, false, I, 0, 0},
        KeyCase{"F13", SDL_SCANCODE_F13, kNone, false, I, 0, 0},
        KeyCase{"unknown", SDL_SCANCODE_UNKNOWN, kNone, false, I, 0, 0}),
    case_names::ByWhat());

// Every letter and digit key, plain: one character each, all different, a-z and 0-9.
TEST(TranslateKey, LettersAndDigitsCoverTheAlphabet) {
  std::string letters, digits;
  // SDL numbers the letter scancodes without gaps, so an int can count through them; the enum
  // itself has no ++.
  for (int s = SDL_SCANCODE_A; s <= SDL_SCANCODE_Z; ++s) {
    const KeyTranslation t = TranslateKey(static_cast<SDL_Scancode>(s), kNone, false);
    // Stops at the first letter that is not a press, before its character would be added and blur
    // the comparison below.
    ASSERT_EQ(t.action, KeyAction::Press);
    letters += static_cast<char>(t.key.character);
  }
  // SDL puts 0 after 9, as on the keyboard, so the loop ends at SDL_SCANCODE_0 and the expected
  // text ends in 0.
  for (int s = SDL_SCANCODE_1; s <= SDL_SCANCODE_0; ++s) {
    digits +=
        static_cast<char>(TranslateKey(static_cast<SDL_Scancode>(s), kNone, false).key.character);
  }
  EXPECT_EQ(letters, "abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(digits, "1234567890");
  // No Num Lock bit is passed, so this also shows that the whole keypad types digits with Num Lock
  // off.
  std::string keypad;
  for (int s = SDL_SCANCODE_KP_1; s <= SDL_SCANCODE_KP_0; ++s) {
    keypad +=
        static_cast<char>(TranslateKey(static_cast<SDL_Scancode>(s), kNone, false).key.character);
  }
  EXPECT_EQ(keypad, "1234567890");
}

}  // namespace
}  // namespace laia::platform::sdl

namespace laia::platform::sdl {
namespace {

// Sequences of host key events through the keyboard that holds Alt back.
struct Event {
  // False means the key is let go. Up takes the scancode alone, so rows for a release leave out
  // the modifiers and the repeat flag.
  bool down;
  SDL_Scancode scancode;
  std::uint16_t modifiers = 0;
  bool repeat = false;
};

// `expected` holds what each single event must return, not a total, so a press that comes one
// event too early or too late fails.
struct SequenceCase {
  const char* what;
  std::vector<Event> events;
  std::vector<KeyOutcome> expected;  // one per event
};

class PcKeyboardTable : public testing::TestWithParam<SequenceCase> {};

TEST_P(PcKeyboardTable, GivesThePressesInOrder) {
  const SequenceCase& c = GetParam();
  // The loop reads `expected` by the event's index, so lists of different lengths must stop the
  // test here.
  ASSERT_EQ(c.events.size(), c.expected.size()) << c.what;
  // One keyboard serves the whole sequence, as the held-back Alt lives in it between events, and
  // each row starts with a new one so that no Alt carries over.
  PcKeyboard keyboard;
  for (std::size_t i = 0; i < c.events.size(); ++i) {
    const Event& e = c.events[i];
    const KeyOutcome got =
        e.down ? keyboard.Down(e.scancode, e.modifiers, e.repeat) : keyboard.Up(e.scancode);
    EXPECT_EQ(got.toggleFullScreen, c.expected[i].toggleFullScreen) << c.what << ", event " << i;
    EXPECT_EQ(got.toggleHelp, c.expected[i].toggleHelp) << c.what << ", event " << i;
    // The loop below indexes both key lists by k, so this check has to end the test when their
    // sizes differ.
    ASSERT_EQ(got.keys.size(), c.expected[i].keys.size()) << c.what << ", event " << i;
    for (std::size_t k = 0; k < got.keys.size(); ++k) {
      EXPECT_EQ(got.keys[k].character, c.expected[i].keys[k].character)
          << c.what << ", event " << i;
      EXPECT_EQ(got.keys[k].scanCode, c.expected[i].keys[k].scanCode) << c.what << ", event " << i;
    }
  }
}

// Expected when an event reaches neither the machine nor the window: Alt going down, or a key
// other than a waiting Alt let go.
const KeyOutcome kNothing{};
// One press that stores nothing. A held-back Alt gives it on release; Shift and Ctrl give it as
// they go down.
const KeyOutcome kAltAlone{{KeyEvent{}}, false};
// The values are given by position: keys, then full screen, then help. Swapping the two flags in
// KeyOutcome would still compile and turn this into kHelp.
const KeyOutcome kToggle{{}, true};
const KeyOutcome kHelp{{}, false, true};

// Follow Alt through the rows. Going down, it returns nothing and waits. X then returns two
// presses in one outcome, Alt's and then 0 with 2Dh, and the release of Alt adds none. Enter or F1
// instead drops the waiting press, so the release is silent too, also after a second Enter. A
// repeat of Alt itself pays out the waiting press along with its own, two in all, and later
// repeats give one each. A volume key changes nothing, so Alt still counts when let go.
INSTANTIATE_TEST_SUITE_P(
    Sequences, PcKeyboardTable,
    testing::Values(
        SequenceCase{"Alt alone: the press counts when it is let go",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT}, {false, SDL_SCANCODE_LALT}},
                     {kNothing, kAltAlone}},
        SequenceCase{"Alt+Enter: only the switch, nothing for the machine",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT},
                      {true, SDL_SCANCODE_RETURN, KMOD_LALT},
                      {false, SDL_SCANCODE_RETURN},
                      {false, SDL_SCANCODE_LALT}},
                     {kNothing, kToggle, kNothing, kNothing}},
        SequenceCase{"AltGr+keypad Enter",
                     {{true, SDL_SCANCODE_RALT, KMOD_RALT},
                      {true, SDL_SCANCODE_KP_ENTER, KMOD_RALT},
                      {false, SDL_SCANCODE_RALT}},
                     {kNothing, kToggle, kNothing}},
        SequenceCase{
            "Alt+x: Alt's press, then the two-byte key",
            {{true, SDL_SCANCODE_LALT, KMOD_LALT},
             {true, SDL_SCANCODE_X, KMOD_LALT},
             {false, SDL_SCANCODE_X},
             {false, SDL_SCANCODE_LALT}},
            {kNothing, KeyOutcome{{KeyEvent{}, KeyEvent{0, 0x2D}}, false}, kNothing, kNothing}},
        SequenceCase{"Alt held until it repeats: every repeat a press, the first one too",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT},
                      {true, SDL_SCANCODE_LALT, KMOD_LALT, true},
                      {true, SDL_SCANCODE_LALT, KMOD_LALT, true},
                      {false, SDL_SCANCODE_LALT}},
                     {kNothing, KeyOutcome{{KeyEvent{}, KeyEvent{}}, false}, kAltAlone, kNothing}},
        SequenceCase{"Alt+Enter twice while Alt stays down",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT},
                      {true, SDL_SCANCODE_RETURN, KMOD_LALT},
                      {true, SDL_SCANCODE_RETURN, KMOD_LALT},
                      {false, SDL_SCANCODE_LALT}},
                     {kNothing, kToggle, kToggle, kNothing}},
        SequenceCase{"Shift and Ctrl count at once; F11 never",
                     {{true, SDL_SCANCODE_LSHIFT, KMOD_LSHIFT},
                      {true, SDL_SCANCODE_F11, KMOD_LSHIFT},
                      {false, SDL_SCANCODE_LSHIFT},
                      {true, SDL_SCANCODE_RCTRL, KMOD_RCTRL}},
                     {kAltAlone, kToggle, kNothing, kAltAlone}},
        SequenceCase{"Alt+F1: only the help card, Alt's press dropped",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT},
                      {true, SDL_SCANCODE_F1, KMOD_LALT},
                      {false, SDL_SCANCODE_F1},
                      {false, SDL_SCANCODE_LALT}},
                     {kNothing, kHelp, kNothing, kNothing}},
        SequenceCase{"a volume key while Alt is held leaves Alt held back",
                     {{true, SDL_SCANCODE_LALT, KMOD_LALT},
                      {true, SDL_SCANCODE_VOLUMEUP, KMOD_LALT},
                      {false, SDL_SCANCODE_LALT}},
                     {kNothing, kNothing, kAltAlone}},
        SequenceCase{"letting go of a key that is not Alt gives nothing",
                     {{true, SDL_SCANCODE_8}, {false, SDL_SCANCODE_8}},
                     {KeyOutcome{{KeyEvent{'8', 0x09}}, false}, kNothing}}),
    case_names::ByWhat());

// The focus can go while Alt is down, for instance when the user switches windows, and its release
// may then come late or not at all.
TEST(PcKeyboard, LosingTheFocusDropsAHeldBackAlt) {
  PcKeyboard keyboard;
  EXPECT_TRUE(keyboard.Down(SDL_SCANCODE_LALT, KMOD_LALT, false).keys.empty());
  keyboard.FocusLost();
  // Without the drop, this release would hand the machine a press, as it does at the end of the
  // test.
  EXPECT_TRUE(keyboard.Up(SDL_SCANCODE_LALT).keys.empty());
  // And the next Alt works as before.
  EXPECT_TRUE(keyboard.Down(SDL_SCANCODE_LALT, KMOD_LALT, false).keys.empty());
  // Exactly one press: losing the focus forgets the Alt that was waiting and does not silence
  // later ones.
  EXPECT_EQ(keyboard.Up(SDL_SCANCODE_LALT).keys.size(), 1u);
}

}  // namespace
}  // namespace laia::platform::sdl
