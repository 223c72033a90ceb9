// The decoder's loops, its string table and its pen; docs/decoder.md is their map.
#include "picture/decode_image.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "services/services.h"

namespace laia::picture {

namespace {

// The widest code the tables hold.
constexpr unsigned kMaxCodeSize = 12;
constexpr unsigned kTableSize = 1u << kMaxCodeSize;

constexpr std::int64_t kWidth = kPictureWidth;
constexpr std::int64_t kHeight = kPictureHeight;

// A place in picture memory (0 to 63999), or kNowhere.
constexpr std::uint32_t kNowhere = 0xFFFFFFFFu;

// ---- Where the rules leave a damaged stream's outcome to us (docs/choices.md) -------------
// Each choice has a name here, used where it is made, and a test case of the same words.

// "minCodeSize above 11": codes wider than 12 bits would reach past the string table, so
// such a stream is broken, and none of it is read.
constexpr int kWidestMinCodeSize = kMaxCodeSize - 1;
constexpr DecodeResult kCodesTooWide = DecodeResult::StreamBroken;

// "A walk that would need more than 4096 stack entries": only a table that runs in a circle
// through entries of a damaged stream can; the picture ends there as a broken stream does.
constexpr std::size_t kStackEntries = kTableSize;
constexpr DecodeResult kWalkLongerThanTheStack = DecodeResult::StreamBroken;

// "A stream that runs out before its end code" (an empty sub-block while a code still needs
// bits) ends the image, keeping what was drawn; the block loop goes on behind that sub-block.
constexpr DecodeResult kStreamRanOut = DecodeResult::ImageEnded;

// "A stream that does not begin with a clear code" decodes as if it began with one: its
// first code is a single pixel that makes no entry (FirstCodeAsAfterAClear in DecodeImage).

// "minCodeSize 0 and 1": the first free code does not fit the start width at all, so the
// width grows right after the first code that follows a clear code, as files written for the
// common decoders expect (StartAfterClear). From a minCodeSize of 2 up this never happens.

// ---- The code width -------------------------------------------------------------------------

// The one rule of the width: codes grow one bit wider when the count of entries (nextFree)
// reaches 2^codeSize, up to 12 bits. WidenAt is that count, or never once codes are 12 bits
// wide (WidthByThreshold: a loop that keeps it needs one comparison per entry to know).
constexpr unsigned WidenAt(unsigned codeSize) {
  return codeSize < kMaxCodeSize ? 1u << codeSize : ~0u;
}

// ---- Reading codes ------------------------------------------------------------------------

// Room for the longest sub-block and 8 zero bytes behind it, so the bit reader may always
// load a whole 64-bit word.
constexpr std::size_t kBlockRoom = 255 + 8;

// The data sub-block being read: its bytes, the zero padding behind them, and its end.
struct SubBlock {
  std::uint8_t bytes[kBlockRoom] = {};
  const std::uint8_t* end = bytes;
};

// The bytes of a word in the other order, for reading the little-endian stream on a
// big-endian machine (compilers make one instruction of it).
constexpr std::uint64_t ByteSwapped(std::uint64_t word) {
  std::uint64_t swapped = 0;
  for (int i = 0; i < 8; ++i, word >>= 8) swapped = swapped << 8 | (word & 0xFF);
  return swapped;
}
static_assert(ByteSwapped(0x0102030405060708) == 0x0807060504030201);

// Codes are packed from the least significant bit of each byte upward, across bytes and
// sub-blocks. The reader keeps up to 63 bits in a 64-bit word and refills it with one
// unaligned 8-byte load, taking as many whole bytes as fit: the branchless refill common in
// LZ and Huffman decoders (F. Giesen, "Reading bits in far too many ways", 2018). The zero
// padding behind each sub-block makes the load safe anywhere in it; only when a refill has
// gone past the sub-block's end does the reader count its real bits again, and it reads the
// next sub-block only when a code needs more bits than are left, so the file is read up to
// the sub-block that holds the end code and no further.
struct BitReader {
  std::uint64_t bits = 0;
  unsigned count = 0;  // bits of `bits` not yet taken; those above are zero, or the same
                       // bits the bytes at `pos` will bring
  const std::uint8_t* pos = nullptr;

