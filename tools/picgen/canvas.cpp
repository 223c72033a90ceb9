// Drawing on the 320 x 200 picture screen: shapes, ramps and the ordered dither that early
// VGA pictures used to fake more colours than the palette holds.
#include <algorithm>
#include <cmath>

#include "art.h"

namespace laia::picgen {
namespace {

// The 4 x 4 Bayer matrix, thresholds (v + 0.5) / 16.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// The masks repeat the matrix every four pixels from the screen origin, so dithered shapes drawn
// side by side share one unbroken pattern. Results run from 1/32 to 31/32, which means a share of
// 0 gives no pixel the second colour and a share of 1 gives it to all.
double Threshold(int x, int y) {
  return (kBayer[y & 3][x & 3] + 0.5) / 16.0;
}

// Rounds to the nearest step instead of cutting off: Lerp(0, 63, 0.5) is 31.5 and becomes 32.
int Lerp(int a, int b, double t) {
  return static_cast<int>(std::lround(a + (b - a) * t));
}

}  // namespace

void Palette::Ramp(int first, int count, Rgb6 from, Rgb6 to) {
  for (int i = 0; i < count; ++i) {
    // A ramp of one entry takes the `from` colour; without the test it would divide by zero.
    double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    Set(first + i, {Lerp(from.r, to.r, t), Lerp(from.g, to.g, t), Lerp(from.b, to.b, t)});
  }
}

void Palette::Stops(int first, int count, const std::vector<Rgb6>& stops) {
  // A single stop has no pair to blend, and stops.size() - 2 below would wrap round to a huge
  // unsigned number.
  if (stops.size() == 1) {
    for (int i = 0; i < count; ++i) Set(first + i, stops[0]);
    return;
  }
  for (int i = 0; i < count; ++i) {
    double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    double s = t * static_cast<double>(stops.size() - 1);
    // The cap lets the last entry blend fully into the last stop instead of reading past it. With
    // 3 stops and 5 entries, i = 3 gives s = 1.5, halfway between stops 1 and 2; i = 4 gives s =
    // 2, so k stays 1 and f becomes 1.
    auto k = std::min(static_cast<std::size_t>(s), stops.size() - 2);
    double f = s - static_cast<double>(k);
    const Rgb6& a = stops[k];
    const Rgb6& b = stops[k + 1];
    Set(first + i, {Lerp(a.r, b.r, f), Lerp(a.g, b.g, f), Lerp(a.b, b.b, f)});
  }
}

Canvas::Canvas() : px_(static_cast<std::size_t>(kWidth) * kHeight, 0) {}

// Outside the canvas the answer is 0, the same as a real pixel of colour 0, so callers cannot tell
// the two apart.
int Canvas::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
  return px_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)];
}

// The shapes below rely on this check for clipping, so they may run over the screen edge. A
// negative colour draws nothing, which fits the -1 that marks a clear sprite cell.
void Canvas::Put(int x, int y, int colour) {
  if (x < 0 || y < 0 || x >= kWidth || y >= kHeight || colour < 0) return;
  px_[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
      static_cast<std::uint8_t>(colour);
}

void Canvas::Dither(int x, int y, int a, int b, double t) {
  // With t = 0.5, the matrix values 0 to 7 lie under the limit, so 8 pixels of each 4 x 4 block
  // get `b`.
  Put(x, y, t > Threshold(x, y) ? b : a);
}

void Canvas::RampPut(int x, int y, int first, int count, double pos) {
  // Scales the position to ramp steps: with count 5, pos 0.6 becomes 2.4, so entries 2 and 3 are
  // mixed with a share of about 0.4 for entry 3.
  pos = std::clamp(pos, 0.0, 1.0) * (count - 1);
  int k = static_cast<int>(std::floor(pos));
  // At the top end there is no next entry to mix with; this also covers a ramp of one entry.
  if (k >= count - 1) {
    Put(x, y, first + count - 1);
    return;
  }
  Dither(x, y, first + k, first + k + 1, pos - k);
}

void Canvas::FillRect(int x0, int y0, int x1, int y1, int colour) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) Put(x, y, colour);
}

void Canvas::FillEllipse(double cx, double cy, double rx, double ry, int colour) {
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
       ++y) {
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
         ++x) {
      // Measures from the pixel's centre, which keeps the shape symmetrical: with cx = 160 and rx
      // = 10 the widest rows cover columns 150 to 169.
      double dx = (x + 0.5 - cx) / rx;
      double dy = (y + 0.5 - cy) / ry;
      if (dx * dx + dy * dy <= 1.0) Put(x, y, colour);
    }
  }
}

