#include "picture/show_gif.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "picture/decode_image.h"
#include "picture/gif_file.h"
#include "services/services.h"

namespace laia {

namespace {

// One line at the text cursor of whatever mode is on at the moment.
void PrintMessage(std::string_view message) {
  NoteEvent("message " + std::string(message));
  PrintText(message, true);
}

// True when the file exists and its first 16 bytes are not all zero (bytes a short file
// lacks count as zero). The file is only opened for reading, and closed again.
bool PictureFileFound(const std::string& name) {
  const std::optional<FileNumber> number = OpenFileForReading(name);
  if (!number) return false;
  picture::GifFile file(*number);
  std::array<std::uint8_t, 16> head{};
  file.ReadBlock(head.data(), head.size());
  for (std::uint8_t byte : head) {
    if (byte != 0) return true;
  }
  return false;
}

// The colour table as the file stores it: red, green, blue per entry, 0..255 each.
struct ColourTable {
  std::array<std::uint8_t, 3 * 256> bytes{};
  int colourCount = 0;
};

void ReadColourTable(picture::GifFile& file, int sizeBits, ColourTable& table) {
  table.colourCount = 1 << ((sizeBits & 7) + 1);
  file.ReadBlock(table.bytes.data(), static_cast<std::size_t>(3 * table.colourCount));
}

// The VGA DAC takes 6-bit components: each file byte divided by four, entry after entry from
// register 0; registers beyond the table keep their values.
void LoadColourRegisters(const ColourTable& table) {
  std::array<std::uint8_t, 3 * 256> components;
  const auto count = static_cast<std::size_t>(3 * table.colourCount);
  for (std::size_t i = 0; i < count; ++i) components[i] = table.bytes[i] / 4;
  SetColourIndex(0);
  PutColourComponents(std::span(components.data(), count));
}

}  // namespace

void ShowGif(std::string_view fileName, float frameDelay) {
  NoteEvent("picture " + std::string(fileName));

  // The decoder's tables live for this call only, and carry over from image to image within it.
  picture::DecoderState decoder(frameDelay);

  std::string name(fileName);
  if (name.find('.') == std::string::npos) name += ".GIF";

  if (!PictureFileFound(name)) {
    PrintMessage("File Not Found");
    return;
  }
  const std::optional<FileNumber> number = OpenFileForReading(name);
  if (!number) {  // gone between the two openings
    PrintMessage("File Not Found");
    return;
  }
  picture::GifFile file(*number);

  std::array<std::uint8_t, 6> header{};
  file.ReadBlock(header.data(), header.size());
  if (header[0] != 'G' || header[1] != 'I' || header[2] != 'F') {
    PrintMessage("Not a GIF file.");
    return;
  }

  // Logical screen descriptor: only the global table's flag and size are used.
  file.ReadWord();
  file.ReadWord();
  const std::uint8_t screenPacked = file.ReadByte();
  file.ReadByte();  // background colour index
  file.ReadByte();  // pixel aspect ratio
  ColourTable colourTable;
  bool hasColourTable = false;
  colourTable.colourCount = 1 << ((screenPacked & 7) + 1);
  if ((screenPacked & 0x80) != 0) {
    hasColourTable = true;
    ReadColourTable(file, screenPacked, colourTable);
  }

  bool screenReady = false;
  for (;;) {
    if (file.AtEnd()) return;
    const std::uint8_t introducer = file.ReadByte();
    switch (introducer) {
      case 0x00:  // the terminator behind an image's data, or padding
        break;
      case 0x2C: {
        picture::ImageDescriptor descriptor;
        descriptor.imageLeft = file.ReadWord();
        descriptor.imageTop = file.ReadWord();
        descriptor.imageWidth = file.ReadWord();
        descriptor.imageHeight = file.ReadWord();
        const std::uint8_t packed = file.ReadByte();
        if ((packed & 0x80) != 0) {
          hasColourTable = true;
          ReadColourTable(file, packed, colourTable);
        }
        descriptor.interlaced = (packed & 0x40) != 0;
        const int minCodeSize = file.ReadByte();
        if (!screenReady) {
          SetScreenMode(kPictureMode);
          screenReady = true;
        }
        if (hasColourTable) LoadColourRegisters(colourTable);
        if (picture::DecodeImage(decoder, file, descriptor, minCodeSize) ==
            picture::DecodeResult::StreamBroken) {
          return;
        }
        break;
      }
      case 0x3B:  // trailer
        return;
      case 0x21: {  // extension: label and sub-blocks, all skipped
        file.ReadByte();
        std::array<std::uint8_t, 255> skipped{};
        for (std::uint8_t length = file.ReadByte(); length != 0; length = file.ReadByte()) {
          file.ReadBlock(skipped.data(), length);
        }
        break;
      }
      default:
        PrintMessage("Unknown GIF extension type.");
        return;
    }
  }
}

}  // namespace laia