  void LoadWord() {
    std::uint64_t word;
    std::memcpy(&word, pos, 8);
    if constexpr (std::endian::native == std::endian::big) word = ByteSwapped(word);
    bits |= word << count;
    pos += (63 - count) >> 3;
    count |= 56;
  }
};

// The refill past a sub-block's end: keeps the real bits only, and while a code of `need`
// bits still wants more, reads the next sub-block (length byte and bytes in one piece).
// False when the stream has run out: an empty sub-block (the terminator, or the zero read
// past the end of the file) while bits are still needed.
[[gnu::noinline]] bool RefillPastBlockEnd(BitReader& reader, GifFile& file, SubBlock& block,
                                          unsigned need) {
  for (;;) {
    if (reader.pos > block.end) {
      reader.count -= static_cast<unsigned>(8 * (reader.pos - block.end));
      reader.pos = block.end;
    }
    reader.bits &= (std::uint64_t{1} << reader.count) - 1;
    if (reader.count >= need) return true;
    const unsigned length = file.ReadByte();
    if (length == 0) return false;
    file.ReadBlock(block.bytes, length);
    std::memset(block.bytes + length, 0, 8);
    reader.pos = block.bytes;
    block.end = block.bytes + length;
    reader.LoadWord();
  }
}

// ---- The string table's entry -----------------------------------------------------------------

// One bit field of an entry: `width` bits from bit `shift` up.
struct Field {
  unsigned shift, width;
  constexpr std::uint64_t Low() const { return (std::uint64_t{1} << width) - 1; }
  constexpr std::uint64_t Mask() const { return Low() << shift; }
  constexpr std::uint64_t One() const { return std::uint64_t{1} << shift; }
  constexpr std::uint64_t Put(std::uint64_t value) const { return (value & Low()) << shift; }
  constexpr unsigned Get(std::uint64_t bits) const {
    return static_cast<unsigned>((bits >> shift) & Low());
  }
};

// One entry of the string table, packed in 64 bits so that a code needs one load and a new
// entry one store. The rules' prefix code and suffix (a pixel takes only the low 8 bits of a
// character, so the suffix keeps just those), and for the decoder's shortcuts the string's
// character before its last, its first character, its length and where in picture memory it
// was last drawn whole and in one piece. These four mean something only for a clean entry:
// one made since the image's last clear code whose walk ends at a root code without reaching
// entries made before that clear code; any other entry has length 0. Lengths stay below 4095
// (every step of a walk goes to a lower entry) and picture memory holds 64000 bytes, so 12
// and 16 bits hold them; the drawn-at field full of ones is "drawn nowhere".
constexpr Field kSuffix{0, 8};
constexpr Field kBeforeLast{8, 8};
constexpr Field kFirst{16, 8};
constexpr Field kLength{24, 12};
constexpr Field kDrawnAt{36, 16};
constexpr Field kPrefix{52, 12};  // on top, so that a walk's step takes one shift
static_assert(kBeforeLast.shift == kSuffix.shift + kSuffix.width &&
              kFirst.shift == kBeforeLast.shift + kBeforeLast.width &&
              kLength.shift == kFirst.shift + kFirst.width &&
              kDrawnAt.shift == kLength.shift + kLength.width &&
              kPrefix.shift == kDrawnAt.shift + kDrawnAt.width &&
              kPrefix.shift + kPrefix.width == 64);
static_assert(kLength.Low() >= kTableSize - 1 && kDrawnAt.Low() > kWidth * kHeight &&
              kPrefix.Low() == kTableSize - 1);

// The drawn-at field of an entry drawn nowhere.
constexpr std::uint64_t kDrawnNowhere = kDrawnAt.Mask();

struct TableEntry {
  std::uint64_t bits = 0;

  static TableEntry Make(unsigned prefix, unsigned suffix, unsigned beforeLast, unsigned first,
                         unsigned length, std::uint32_t drawnAt) {
    return TableEntry{kSuffix.Put(suffix) | kBeforeLast.Put(beforeLast) | kFirst.Put(first) |
                      kLength.Put(length) | kDrawnAt.Put(drawnAt) | kPrefix.Put(prefix)};
  }
  std::uint8_t Suffix() const { return static_cast<std::uint8_t>(kSuffix.Get(bits)); }
  std::uint8_t BeforeLast() const { return static_cast<std::uint8_t>(kBeforeLast.Get(bits)); }
  std::uint8_t First() const { return static_cast<std::uint8_t>(kFirst.Get(bits)); }
  unsigned Prefix() const { return kPrefix.Get(bits); }
  unsigned Length() const { return kLength.Get(bits); }
  bool DrawnNowhere() const { return (bits & kDrawnNowhere) == kDrawnNowhere; }
  std::uint32_t DrawnAt() const { return DrawnNowhere() ? kNowhere : kDrawnAt.Get(bits); }
};

// PendingEntryAfter: after a clean string of `code` (its entry `e`, drawn at `at`), the entry the
// next string completes, all but its suffix, taken from e's bits with a few shifts and masks:
// e's suffix becomes the before-last character, its first character stays, its length grows
// by one (it stays below 4095, so the sum never reaches the field above), and it lies where e
// was drawn (kNowhere keeps the field's ones).
inline TableEntry PendingEntryAfter(unsigned code, TableEntry e, std::uint32_t at) {
  return TableEntry{(e.bits & kSuffix.Mask()) << (kBeforeLast.shift - kSuffix.shift) |
                    ((e.bits & (kFirst.Mask() | kLength.Mask())) + kLength.One()) |
                    kDrawnAt.Put(at) | kPrefix.Put(code)};
}

}  // namespace

// ---- What one call keeps ----------------------------------------------------------------------

struct DecoderState::Tables {
  std::array<TableEntry, kTableSize> table{};
  // Grows downward from the top: kTableSize entries for a walk, one more below them for the
  // character the walk ends at, so a string lies in it in drawing order. Written before read.
  std::array<std::uint8_t, kTableSize + 1> pixelStack;
  bool delayArmed = false;
  float frameDelay = 0;  // seconds between frames at the origin, the routine's argument
};

DecoderState::DecoderState(float frameDelay) : tables_(new Tables) {
  tables_->frameDelay = frameDelay;
}
DecoderState::~DecoderState() = default;

namespace {

using Tables = DecoderState::Tables;

// ---- The pen --------------------------------------------------------------------------------

// The pen, its interlace passes and what lies around it in its row. The pen moves on its own
// only at the end of a row, or where a string does not fit its row; the row loop keeps the
// pen's place in a register while it runs and hands it back here when it stops.
struct Pen {
  std::int64_t left, right, top, bottom;
  bool interlaced;
  std::int64_t x, y;
  int pass = 0;
  std::int64_t rowStep = 8;
  std::span<std::uint8_t> screen;
  // Strings that end at or before fastLimit go straight into the row; -1 when the row is off
  // the screen. From hiddenFrom on the row is off the screen. rowOffset: the row's start in
  // picture memory, when on the screen.
  std::int64_t fastLimit = -1;
  std::int64_t hiddenFrom = 0;
  std::uint32_t rowOffset = 0;
  std::int64_t runLimit = -1;  // fastLimit, less one when that is the row's end

