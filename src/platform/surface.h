// A pixel surface with the handful of raster operations the game draws with.
// Colours are held as 0x00BBGGRR, the game's own notation, so nothing converts
// between game code and pixels. Every operation clips to the surface.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace platform {

using Colour = uint32_t;  // 0x00BBGGRR

struct Rect {
  int left, top, right, bottom;
};

enum class Rop { Copy, And, Xor };

class Surface {
 public:
  Surface() = default;
  Surface(int width, int height, Colour fill = 0xFFFFFF);

  int width() const { return width_; }
  int height() const { return height_; }
  const Colour* pixels() const { return pixels_.data(); }
  Colour* pixels() { return pixels_.data(); }
  Colour pixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }
  bool contains(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }

  // Where drawing has landed since the last clearDamage(), so a presenter
  // sends only that to the screen: the 16 x 16 tiles touched, one bit a tile
  // column (bit 63 also stands for any columns past it) for each tile row. A
  // new surface is all damaged. Code that writes through pixels() marks
  // what it wrote with markDamaged().
  static constexpr int kTileSize = 16;
  const std::vector<uint64_t>& damage() const { return damage_; }
  bool damaged() const;
  void clearDamage();
  void markDamaged(Rect r);

  void setPixel(int x, int y, Colour c) {
    if (!contains(x, y)) return;
    pixels_[static_cast<size_t>(y) * width_ + x] = c;
    markOnSurface(x, y, x + 1, y + 1);
  }

  // Covers left..right-1, top..bottom-1.
  void fillRect(Rect r, Colour c);

  // Copies src rectangle s onto dst rectangle d. A source with left > right
  // (top > bottom) is read right to left (bottom to top), giving a mirrored
  // (upside-down) picture. d is either the size of s or twice it; in the
  // latter case every source pixel becomes a 2x2 block.
  void blit(const Surface& src, Rect s, Rect d, Rop rop);

  // blit of a W x H block with Rop::Copy, neither mirrored nor flipped: the
  // floor tiles, tens of thousands a second in a replay, as a few straight
  // moves a row with nothing to decide. Past an edge it is blit.
  template <int W, int H>
  void copyBlock(const Surface& src, int sx, int sy, int dx, int dy) {
    if (dx < 0 || dy < 0 || dx + W > width_ || dy + H > height_ || sx < 0 || sy < 0 || sx + W > src.width_ ||
        sy + H > src.height_ || &src == this)
      return blit(src, {sx, sy, sx + W, sy + H}, {dx, dy, dx + W, dy + H}, Rop::Copy);
    markOnSurface(dx, dy, dx + W, dy + H);
    const size_t dPitch = width_, sPitch = src.width_;  // held apart: a pixel store could be a width, for all the compiler knows
    Colour* d = pixels_.data() + dy * dPitch + dx;
    const Colour* s = src.pixels_.data() + sy * sPitch + sx;
    for (int y = 0; y < H; ++y, d += dPitch, s += sPitch) std::memcpy(d, s, W * sizeof(Colour));
  }

  // Ellipse inscribed in the half-open box; outline in pen, optionally filled.
  void ellipse(Rect box, Colour pen, std::optional<Colour> brush);

  void moveTo(int x, int y) {
    penX_ = x;
    penY_ = y;
  }
  // Draws from the pen position to (x, y), leaving out the end point.
  void lineTo(int x, int y, Colour pen);

  // Paints every pixel 4-connected to (x, y) that is not `border`.
  void floodFill(int x, int y, Colour border, Colour brush);

 private:
  // markDamaged for a rectangle known to lie on the surface, not empty.
  void markOnSurface(int x0, int y0, int x1, int y1) {
    static_assert(kTileSize == 16);
    const unsigned c0 = std::min(unsigned(x0) >> 4, 63u), c1 = std::min(unsigned(x1 - 1) >> 4, 63u);
    const uint64_t columns = ((uint64_t(2) << c1) - 1) & ~((uint64_t(1) << c0) - 1);  // 2 << 63 is 0: all columns
    uint64_t* row = damage_.data() + (unsigned(y0) >> 4);
    uint64_t* last = damage_.data() + (unsigned(y1 - 1) >> 4);
    for (; row <= last; ++row) *row |= columns;
  }
  // setPixel, the damage left to the caller.
  void put(int x, int y, Colour c) {
    if (contains(x, y)) pixels_[static_cast<size_t>(y) * width_ + x] = c;
  }
  void blitMapped(const Surface& src, Rect s, Rect d, Rop rop, int x0, int x1, int y0, int y1);

  int width_ = 0, height_ = 0;
  std::vector<Colour> pixels_;
  std::vector<uint64_t> damage_;
  int penX_ = 0, penY_ = 0;
  // Kept to spare allocations: blit's column and row maps, ellipse's row
  // spans, the flood fill's region and its marks (all clear between calls).
  std::vector<int> scratch_;
  std::vector<uint8_t> seen_;
};

}  // namespace platform
