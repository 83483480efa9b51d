#include "platform/surface.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace platform {

Surface::Surface(int width, int height, Colour fill)
    : width_(width),
      height_(height),
      pixels_(static_cast<size_t>(width) * height, fill),
      damage_(static_cast<size_t>((height + kTileSize - 1) / kTileSize), width > 0 ? ~uint64_t(0) : 0) {}

bool Surface::damaged() const {
  return std::any_of(damage_.begin(), damage_.end(), [](uint64_t row) { return row != 0; });
}

void Surface::clearDamage() { std::fill(damage_.begin(), damage_.end(), 0); }

void Surface::markDamaged(Rect r) {
  int l = std::max(r.left, 0), t = std::max(r.top, 0);
  int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  if (l < rr && t < b) markOnSurface(l, t, rr, b);
}

namespace {

// On x86-64 the pixel loops get a second copy built for AVX2, twice the
// pixels an instruction, picked once at load time where the processor has it.
#if defined(__x86_64__) && defined(__ELF__) && defined(__GNUC__)
#define WITH_AVX2_COPY __attribute__((target_clones("avx2", "default")))
#else
#define WITH_AVX2_COPY
#endif

WITH_AVX2_COPY void FillRows(Colour* p, int pitch, int width, int rows, Colour c) {
  for (int y = 0; y < rows; ++y, p += pitch) std::fill_n(p, width, c);
}

template <Rop R>
inline void Combine(Colour& d, Colour s) {
  if constexpr (R == Rop::Copy) d = s;
  if constexpr (R == Rop::And) d &= s;
  if constexpr (R == Rop::Xor) d ^= s;
}

// One-to-one rows: plain loops over contiguous pixels that the compiler
// turns into vector code. Step -1 reads the source right to left.
struct Rows {
  Colour* dst;
  int dstPitch;
  const Colour* src;
  int srcPitch;
  int width, count;
};

template <Rop R, int Step, int Width>
inline void CopyRow(Colour* __restrict d, const Colour* __restrict s, int width) {
#if defined(__clang__)
  // Moves spelled out: clang would call memcpy for a copied row, and in
  // WebAssembly that is a loop of single words, not vector moves.
  if constexpr (R == Rop::Copy && Step == 1 && Width > 0) {
    __builtin_memcpy_inline(d, s, Width * sizeof(Colour));
    return;
  }
#endif
  const int n = Width ? Width : width;
  for (int i = 0; i < n; ++i) Combine<R>(d[i], s[Step * i]);
}

template <Rop R, int Step, int Width>
void CopyRows(Rows r) {
#pragma GCC unroll 4
  for (int y = 0; y < r.count; ++y, r.dst += r.dstPitch, r.src += r.srcPitch)
    CopyRow<R, Step, Width>(r.dst, r.src, r.width);
}

// Tiles are 16 pixels wide, faces and items 32: rows of those widths are
// loops of a fixed length, which unroll into straight vector code.
template <Rop R>
inline void CopyRowsOfAnyWidth(const Rows& r, bool reversed) {
  if (reversed) {
    if (r.width == 32) return CopyRows<R, -1, 32>(r);
    if (r.width == 16) return CopyRows<R, -1, 16>(r);
    return CopyRows<R, -1, 0>(r);
  }
  if (r.width == 32) return CopyRows<R, 1, 32>(r);
  if (r.width == 16) return CopyRows<R, 1, 16>(r);
  return CopyRows<R, 1, 0>(r);
}

WITH_AVX2_COPY void CopyAllRows(const Rows& r, Rop rop, bool reversed) {
  switch (rop) {
    case Rop::Copy: CopyRowsOfAnyWidth<Rop::Copy>(r, reversed); break;
    case Rop::And: CopyRowsOfAnyWidth<Rop::And>(r, reversed); break;
    case Rop::Xor: CopyRowsOfAnyWidth<Rop::Xor>(r, reversed); break;
  }
}

// Any other size: every pixel through the column and row maps.
template <Rop R>
void MapRows(const Colour* src, int srcWidth, int srcHeight, Colour* dst, int dstWidth, const int* sxs, int x0, int x1,
             int y0, int y1, const int* sys) {
  for (int y = y0; y < y1; ++y) {
    int sy = sys[y - y0];
    if (sy < 0 || sy >= srcHeight) continue;
    const Colour* srow = src + static_cast<size_t>(sy) * srcWidth;
    Colour* drow = dst + static_cast<size_t>(y) * dstWidth;
    for (int x = x0; x < x1; ++x) {
      int sx = sxs[x - x0];
      if (sx < 0 || sx >= srcWidth) continue;
      Combine<R>(drow[x], srow[sx]);
    }
  }
}

// Narrows [lo, hi) of destination positions to those whose source position
// first + step * (p - origin) lies in [0, size).
void ClipToSource(int& lo, int& hi, int origin, int first, int step, int size) {
  if (step > 0) {
    lo = std::max(lo, origin - first);
    hi = std::min(hi, origin - first + size);
  } else {
    lo = std::max(lo, origin + first - size + 1);
    hi = std::min(hi, origin + first + 1);
  }
}

}  // namespace