  Pen(const ImageDescriptor& d, std::span<std::uint8_t> memory)
      : left(d.imageLeft),
        right(left + d.imageWidth),
        top(d.imageTop),
        bottom(top + d.imageHeight),
        interlaced(d.interlaced),
        x(left),
        y(top),
        screen(memory) {
    MeasureRow();
  }

  // What of the pen's row lies on the screen. A damaged stream may deliver pixels far beyond
  // the image's last row, or, for an image of width 0, far right of it: the pen is 64-bit so
  // it simply goes on, and nothing outside the 320 x 200 screen is ever written.
  void MeasureRow() {
    const bool onScreen = y < kHeight;
    fastLimit = onScreen && !screen.empty() ? std::min(right, kWidth) : -1;
    hiddenFrom = onScreen ? kWidth : 0;
    rowOffset = static_cast<std::uint32_t>(onScreen ? kWidth * y : 0);
    runLimit = fastLimit == right ? fastLimit - 1 : fastLimit;
  }

  [[gnu::noinline]] void NextRow() {
    if (!interlaced) {
      y += 1;
    } else {
      y += rowStep;
      // Passes 1 to 3 start 4, 2 and 1 rows below the top, with steps 8, 4 and 2; a pass that
      // holds no row of the image is passed over at once. After pass 3 rows simply go on.
      while (y >= bottom && pass < 3) {
        ++pass;
        y = top + (8 >> pass);
        rowStep = 16 >> pass;
      }
    }
    x = left;
    MeasureRow();
  }

  // RowsFollowInMemory: in an image as wide as the screen at its left edge, drawn row after
  // row, each row begins in picture memory where the one before it ends, so a string of
  // `length` from the pen across a row's end that stays on the screen is one piece there,
  // written as any other.
  bool RowsFollowInMemory(std::size_t length) const {
    return !interlaced && left == 0 && right == kWidth && !screen.empty() && y < kHeight &&
           kWidth * y + x + static_cast<std::int64_t>(length) <= kWidth * kHeight;
  }

  // The pen moved on by `length` pixels, across rows as Draw moves it (a pen already right of
  // its row's end, in an image of width 0, goes on along the row).
  void MoveAlong(std::size_t length) {
    auto rest = static_cast<std::int64_t>(length);
    while (rest > 0 && x < right && x + rest >= right) {
      rest -= right - x;
      NextRow();
    }
    x += rest;
  }

  // BelowTheScreenForGood: below the screen in a picture drawn row after row (or in its last
  // interlace pass) every row still to come is off the screen too, so a string only moves the
  // pen, across rows or not.
  bool BelowTheScreenForGood() const { return y >= kHeight && (!interlaced || pass == 3); }

  // TwoPiecesAcrossARowEnd: a string from the pen that runs past the end of a row on the
  // screen into the next row, but not past that one's end, is two runs of picture memory (the
  // row's end and the next row's start), each written in one piece: what an interlaced
  // image, or one narrower than the screen, does at every row's end.
  bool TwoPiecesAcrossARowEnd(std::size_t length) const {
    const std::int64_t stop = x + static_cast<std::int64_t>(length);
    return fastLimit == right && x < right && stop > right && stop - right < right - left;
  }
  void DrawInTwoPieces(const std::uint8_t* from, std::size_t length) {
    const auto first = static_cast<std::size_t>(right - x);
    std::memcpy(screen.data() + rowOffset + x, from, first);
    NextRow();
    if (y < kHeight) std::memcpy(screen.data() + rowOffset + x, from + first, length - first);
    x += static_cast<std::int64_t>(length - first);
  }

  // One pixel at the pen, the pen moved on. Returns where it was written, kNowhere when off
  // the screen.
  std::uint32_t Draw(unsigned value) {
    std::uint32_t at = kNowhere;
    if (x < kWidth && y < kHeight) {
      at = static_cast<std::uint32_t>(kWidth * y + x);
      if (!screen.empty()) {
        screen[at] = static_cast<std::uint8_t>(value);
      } else {
        PutScreenByte(at, static_cast<std::uint8_t>(value));  // not in mode 13h: its failure
      }
    }
    if (++x == right) NextRow();
    return at;
  }