void Canvas::ShadedEllipse(double cx, double cy, double rx, double ry, int first, int count,
                           double lightX, double lightY) {
  // Length of the light vector, whose part towards the viewer is sqrt(0.6). Dividing by it makes
  // `lit` the cosine between the light and the surface.
  double ll = std::sqrt(lightX * lightX + lightY * lightY + 0.6);
  for (int y = static_cast<int>(std::floor(cy - ry)); y <= static_cast<int>(std::ceil(cy + ry));
       ++y) {
    for (int x = static_cast<int>(std::floor(cx - rx)); x <= static_cast<int>(std::ceil(cx + rx));
         ++x) {
      double dx = (x + 0.5 - cx) / rx;
      double dy = (y + 0.5 - cy) / ry;
      double d2 = dx * dx + dy * dy;
      if (d2 > 1.0) continue;
      // Height of a unit ball above this point, so (dx, dy, dz) is its surface normal. Points with
      // d2 above 1 must be skipped first, or the root would be of a negative number.
      double dz = std::sqrt(1.0 - d2);
      double lit = (dx * lightX + dy * lightY + dz * std::sqrt(0.6)) / ll;
      // Parts facing away from the light are clamped to 0 and land at 0.08 of the ramp, which
      // leaves a little of the second entry dithered into the shadow.
      RampPut(x, y, first, count, 0.08 + 0.92 * std::clamp(lit, 0.0, 1.0));
    }
  }
}

namespace {

// Calls `fill(y, xFrom, xTo)` for every row span inside the polygon (even-odd rule).
template <typename Fill>
void ScanPolygon(const std::vector<std::pair<double, double>>& pts, Fill fill) {
  if (pts.size() < 3) return;
  double minY = pts[0].second, maxY = pts[0].second;
  for (const auto& p : pts) {
    minY = std::min(minY, p.second);
    maxY = std::max(maxY, p.second);
  }
  // Rows are limited to the screen here; columns are left to Put.
  for (int y = std::max(0, static_cast<int>(std::floor(minY)));
       y <= std::min(kHeight - 1, static_cast<int>(std::ceil(maxY))); ++y) {
    double sy = y + 0.5;
    std::vector<double> xs;
    for (std::size_t i = 0; i < pts.size(); ++i) {
      const auto& a = pts[i];
      const auto& b = pts[(i + 1) % pts.size()];
      // One end counts as inside and the other as outside, so a corner lying exactly on the sample
      // row is not counted twice where the outline passes through it. Level edges fail both tests,
      // which also keeps the division below away from zero.
      if ((a.second <= sy && b.second > sy) || (b.second <= sy && a.second > sy)) {
        xs.push_back(a.first + (sy - a.second) / (b.second - a.second) * (b.first - a.first));
      }
    }
    std::sort(xs.begin(), xs.end());
    for (std::size_t i = 0; i + 1 < xs.size(); i += 2) {
      // Takes the pixels whose centres lie between the crossings: 10.2 and 14.8 give columns 10 to
      // 14. A span that holds no centre comes out with x1 below x0 and is dropped.
      int x0 = static_cast<int>(std::ceil(xs[i] - 0.5));
      int x1 = static_cast<int>(std::floor(xs[i + 1] - 0.5));
      if (x1 >= x0) fill(y, x0, x1);
    }
  }
}

}  // namespace

void Canvas::FillPolygon(const std::vector<std::pair<double, double>>& points, int colour) {
  ScanPolygon(points, [&](int y, int x0, int x1) {
    for (int x = x0; x <= x1; ++x) Put(x, y, colour);
  });
}

void Canvas::RampPolygon(const std::vector<std::pair<double, double>>& points, int first, int count,
                         double top, double bottom, bool reverse) {
  ScanPolygon(points, [&](int y, int x0, int x1) {
    // The gradient follows the given `top` and `bottom`, not the polygon's own extent, so several
    // polygons can share one. Rows beyond them are clamped by RampPut, and the lower limit of 1
    // avoids dividing by zero.
    double t = (y - top) / std::max(1.0, bottom - top);
    if (reverse) t = 1 - t;
    for (int x = x0; x <= x1; ++x) RampPut(x, y, first, count, t);
  });
}