void Surface::fillRect(Rect r, Colour c) {
  int l = std::max(r.left, 0), t = std::max(r.top, 0);
  int rr = std::min(r.right, width_), b = std::min(r.bottom, height_);
  if (l >= rr || t >= b) return;
  FillRows(pixels_.data() + static_cast<size_t>(t) * width_ + l, width_, rr - l, b - t, c);
  markOnSurface(l, t, rr, b);
}

void Surface::blit(const Surface& src, Rect s, Rect d, Rop rop) {
  const int dw = d.right - d.left, dh = d.bottom - d.top;
  const bool mirrored = s.left > s.right, flipped = s.top > s.bottom;
  // The commonest copy of all (a tile, an item, a face) lies wholly on both
  // surfaces: no clipping to work out.
  {
    const int sx0 = mirrored ? s.right + 1 : s.left, sx1 = mirrored ? s.left + 1 : s.right;
    const int sy0 = flipped ? s.bottom + 1 : s.top, sy1 = flipped ? s.top + 1 : s.bottom;
    if (dw > 0 && dh > 0 && sx1 - sx0 == dw && sy1 - sy0 == dh && d.left >= 0 && d.top >= 0 && d.right <= width_ &&
        d.bottom <= height_ && sx0 >= 0 && sy0 >= 0 && sx1 <= src.width_ && sy1 <= src.height_ && &src != this) {
      markOnSurface(d.left, d.top, d.right, d.bottom);
      const Colour* sp = src.pixels_.data() + static_cast<ptrdiff_t>(s.top) * src.width_ + s.left;
      CopyAllRows({pixels_.data() + static_cast<size_t>(d.top) * width_ + d.left, width_, sp,
                   flipped ? -src.width_ : src.width_, dw, dh},
                  rop, mirrored);
      return;
    }
  }
  if (dw <= 0 || dh <= 0) return;
  const int cols = mirrored ? s.left - s.right : s.right - s.left;
  const int rows = flipped ? s.top - s.bottom : s.bottom - s.top;
  if (cols == 0 || rows == 0) return;
  int x0 = std::max(d.left, 0), x1 = std::min(d.right, width_);
  int y0 = std::max(d.top, 0), y1 = std::min(d.bottom, height_);
  if (x0 >= x1 || y0 >= y1) return;
  if (dw != cols || dh != rows || &src == this) return blitMapped(src, s, d, rop, x0, x1, y0, y1);
  // A copy reaching past an edge of either surface: the ranges clipped once,
  // then whole rows.
  const int stepX = mirrored ? -1 : 1, stepY = flipped ? -1 : 1;
  ClipToSource(x0, x1, d.left, s.left, stepX, src.width_);
  ClipToSource(y0, y1, d.top, s.top, stepY, src.height_);
  if (x0 >= x1 || y0 >= y1) return;
  markOnSurface(x0, y0, x1, y1);
  const int sx = s.left + stepX * (x0 - d.left), sy = s.top + stepY * (y0 - d.top);
  Colour* dp = pixels_.data() + static_cast<size_t>(y0) * width_ + x0;
  const Colour* sp = src.pixels_.data() + static_cast<ptrdiff_t>(sy) * src.width_ + sx;
  CopyAllRows({dp, width_, sp, stepY * src.width_, x1 - x0, y1 - y0}, rop, mirrored);
}

