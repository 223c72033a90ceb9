// The drawing kit behind every picture of the game: a 320 x 200 canvas of colour-register
// numbers, a palette in the adapter's 6-bit steps, shaded shapes, ordered dithering, the
// sprite grids of Laia, Tanky and the people they meet, and a caption font of our own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace laia::picgen {

inline constexpr int kWidth = 320;
inline constexpr int kHeight = 200;

// A colour as the VGA colour registers hold it: red, green, blue, 0..63 each.
struct Rgb6 {
  int r = 0, g = 0, b = 0;
  bool operator==(const Rgb6&) const = default;
};

// Stored in a file as value * 4 plus the top bits again, so 63 becomes 255 and the game's
// division by four gives the 6-bit value back exactly.
inline std::uint8_t ToFileByte(int v6) {
  v6 = v6 < 0 ? 0 : (v6 > 63 ? 63 : v6);
  return static_cast<std::uint8_t>(v6 * 4 + (v6 >> 4));
}

struct Palette {
  std::array<Rgb6, 256> entry{};
  bool operator==(const Palette&) const = default;
  void Set(int index, Rgb6 c) { entry[static_cast<std::size_t>(index)] = c; }
  // Entries first..first+count-1 run from `from` to `to`.
  void Ramp(int first, int count, Rgb6 from, Rgb6 to);
  // Entries through several stops, spread evenly.
  void Stops(int first, int count, const std::vector<Rgb6>& stops);
};

// Palette entries kept for the characters in every picture, so Laia, Tanky and the people
// look the same wherever they appear: the same colours, graded only by the light of the
// picture they stand in (dusk, sunrise, night). Scene colours use entries 1..14, 16..31 and
// 96..255.
namespace ink {
inline constexpr int kBlack = 0;   // the text background: always dark
inline constexpr int kWhite = 15;  // the text colour: always bright
inline constexpr int kOutline = 32;
inline constexpr int kCharacters = 42;  // entries 32..73: the characters' own colours
inline constexpr int kFirstScene = 96;
}  // namespace ink

// Puts the shared character colours (entries 32..95) and a dark 0 and white 15 in place.
void SetCharacterColours(Palette& palette);

// One image of a file: a rectangle of pixels with an optional local colour table.
struct Frame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> pixels;  // width * height, row after row
  bool interlaced = false;
  std::optional<Palette> localPalette;
};

struct Picture {
  std::string name;                      // file name, lower case, ".gif"
  std::optional<Palette> globalPalette;  // absent: every frame carries its own table
  std::vector<Frame> frames;
  std::string comment;  // written as a comment extension when not empty
  std::string story;    // one line for the storyboard
};

class Canvas {
 public:
  Canvas();
  std::uint8_t* Row(int y) { return &px_[static_cast<std::size_t>(y) * kWidth]; }
  int At(int x, int y) const;
  void Put(int x, int y, int colour);
  // Puts one of two colours by the 4 x 4 ordered dither: `t` in [0,1] is the share of `b`.
  void Dither(int x, int y, int a, int b, double t);
  // A colour of a ramp at a fractional position, dithered between neighbours.
  void RampPut(int x, int y, int first, int count, double pos);
  void FillRect(int x0, int y0, int x1, int y1, int colour);  // inclusive corners
  void FillEllipse(double cx, double cy, double rx, double ry, int colour);
  // An ellipse shaded like a lit ball: light from the upper left, ramp dark..light.
  void ShadedEllipse(double cx, double cy, double rx, double ry, int first, int count,
                     double lightX = -0.55, double lightY = -0.65);
  void FillPolygon(const std::vector<std::pair<double, double>>& points, int colour);
  // The polygon filled by a ramp running from top (pos 0) to bottom (pos 1), dithered.
  void RampPolygon(const std::vector<std::pair<double, double>>& points, int first, int count,
                   double top, double bottom, bool reverse = false);
  void Line(int x0, int y0, int x1, int y1, int colour);
  // Vertical gradient of a ramp over a band of rows.
  void VerticalRamp(int y0, int y1, int first, int count, double from = 0, double to = 1);
  // A ridge line: height per column from layered value noise; fills below it.
  void Ridge(int y0, int amplitude, double scale, unsigned seed, int first, int count,
             int yBottom = kHeight - 1);
  void Stars(int y0, int y1, int count, unsigned seed, int dim, int bright);
  // Replaces every pixel of colour `from` in a rectangle.
  void Swap(int x0, int y0, int x1, int y1, int from, int to);
  const std::vector<std::uint8_t>& Pixels() const { return px_; }