void Canvas::Line(int x0, int y0, int x1, int y1, int colour) {
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // Bresenham's line in whole numbers: `dy` is held negative, and `err` tracks the drift from the
  // true line. Both ends are drawn, and equal ends give one pixel.
  int err = dx + dy;
  for (;;) {
    Put(x0, y0, colour);
    if (x0 == x1 && y0 == y1) break;
    int e2 = 2 * err;
    // Both tests use the same e2, taken before either change, so one round can step in x and y
    // together and make a diagonal move.
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void Canvas::VerticalRamp(int y0, int y1, int first, int count, double from, double to) {
  for (int y = y0; y <= y1; ++y) {
    // A band of one row uses `from`, avoiding a division by zero. Passing `from` greater than `to`
    // turns the gradient over.
    double t = y1 > y0 ? from + (to - from) * (y - y0) / (y1 - y0) : from;
    for (int x = 0; x < kWidth; ++x) RampPut(x, y, first, count, t);
  }
}

double Hash01(int x, int y, unsigned seed) {
  // Unsigned arithmetic makes the overflow wrap in a defined way, so negative coordinates work
  // too.
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                    static_cast<std::uint32_t>(y) * 668265263u + seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // Keeps 24 bits and divides by 2^24, so the result stays below 1; Stars needs that to keep x
  // under kWidth.
  return (h & 0xFFFFFF) / static_cast<double>(0x1000000);
}

double ValueNoise(double x, double y, unsigned seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  double fx = x - xi, fy = y - yi;
  // Smooths the fraction so the slope is zero at grid points and no creases show between cells:
  // 0.25 becomes about 0.156.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  double a = Hash01(xi, yi, seed), b = Hash01(xi + 1, yi, seed);
  double c = Hash01(xi, yi + 1, seed), d = Hash01(xi + 1, yi + 1, seed);
  return (a + (b - a) * fx) + ((c + (d - c) * fx) - (a + (b - a) * fx)) * fy;
}

void Canvas::Ridge(int y0, int amplitude, double scale, unsigned seed, int first, int count,
                   int yBottom) {
  for (int x = 0; x < kWidth; ++x) {
    // The weights add up to 1, so n stays in the range of the noise. The finer layers add smaller
    // bumps and sample other noise rows.
    double n = 0.6 * ValueNoise(x / scale, 0.5, seed) +
               0.3 * ValueNoise(x / scale * 2.7, 1.5, seed) +
               0.1 * ValueNoise(x / scale * 7.1, 2.5, seed);
    // High noise lifts the crest: n = 0.75 with amplitude 20 puts it 10 rows above y0.
    int top = y0 + static_cast<int>(std::lround((0.5 - n) * 2 * amplitude));
    for (int y = std::max(0, top); y <= yBottom; ++y) {
      double t = static_cast<double>(y - top) / std::max(1, yBottom - top);
      // Lit rim at the crest, darker towards the foot.
      double pos = y - top < 2 ? 1.0 : 0.85 - 0.85 * t;
      RampPut(x, y, first, count, pos);
    }
  }
}

void Canvas::Stars(int y0, int y1, int count, unsigned seed, int dim, int bright) {
  for (int i = 0; i < count; ++i) {
    // The second argument separates the draws for column, row and size, so the same seed gives the
    // same sky.
    int x = static_cast<int>(Hash01(i, 1, seed) * kWidth);
    int y = y0 + static_cast<int>(Hash01(i, 2, seed) * (y1 - y0 + 1));
    bool big = Hash01(i, 3, seed) > 0.85;
    Put(x, y, big ? bright : dim);
    if (big) {
      Put(x - 1, y, dim);
      Put(x + 1, y, dim);
      Put(x, y - 1, dim);
      Put(x, y + 1, dim);
    }
  }
}

void Canvas::Swap(int x0, int y0, int x1, int y1, int from, int to) {
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (At(x, y) == from) Put(x, y, to);
}

Frame FullFrame(const Canvas& canvas, bool interlaced) {
  Frame f;
  f.width = kWidth;
  f.height = kHeight;
  f.pixels = canvas.Pixels();
  f.interlaced = interlaced;
  return f;
}

// Parts of the rectangle outside the canvas are filled with 0, as At reports them.
Frame PartFrame(const Canvas& canvas, int left, int top, int width, int height) {
  Frame f;
  f.left = left;
  f.top = top;
  f.width = width;
  f.height = height;
  f.pixels.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      f.pixels[static_cast<std::size_t>(y) * width + x] =
          static_cast<std::uint8_t>(canvas.At(left + x, top + y));
  return f;
}

// The first frame gets no local table, so its colours must come from the picture's global one;
// current_ starts out as that same palette.
Animation::Animation(const Canvas& first, const Palette& colours)
    : shown_(first), base_(colours), current_(colours) {
  frames_.push_back(FullFrame(first));
}

void Animation::Add(const Canvas& next, const std::optional<Palette>& flash) {
  // Starting at 0 means an unchanged picture still yields a 1 x 1 frame. A single change at (100,
  // 50) yields one of 101 x 51.
  int right = 0, bottom = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      if (next.At(x, y) != shown_.At(x, y)) {
        right = std::max(right, x);
        bottom = std::max(bottom, y);
      }
  Frame f = PartFrame(next, 0, 0, right + 1, bottom + 1);
  const Palette& wanted = flash ? *flash : base_;
  // Compares with the table last put into force, so a repeated flash in the same colours carries
  // its table once.
  if (!(wanted == current_)) {
    f.localPalette = wanted;
    current_ = wanted;
  }
  frames_.push_back(std::move(f));
  // Must follow the comparison above, since the next call measures its changes against this
  // picture.
  shown_ = next;
}

}  // namespace laia::picgen