// Any other size: every pixel through a column and a row map, read in the
// rectangle's own direction (mirrored or upside down when reversed).
void Surface::blitMapped(const Surface& src, Rect s, Rect d, Rop rop, int x0, int x1, int y0, int y1) {
  markDamaged({x0, y0, x1, y1});
  int cols = std::abs(s.right - s.left), rows = std::abs(s.bottom - s.top);
  int dw = d.right - d.left, dh = d.bottom - d.top;
  int stepX = s.right > s.left ? 1 : -1, stepY = s.bottom > s.top ? 1 : -1;
  scratch_.resize(static_cast<size_t>((x1 - x0) + (y1 - y0)));
  int* sxs = scratch_.data();
  int* sys = sxs + (x1 - x0);
  for (int x = x0; x < x1; ++x) sxs[x - x0] = s.left + stepX * ((x - d.left) * cols / dw);
  for (int y = y0; y < y1; ++y) sys[y - y0] = s.top + stepY * ((y - d.top) * rows / dh);
  const Colour* sp = src.pixels_.data();
  switch (rop) {
    case Rop::Copy:
      MapRows<Rop::Copy>(sp, src.width_, src.height_, pixels_.data(), width_, sxs, x0, x1, y0, y1, sys);
      break;
    case Rop::And:
      MapRows<Rop::And>(sp, src.width_, src.height_, pixels_.data(), width_, sxs, x0, x1, y0, y1, sys);
      break;
    case Rop::Xor:
      MapRows<Rop::Xor>(sp, src.width_, src.height_, pixels_.data(), width_, sxs, x0, x1, y0, y1, sys);
      break;
  }
}

namespace {

// Integer ellipse through the pixel centres of the inclusive box x0..x1,
// y0..y1, one quadrant mirrored into the others, outline 8-connected.
template <typename Plot>
void ellipseOutline(int x0, int y0, int x1, int y1, Plot plot) {
  long a = x1 - x0, b = y1 - y0, b1 = b & 1;
  long dx = 4 * (1 - a) * b * b, dy = 4 * (b1 + 1) * a * a;
  long err = dx + dy + b1 * a * a;
  y0 += static_cast<int>((b + 1) / 2);
  y1 = static_cast<int>(y0 - b1);
  a *= 8 * a;
  b1 = 8 * b * b;
  do {
    plot(x1, y0);
    plot(x0, y0);
    plot(x0, y1);
    plot(x1, y1);
    long e2 = 2 * err;
    if (e2 <= dy) {
      ++y0;
      --y1;
      err += dy += a;
    }
    if (e2 >= dx || 2 * err > dy) {
      ++x0;
      --x1;
      err += dx += b1;
    }
  } while (x0 <= x1);
  while (y0 - y1 < b) {  // flat ellipses stop early: finish the tips
    plot(x0 - 1, y0);
    plot(x1 + 1, y0++);
    plot(x0 - 1, y1);
    plot(x1 + 1, y1--);
  }
}

}  // namespace