  // A string pixel by pixel, across edges and rows. Returns where it lies in picture memory
  // when it came out there whole and in one piece, else kNowhere.
  [[gnu::noinline]] std::uint32_t DrawString(const std::uint8_t* from, std::size_t length) {
    const std::uint32_t start = Draw(from[0]);
    bool whole = start != kNowhere;
    for (std::size_t i = 1; i < length; ++i) {
      whole &= Draw(from[i]) == start + i;
    }
    return whole ? start : kNowhere;
  }
};

// ---- Writing clean strings ------------------------------------------------------------------

// A clean string knows its length and first character, and where in picture memory it was
// last drawn whole: such a string is copied from there with word copies, or spelled
// backwards from its last character only as far as an entry that was drawn. The writers
// below take the call's tables and picture memory as plain values, so the code loops keep
// them in registers.

// CopyFromAnyDrawnPlace: a string that was drawn is copied from there however close behind
// the pen that is. A word load of bytes written only just before waits for those stores to
// land, but that costs less than spelling the string and a test, often guessed wrong, of
// whether to.

// Sixteen bytes, which the copies below move as one.
struct TwoWords {
  std::uint64_t low, high;
};

// CopyShortRun: a run of 4 to 64 bytes copied with four loads and four stores of 4 bytes (up
// to 7), 8 bytes (up to 15) or 16 bytes: at its start, one and two words along (held back so
// as to end with the run at the latest) and at its end, so for these lengths the pieces cover
// it without a loop. The run was drawn earlier in this image and the place it goes to has not
// been, so the two never overlap.
inline void CopyShortRun(std::uint8_t* out, const std::uint8_t* from, std::size_t length) {
  const auto fourMoves = [&]<typename Word>(Word) {
    constexpr std::size_t kSize = sizeof(Word);
    const std::size_t last = length - kSize;
    const std::size_t second = std::min(kSize, last);
    const std::size_t third = std::min(2 * kSize, last);
    Word a, b, c, d;
    std::memcpy(&a, from, kSize);
    std::memcpy(&b, from + second, kSize);
    std::memcpy(&c, from + third, kSize);
    std::memcpy(&d, from + last, kSize);
    std::memcpy(out, &a, kSize);
    std::memcpy(out + second, &b, kSize);
    std::memcpy(out + third, &c, kSize);
    std::memcpy(out + last, &d, kSize);
  };
  if (length < 8) {
    fourMoves(std::uint32_t{});
  } else if (length < 16) {
    fourMoves(std::uint64_t{});
  } else {
    fourMoves(TwoWords{});
  }
}

// Copies `length` bytes (more than 3): up to 64 as a short run, longer ones in 16-byte words,
// the last word overlapping the one before. The string was drawn earlier in this image and the
// place it goes to has not been, so the two never overlap.
void CopyWords(std::uint8_t* out, const std::uint8_t* from, std::size_t length) {
  if (length <= 64) {
    CopyShortRun(out, from, length);
    return;
  }
  TwoWords word;
  for (std::size_t i = 0; i + 16 < length; i += 16) {
    std::memcpy(&word, from + i, 16);
    std::memcpy(out + i, &word, 16);
  }
  std::memcpy(&word, from + length - 16, 16);
  std::memcpy(out + length - 16, &word, 16);
}

// A clean string of 1 to 3 characters, the most common in photographs, from its own entry
// alone: its last, before-last and first characters, written in that order without a test
// (for 1 and 2 characters the later writes land on the earlier ones' places and agree).
inline void WriteShort(std::uint8_t* out, TableEntry entry, std::size_t length) {
  out[length - 1] = entry.Suffix();
  out[length >= 2 ? length - 2 : 0] = entry.BeforeLast();
  out[0] = entry.First();
}

// A clean string `entry` of more than 3 characters into out[0, length): copied from where it
// or the string it begins with was drawn, the rest spelled backwards from its last character.
[[gnu::noinline]] void WriteLong(const Tables& tables, const std::uint8_t* screen,
                                 std::uint8_t* out, TableEntry entry, std::size_t length) {
  while (length > 3) {
    if (const std::uint32_t at = entry.DrawnAt(); at != kNowhere) {
      CopyWords(out, screen + at, length);
      return;
    }
    out[--length] = entry.Suffix();
    entry = tables.table[entry.Prefix()];
  }
  WriteShort(out, entry, length);
}

// A clean string: 1 to 3 characters from its entry alone. A longer one drawn nowhere (the code
// about to be defined, above all: a third or more of the pixels of the game's pictures) is the
// string it begins with, whose entry mostly knows an older place of it, and its last
// character (LastCharacterFirst: the last character is stored in any case, and stored again
// by the copy when the string itself was drawn, so it needs no test of its own). A copy of up
// to 64 characters is made in line (CopyShortRun), anything else out of line.
inline void WriteString(const Tables& tables, const std::uint8_t* screen, std::uint8_t* out,
                        TableEntry entry) {
  const std::size_t length = entry.Length();
  if (length <= 3) [[likely]] {
    WriteShort(out, entry, length);
    return;
  }
  out[length - 1] = entry.Suffix();
  const bool drawnNowhere = entry.DrawnNowhere();
  const TableEntry from = drawnNowhere ? tables.table[entry.Prefix()] : entry;
  const std::size_t rest = length - drawnNowhere;
  if (const std::uint32_t at = from.DrawnAt(); at != kNowhere && rest - 4 <= 64 - 4) [[likely]] {
    CopyShortRun(out, screen + at, rest);
    return;
  }
  WriteLong(tables, screen, out, from, rest);
}

// RootsAsEntries: the root codes are entries of length 1 that point to themselves while an
// image is decoded, so a walk past a root stays on it, and the clear and end codes entries of
// length 0, so the loops need no test of their own to leave them to the careful step. What
// they held before is put back when the image ends, for a later image with more root codes,
// whose walks may read them.
class RootsAsEntries {
 public:
  RootsAsEntries(Tables& tables, unsigned firstFree) : tables_(tables), count_(firstFree) {
    std::memcpy(saved_, tables.table.data(), count_ * sizeof(TableEntry));
    const unsigned clearCode = count_ - 2;
    for (unsigned c = 0; c < count_; ++c) {
      tables.table[c] = TableEntry::Make(c, c, c, c, c < clearCode ? 1 : 0, kNowhere);
    }
  }
  ~RootsAsEntries() { std::memcpy(tables_.table.data(), saved_, count_ * sizeof(TableEntry)); }
  RootsAsEntries(const RootsAsEntries&) = delete;
  RootsAsEntries& operator=(const RootsAsEntries&) = delete;