 private:
  std::vector<std::uint8_t> px_;
};

// Deterministic noise in [0,1) for textures: the same inputs give the same value everywhere.
double Hash01(int x, int y, unsigned seed);
double ValueNoise(double x, double y, unsigned seed);

// ---- Sprites --------------------------------------------------------------------------------

// A grid of letters, each naming a shared character colour ('.' is clear). Grids face right.
struct Sprite {
  std::vector<std::string> rows;
  int Width() const { return rows.empty() ? 0 : static_cast<int>(rows[0].size()); }
  int Height() const { return static_cast<int>(rows.size()); }
};

int SpriteInk(char letter);  // the palette entry of a grid letter, -1 for clear

// Draws a sprite with its top left at (x, y), `scale` pixels per grid cell, mirrored when
// `flip`, with a one-pixel dark outline around its silhouette.
void DrawSprite(Canvas& canvas, const Sprite& sprite, int x, int y, int scale = 1,
                bool flip = false, bool outline = true);

namespace sprites {
const Sprite& LaiaStand();
const Sprite& LaiaWalk();
const Sprite& LaiaSwing();
const Sprite& LaiaCast();
const Sprite& LaiaCheer();
const Sprite& LaiaReach();
const Sprite& LaiaHurt();
const Sprite& TankyIdle();
const Sprite& TankyFire();
const Sprite& TankyCheer();
const Sprite& Villager();  // the man in the brown hat
const Sprite& OldMan();    // the bearded man in blue
const Sprite& Wizard();
const Sprite& WizardRaise();  // holding something up in his right hand
const Sprite& WizardKneel();
const Sprite& Diamond();
}  // namespace sprites

// ---- Captions -------------------------------------------------------------------------------

// Our caption letters (capitals, digits, a little punctuation), 7 rows high.
int CaptionWidth(std::string_view text, int scale = 1);
// Draws a caption with a dark one-pixel shadow to the lower right.
void DrawCaption(Canvas& canvas, std::string_view text, int x, int y, int colour, int shadow,
                 int scale = 1);
void DrawCaptionCentred(Canvas& canvas, std::string_view text, int y, int colour, int shadow,
                        int scale = 1);
// A caption whose letters run through a ramp from top to bottom, outlined in `outline`.
void DrawRampCaption(Canvas& canvas, std::string_view text, int x, int y, int first, int count,
                     int outline, int scale);

// ---- Pictures -------------------------------------------------------------------------------

// A whole still picture: the canvas as one 320 x 200 frame at the origin.
Frame FullFrame(const Canvas& canvas, bool interlaced = false);
// The part of `canvas` inside a rectangle, as a frame at that place.
Frame PartFrame(const Canvas& canvas, int left, int top, int width, int height);

// Builds an animation: the first frame is the whole picture, every later frame starts at
// the origin (so the game waits one timer tick before it) and reaches as far right and
// down as the pixels that changed since the frame before.
// A frame may show other colours (a flash): it then carries them as a local table, and the
// next frame with the usual colours carries those again, since the game keeps the last
// table it loaded.
class Animation {
 public:
  Animation(const Canvas& first, const Palette& colours);
  void Add(const Canvas& next, const std::optional<Palette>& flash = std::nullopt);
  std::vector<Frame> Take() { return std::move(frames_); }

 private:
  Canvas shown_;
  Palette base_, current_;
  std::vector<Frame> frames_;
};

// Every picture file of the game, in a fixed order.
std::vector<Picture> AllPictures();

// The file bytes of a picture, encoded with giflib. Throws std::runtime_error on failure.
std::vector<std::uint8_t> EncodeGif(const Picture& picture);

// The groups of pictures by scene, for the storyboard and the contact sheet.
Picture MakeCredits();
Picture MakeTitle();
std::vector<Picture> MakeIntro();
std::vector<Picture> MakePlaces();
std::vector<Picture> MakeBattle();
std::vector<Picture> MakeTrades();
Picture MakeGameOver();
std::vector<Picture> MakeFinale();

}  // namespace laia::picgen