void Surface::ellipse(Rect box, Colour pen, std::optional<Colour> brush) {
  if (box.left > box.right) std::swap(box.left, box.right);
  if (box.top > box.bottom) std::swap(box.top, box.bottom);
  int w = box.right - box.left, h = box.bottom - box.top;
  if (w == 0 || h == 0) return;
  if (w <= 2 || h <= 2) {  // too small to curve: a rectangle, all outline
    fillRect(box, pen);
    return;
  }
  if (brush) {
    // Each row is filled between its outline pixels, then the outline goes
    // over it: two walks of the outline, no list of points kept.
    scratch_.resize(2 * static_cast<size_t>(h));
    int* lo = scratch_.data();
    int* hi = lo + h;
    std::fill_n(lo, h, box.right);
    std::fill_n(hi, h, box.left - 1);
    ellipseOutline(box.left, box.top, box.right - 1, box.bottom - 1, [&](int x, int y) {
      int row = y - box.top;
      if (row < 0 || row >= h) return;
      lo[row] = std::min(lo[row], x);
      hi[row] = std::max(hi[row], x);
    });
    for (int row = 0; row < h; ++row)
      if (lo[row] < hi[row]) fillRect({lo[row] + 1, box.top + row, hi[row], box.top + row + 1}, *brush);
  }
  ellipseOutline(box.left, box.top, box.right - 1, box.bottom - 1, [&](int x, int y) { put(x, y, pen); });
  markDamaged({box.left - 1, box.top - 1, box.right + 1, box.bottom + 1});  // the outline, and a pixel to spare
}

namespace {

// Round half down: ceil((2*num - den) / (2*den)) for den > 0.
int roundHalfDown(long num, long den) {
  long n = 2 * num - den, d = 2 * den;
  return static_cast<int>(n >= 0 ? (n + d - 1) / d : -((-n) / d));
}

}  // namespace

void Surface::lineTo(int x, int y, Colour pen) {
  int dx = x - penX_, dy = y - penY_;
  int adx = std::abs(dx), ady = std::abs(dy);
  // Pixels depend only on the ideal line, ties going up or left, so a line
  // lights the same pixels whichever way it is drawn.
  if (adx >= ady) {
    int sx = dx > 0 ? 1 : -1;
    for (int i = 0; i < adx; ++i) put(penX_ + sx * i, penY_ + roundHalfDown(long(dy) * i, adx), pen);
  } else {
    int sy = dy > 0 ? 1 : -1;
    for (int i = 0; i < ady; ++i) put(penX_ + roundHalfDown(long(dx) * i, ady), penY_ + sy * i, pen);
  }
  markDamaged({std::min(penX_, x), std::min(penY_, y), std::max(penX_, x) + 1, std::max(penY_, y) + 1});
  penX_ = x;
  penY_ = y;
}

void Surface::floodFill(int x, int y, Colour border, Colour brush) {
  if (!contains(x, y) || pixel(x, y) == border) return;
  // The region is found first (breadth first, the list doubling as the
  // queue), then painted, then its marks are taken back, so the mark
  // buffer is cleared without touching the whole surface.
  if (seen_.size() != pixels_.size()) seen_.assign(pixels_.size(), 0);
  std::vector<int>& region = scratch_;
  region.assign(1, y * width_ + x);
  seen_[static_cast<size_t>(region[0])] = 1;
  for (size_t k = 0; k < region.size(); ++k) {
    int i = region[k];
    int px = i % width_, py = i / width_;
    auto visit = [&](int nx, int ny) {
      if (!contains(nx, ny)) return;
      int j = ny * width_ + nx;
      if (seen_[static_cast<size_t>(j)] || pixels_[static_cast<size_t>(j)] == border) return;
      seen_[static_cast<size_t>(j)] = 1;
      region.push_back(j);
    };
    visit(px + 1, py);
    visit(px - 1, py);
    visit(px, py + 1);
    visit(px, py - 1);
  }
  Rect box{x, y, x + 1, y + 1};
  for (int i : region) {
    pixels_[static_cast<size_t>(i)] = brush;
    seen_[static_cast<size_t>(i)] = 0;
    int px = i % width_, py = i / width_;
    box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px + 1), std::max(box.bottom, py + 1)};
  }
  markDamaged(box);
}

}  // namespace platform
