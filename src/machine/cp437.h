// Code page 437: the character set of the adapter's font and of every text the game prints.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace laia::platform {

// The Unicode character that code page 437 byte `b` shows as a glyph. Bytes 01h-1Fh and 7Fh
// are their pictures (smileys, card suits, arrows, house), 00h is a blank.
char32_t Cp437ToUnicode(std::uint8_t b);

// The UTF-8 form of a code page 437 text, each byte as its glyph.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace laia::platform