 private:
  Tables& tables_;
  unsigned count_;
  // Only the first count_ are written and read back, so the room is left unfilled (16 KiB
  // of zeros for every frame otherwise).
  std::uint64_t saved_[kTableSize / 2 + 2];
  static_assert(sizeof(TableEntry) == sizeof(std::uint64_t));
};

// The walk exactly as the rules make it, for a string that may reach entries from before the
// last clear code: collected last first into the pixel stack, ending at a root code. Returns
// the string's start in the stack (it ends at the top), or nullptr when the walk would need
// more room than the stack has.
[[gnu::noinline]] const std::uint8_t* WalkAsTheRulesSay(Tables& tables, unsigned code,
                                                        unsigned nextFree, unsigned oldCode,
                                                        unsigned firstChar, unsigned firstFree,
                                                        unsigned& root) {
  std::uint8_t* const top = tables.pixelStack.data() + kStackEntries + 1;
  std::uint8_t* from = top;
  unsigned current = code;
  if (code == nextFree) {
    // The code about to be defined: the string of oldCode and its own first character.
    *--from = static_cast<std::uint8_t>(firstChar);
    current = oldCode;
  }
  while (current >= firstFree) {
    if (from == top - kStackEntries) return nullptr;
    *--from = tables.table[current].Suffix();
    current = tables.table[current].Prefix();
  }
  root = current;
  *--from = static_cast<std::uint8_t>(current);
  return from;
}

// Waits, after the first pixel of a frame at the screen's origin, for the time between
// frames; the first such frame of the call does not wait.
void FrameWait(Tables& tables) {
  if (!tables.delayArmed) {
    tables.delayArmed = true;
    return;
  }
  const float t0 = ReadTimer();
  WaitForTimerPast(t0, tables.frameDelay);
}

// ---- The code loops -------------------------------------------------------------------------

// What the code loops carry from code to code. Each loop copies it in and back out
// (GiveBack), so within the loop it lives in registers, not in memory that every pixel written
// might overwrite.
struct CodeStream {
  BitReader reader;
  unsigned codeSize = 0;  // the code mask is always 2^codeSize - 1
  unsigned nextFree = 0;
  unsigned code = 0;  // the code read last, not yet drawn
  // The entry the next string completes, made ready from the previous one (PendingEntryAfter):
  // the previous code as its prefix, that string's last and first characters, its length
  // plus one (0: not clean) and where it was drawn; only its suffix is missing.
  TableEntry pending;
  // Where the next string must begin for the new entry to lie where `pending` says, kNowhere
  // when it cannot.
  std::uint32_t expectAt = kNowhere;
  bool ranOut = false;
};

// Copies a loop's stream field by field. A copy of the whole struct loads it in wider pieces
// than the fields were stored in one by one a moment before, and waits for every store to
// land.
inline void GiveBack(CodeStream& to, const CodeStream& from) {
  to.reader.bits = from.reader.bits;
  to.reader.count = from.reader.count;
  to.reader.pos = from.reader.pos;
  to.codeSize = from.codeSize;
  to.nextFree = from.nextFree;
  to.code = from.code;
  to.pending = from.pending;
  to.expectAt = from.expectAt;
  to.ranOut = from.ranOut;
}
// GiveBack names every field: these bindings do not compile once a field is added to
// CodeStream or BitReader, until it is added to GiveBack too and counted here.
[[maybe_unused]] void GiveBackNamesEveryField(CodeStream& stream) {
  [[maybe_unused]] auto& [reader, codeSize, nextFree, code, pending, expectAt, ranOut] = stream;
  [[maybe_unused]] auto& [bits, count, pos] = reader;
}

// What stays the same through one image, and the pen, which moves only now and then.
struct ImageContext {
  Tables& tables;
  GifFile& file;
  SubBlock& block;
  Pen& pen;
  std::uint8_t* screen;
  unsigned clearCode, endCode, firstFree, startCodeSize;
};

// The next code into stream.code; false when the stream has run out (kStreamRanOut).
inline bool ReadCode(CodeStream& stream, ImageContext& image) {
  if (stream.reader.count < stream.codeSize) [[unlikely]] {
    stream.reader.LoadWord();
    if (stream.reader.pos > image.block.end) {
      BitReader copy = stream.reader;
      if (!RefillPastBlockEnd(copy, image.file, image.block, stream.codeSize)) {
        stream.ranOut = true;
        return false;
      }
      stream.reader = copy;
    }
  }
  stream.code = static_cast<unsigned>(stream.reader.bits) & ((1u << stream.codeSize) - 1);
  stream.reader.bits >>= stream.codeSize;
  stream.reader.count -= stream.codeSize;
  return true;
}

// After a clean string of `code` (its entry `e`) drawn at `at`: the next entry made ready.
inline void PrepareAfterClean(CodeStream& stream, unsigned code, TableEntry e, std::uint32_t at) {
  stream.pending = PendingEntryAfter(code, e, at);
  stream.expectAt = at == kNowhere ? kNowhere : at + e.Length();
}

// After a string that is not clean (its walk ended at `root`): the next entry is not clean
// either and lies nowhere.
inline void PrepareAfterUnclean(CodeStream& stream, unsigned code, unsigned root) {
  stream.pending = TableEntry::Make(code, 0, 0, root, 0, kNowhere);
  stream.expectAt = kNowhere;
}

// The entry of stream.code when it is a clean string the loops below can take: a code below
// nextFree (the clear and end codes are entries of length 0, RootsAsEntries), or the code
// about to be defined after a clean string, whose entry (the previous string and that
// string's first character) is made now so it is drawn like any other; the entry made after
// it is the same. A zero entry when they cannot take it.
inline TableEntry CleanEntry(CodeStream& stream, Tables& tables) {
  if (stream.code < stream.nextFree) [[likely]] {
    return tables.table[stream.code];
  }
  const TableEntry p = stream.pending;
  if (stream.code != stream.nextFree || p.Length() == 0) return TableEntry{};
  const TableEntry entry =
      TableEntry::Make(p.Prefix(), p.First(), p.BeforeLast(), p.First(), p.Length(), kNowhere);
  tables.table[stream.code] = entry;
  return entry;
}

// After a string whose first character is `first`: the new entry, the pending one completed
// with that character as its suffix, in one store, with `drawn` as its drawn-at field (0:
// where `pending` says, kDrawnNowhere: nowhere). Once nextFree has reached 4096 no entry is
// made and the width stays 12 bits.
inline void AddEntry(CodeStream& stream, Tables& tables, std::uint8_t first, std::uint64_t drawn) {
  if (stream.nextFree < kTableSize) {
    tables.table[stream.nextFree].bits = stream.pending.bits | kSuffix.Put(first) | drawn;
    ++stream.nextFree;
    if (stream.nextFree >= WidenAt(stream.codeSize)) ++stream.codeSize;
  }
}
// The same after a string drawn at `at`: the entry lies where `pending` says when this
// string followed the previous one there.
inline void AddEntryDrawnAt(CodeStream& stream, Tables& tables, std::uint8_t first,
                            std::uint32_t at) {
  AddEntry(stream, tables, first, at == stream.expectAt ? 0 : kDrawnNowhere);
}

// A clean string of stream.code, its entry `e`, drawn at `at`: the new entry, then the next
// one made ready.
inline void EndCleanString(CodeStream& stream, Tables& tables, TableEntry e, std::uint32_t at) {
  AddEntryDrawnAt(stream, tables, e.First(), at);
  PrepareAfterClean(stream, stream.code, e, at);
}

// While the pen stays in a row off the screen, a clean string only moves it on: the loop that
// pictures larger than the screen spend most of their time in. Returns at the first code it
// does not take (or at the end of the row, or when the stream runs out).
[[gnu::noinline]] void SkipHidden(CodeStream& carried, ImageContext& image) {
  CodeStream stream = carried;
  // Copied out of `image`, which the compiler must read again after every byte written.
  Tables& tables = image.tables;
  const std::int64_t right = image.pen.right;
  std::int64_t x = image.pen.x;
  // Every entry made here lies nowhere, as the strings do (NoTestInTheRow).
  stream.pending.bits |= kDrawnNowhere;
  stream.expectAt = kNowhere;
  unsigned widenAt = WidenAt(stream.codeSize);
  // OneTestForFit: with the pen left of the row's end, a string of length n fits the row when
  // n - 1, unsigned (so that a length of 0 wraps to the largest), is below the room left; a
  // pen at or right of the row's end (in an image of width 0) takes no string here at all.
  for (bool more = x < right; more;) {
    const TableEntry entry = CleanEntry(stream, tables);
    const std::int64_t stop = x + entry.Length();
    if (std::uint64_t{entry.Length()} - 1 >= static_cast<std::uint64_t>(right - x)) break;
    x = stop;
    // AddEntry, with the width's next step kept beside it (WidthByThreshold).
    if (stream.nextFree < kTableSize) {
      tables.table[stream.nextFree].bits = stream.pending.bits | kSuffix.Put(entry.First());
      if (++stream.nextFree >= widenAt) {
        ++stream.codeSize;
        widenAt = WidenAt(stream.codeSize);
      }
    }
    stream.pending = PendingEntryAfter(stream.code, entry, kNowhere);
    if (stop == right) {
      image.pen.NextRow();
      x = image.pen.x;
      ReadCode(stream, image);
      break;
    }
    if (!ReadCode(stream, image)) break;
  }
  image.pen.x = x;
  GiveBack(carried, stream);
}

// DrawAcrossRowEnd: a clean string from the pen that ends exactly at the end of a row on the
// screen, or runs past it as the careful step would write it in one piece (RowsFollowInMemory)
// or in two (TwoPiecesAcrossARowEnd), is drawn here and the pen moved on to the next row, so a
// picture narrower than the screen, or drawn row after row, stays in the row loop from row to
// row (WhereTheRowsEnd). Returns the pen's new place in picture memory, or -1 with nothing
// done for any other string. Out of line, with the stream handed over in memory, so the row
// loop keeps its registers for the strings within a row.
[[gnu::noinline]] std::int64_t DrawAcrossRowEnd(CodeStream& stream, ImageContext& image,
                                                TableEntry entry) {
  Pen& pen = image.pen;
  if (pen.fastLimit != pen.right) return -1;  // the row's end is not on the screen
  const std::int64_t at = pen.rowOffset + pen.x;
  const std::int64_t stop = at + entry.Length();
  if (pen.x + static_cast<std::int64_t>(entry.Length()) == pen.right ||
      pen.RowsFollowInMemory(entry.Length())) {
    const auto drawnAt = static_cast<std::uint32_t>(at);
    WriteString(image.tables, image.screen, image.screen + at, entry);
    AddEntry(stream, image.tables, entry.First(), 0);
    stream.pending = PendingEntryAfter(stream.code, entry, drawnAt);
    pen.MoveAlong(entry.Length());
  } else if (pen.TwoPiecesAcrossARowEnd(entry.Length())) {
    std::uint8_t* const from = image.tables.pixelStack.data() + kStackEntries + 1 - entry.Length();
    WriteString(image.tables, image.screen, from, entry);
    AddEntry(stream, image.tables, entry.First(), kDrawnNowhere);
    stream.pending = PendingEntryAfter(stream.code, entry, kNowhere);
    pen.DrawInTwoPieces(from, entry.Length());
  } else {
    return -1;
  }
  const std::int64_t next = pen.rowOffset + pen.x;
  if (next != stop) stream.pending.bits |= kDrawnNowhere;  // the next string does not follow it
  return next;
}

// While clean strings fit the pen's row on the screen they go straight into picture memory:
// the loop that pictures on the screen spend most of their time in. The loop counts in
// picture memory rather than in columns, so the pen's place and the row's start take one
// register. With kAcrossRowEnds, the string that reaches the row's end moves the pen on to
// the next row here (DrawAcrossRowEnd); without, it is left to the careful step, which moves
// the pen on. The first suits images narrower than the screen, which meet a row's end every
// few codes; the second leaves the loop a register more, which an interlaced picture as wide as
// the screen gains more from (WhereTheRowsEnd in DecodeImage). Each string here follows the
// one before it in picture memory, so only the first in a row needs the test of where the next
// entry lies (NoTestInTheRow). Returns at the first code it does not take (or when the stream
// runs out).
template <bool kAcrossRowEnds>
[[gnu::noinline]] void DrawInRow(CodeStream& carried, ImageContext& image) {
  CodeStream stream;
  GiveBack(stream, carried);
  // Copied out of `image`, which the compiler must read again after every byte written.
  Tables& tables = image.tables;
  std::uint8_t* const screen = image.screen;
  std::int64_t lastAt = image.pen.rowOffset + image.pen.runLimit;
  std::int64_t at = image.pen.rowOffset + image.pen.x;
  if (stream.expectAt != at) stream.pending.bits |= kDrawnNowhere;
  for (;;) {
    const TableEntry entry = CleanEntry(stream, tables);
    const std::int64_t stop = at + entry.Length();
    if (entry.Length() == 0 || stop > lastAt) [[unlikely]] {
      if (!kAcrossRowEnds || entry.Length() == 0) break;
      image.pen.x = at - image.pen.rowOffset;
      CodeStream across;
      GiveBack(across, stream);
      const std::int64_t next = DrawAcrossRowEnd(across, image, entry);
      if (next < 0) break;
      GiveBack(stream, across);
      at = next;
      lastAt = image.pen.rowOffset + image.pen.runLimit;
    } else {
      const auto drawnAt = static_cast<std::uint32_t>(at);
      WriteString(tables, screen, screen + at, entry);
      AddEntry(stream, tables, entry.First(), 0);
      stream.pending = PendingEntryAfter(stream.code, entry, drawnAt);
      at = stop;
    }
    if (!ReadCode(stream, image)) break;
  }
  stream.expectAt = static_cast<std::uint32_t>(at);
  image.pen.x = at - image.pen.rowOffset;
  GiveBack(carried, stream);
}

// A clear code (or the start of the image): a run of clear codes counts as one; the tables
// are not erased. The next code is a single pixel that makes no table entry, and a frame that
// starts at the screen's origin waits after it. False when the image ends here.
bool StartAfterClear(CodeStream& stream, ImageContext& image) {
  while (stream.code == image.clearCode) {
    stream.nextFree = image.firstFree;
    stream.codeSize = image.startCodeSize;
    if (!ReadCode(stream, image)) return false;
  }
  if (stream.code == image.endCode) return false;
  Pen& pen = image.pen;
  const bool atOrigin = pen.x == 0 && pen.y == 0;
  std::uint32_t at = kNowhere;
  if (pen.x < kWidth && pen.y < kHeight) {
    at = static_cast<std::uint32_t>(kWidth * pen.y + pen.x);
    PutScreenByte(at, static_cast<std::uint8_t>(stream.code));
  }
  if (stream.code < image.clearCode) {
    PrepareAfterClean(stream, stream.code, image.tables.table[stream.code], at);
  } else {
    PrepareAfterUnclean(stream, stream.code, stream.code);
  }
  if (atOrigin) FrameWait(image.tables);
  if (++pen.x == pen.right) pen.NextRow();
  // "minCodeSize 0 and 1" (for 2 and up nextFree is below the width's threshold here).
  if (stream.nextFree >= WidenAt(stream.codeSize)) ++stream.codeSize;
  return true;
}

// How a code the careful way went: drawn, or the image ends with a result.
using Step = std::optional<DecodeResult>;
constexpr Step kDrawn = std::nullopt;

// One code the loops above did not take, the careful way: control codes, the code about to be
// defined, strings that do not fit the row or lie across the screen's edge, strings of a
// damaged stream.
Step DrawCarefully(CodeStream& stream, ImageContext& image) {
  Tables& tables = image.tables;
  Pen& pen = image.pen;
  const unsigned code = stream.code;
  if (code - image.clearCode < 2u) {
    if (code == image.endCode) return DecodeResult::ImageEnded;
    if (!StartAfterClear(stream, image)) {
      return stream.ranOut ? kStreamRanOut : DecodeResult::ImageEnded;
    }
    return kDrawn;
  }
  if (code > stream.nextFree) return DecodeResult::StreamBroken;
  const TableEntry entry = CleanEntry(stream, tables);
  std::uint8_t* const stackTop = tables.pixelStack.data() + kStackEntries + 1;
  if (entry.Length() == 0) {
    // A string that may reach entries from before the clear code.
    unsigned root = 0;
    const std::uint8_t* from =
        WalkAsTheRulesSay(tables, code, stream.nextFree, stream.pending.Prefix(),
                          stream.pending.First(), image.firstFree, root);
    if (from == nullptr) return kWalkLongerThanTheStack;
    pen.DrawString(from, static_cast<std::size_t>(stackTop - from));
    // The root may be a code of 256 or more; the entry keeps the character, its low 8 bits.
    AddEntryDrawnAt(stream, tables, static_cast<std::uint8_t>(root), kNowhere);
    PrepareAfterUnclean(stream, code, root);
    return kDrawn;
  }
  // A clean string: in the row on the screen, across rows that follow each other in picture
  // memory, in the row off the screen, or across an edge.
  const std::int64_t stop = pen.x + entry.Length();
  std::uint32_t at = kNowhere;
  if (stop <= pen.fastLimit) {
    at = pen.rowOffset + static_cast<std::uint32_t>(pen.x);
    WriteString(tables, image.screen, image.screen + at, entry);
  } else if (pen.RowsFollowInMemory(entry.Length())) {
    at = pen.rowOffset + static_cast<std::uint32_t>(pen.x);
    WriteString(tables, image.screen, image.screen + at, entry);
    pen.MoveAlong(entry.Length());
    EndCleanString(stream, tables, entry, at);
    return kDrawn;
  } else if (pen.BelowTheScreenForGood()) {
    pen.MoveAlong(entry.Length());
    EndCleanString(stream, tables, entry, kNowhere);
    return kDrawn;
  } else if (pen.TwoPiecesAcrossARowEnd(entry.Length())) {
    std::uint8_t* const from = stackTop - entry.Length();
    WriteString(tables, image.screen, from, entry);
    pen.DrawInTwoPieces(from, entry.Length());
    EndCleanString(stream, tables, entry, kNowhere);
    return kDrawn;
  } else if (pen.x < pen.hiddenFrom || stop > pen.right) {
    std::uint8_t* const from = stackTop - entry.Length();
    WriteString(tables, image.screen, from, entry);
    at = pen.DrawString(from, entry.Length());
    EndCleanString(stream, tables, entry, at);
    return kDrawn;
  }
  pen.x = stop;
  if (stop == pen.right) pen.NextRow();
  EndCleanString(stream, tables, entry, at);
  return kDrawn;
}

}  // namespace

DecodeResult DecodeImage(DecoderState& state, GifFile& file, const ImageDescriptor& descriptor,
                         int minCodeSize) {
  if (minCodeSize < 0 || minCodeSize > kWidestMinCodeSize) return kCodesTooWide;

  Tables& tables = state.tables();
  const unsigned clearCode = 1u << minCodeSize;
  const std::span<std::uint8_t> screen = PictureMemory();
  SubBlock block;
  Pen pen(descriptor, screen);
  ImageContext image{tables,        file,          block,
                     pen,           screen.data(), clearCode,
                     clearCode + 1, clearCode + 2, static_cast<unsigned>(minCodeSize) + 1};
  const RootsAsEntries roots(tables, image.firstFree);

  CodeStream stream;
  stream.reader.pos = block.bytes;
  stream.codeSize = image.startCodeSize;
  stream.nextFree = image.firstFree;

  // WhereTheRowsEnd: the row loop moves on across rows' ends itself unless the image is an
  // interlaced one as wide as the screen, whose strings mostly stay within a row.
  const bool acrossRowEnds = !descriptor.interlaced || descriptor.imageWidth < kWidth;
  if (!ReadCode(stream, image)) return kStreamRanOut;
  // FirstCodeAsAfterAClear: whether or not the stream begins with a clear code, its first
  // code is taken as the code that follows one.
  if (!StartAfterClear(stream, image)) {
    return stream.ranOut ? kStreamRanOut : DecodeResult::ImageEnded;
  }
  for (;;) {
    if (!ReadCode(stream, image)) return kStreamRanOut;
    if (pen.x >= pen.hiddenFrom) {
      SkipHidden(stream, image);
    } else if (acrossRowEnds) {
      DrawInRow<true>(stream, image);
    } else {
      DrawInRow<false>(stream, image);
    }
    if (stream.ranOut) return kStreamRanOut;
    if (const Step ended = DrawCarefully(stream, image)) return *ended;
  }
}

}  // namespace laia::picture
