#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace platform {

int pointsToPixels(int points) {
  long n = long(points) * 96;
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

namespace {

constexpr int32_t kUnknown = -1;
constexpr int32_t kNotAlone = -2;  // a byte that only decodes with the next one, if at all
constexpr int kIndexedPpem = 512;  // sizes below this have a slot; larger ones go in a map

// Fills a short stretch of pixels: runs are mostly a few pixels long, so
// four at a time with the last four overlapping, which any compiler makes
// into single vector stores, and no loop tail.
struct Filler {
  explicit Filler(Colour c) : quad{c, c, c, c} {}
  void operator()(Colour* p, int n) const {
    if (n < 4) {
      for (int i = 0; i < n; ++i) p[i] = quad[0];
      return;
    }
    Colour* last = p + n - 4;
    for (; p < last; p += 4) std::memcpy(p, quad, sizeof quad);
    std::memcpy(last, quad, sizeof quad);
  }
  Colour quad[4];
};

}  // namespace

// A horizontal stretch of ink in a glyph's box.
struct Font::Run {
  uint16_t row, left, length;
};

struct Font::CachedGlyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  uint32_t firstRun = 0, runCount = 0;  // in runs_
};

struct Font::Strike {
  std::vector<int32_t> glyphOf;  // by character number: index in glyphs_, or kUnknown
};

Font::Font(std::unique_ptr<TextBackend> backend) : backend_(std::move(backend)) { singleIds_.fill(kUnknown); }

Font::~Font() = default;

int32_t Font::charId(const std::u32string& decoded) {
  codePoints_.push_back(decoded.empty() ? U'?' : decoded[0]);
  return static_cast<int32_t>(codePoints_.size() - 1);
}

int32_t Font::singleId(uint8_t b) {
  int32_t& id = singleIds_[b];
  if (id == kUnknown) {
    // A byte that decodes alone to a character of its own; anything else
    // (a lead byte, or no character at all) is tried with the byte after it.
    std::u32string d = backend_->decode(std::string(1, static_cast<char>(b)));
    id = d.size() == 1 && (d[0] != U'?' || b == '?') ? charId(d) : kNotAlone;
  }
  return id;
}

int32_t Font::pairId(uint8_t lead, uint8_t trail) {
  auto& row = pairIds_[lead];
  if (!row) {
    row = std::make_unique<std::array<int32_t, 256>>();
    row->fill(kUnknown);
  }
  int32_t& id = (*row)[trail];
  if (id == kUnknown) {
    const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
    std::u32string d = backend_->decode(std::string(pair, 2));
    id = d.size() == 1 ? charId(d) : kNotAlone;  // two characters: the lead was bad
  }
  return id;
}

// Decoding a character at a time gives what decoding the whole text gives:
// code page 932 has no shift states, and a byte that does not decode is one
// '?' with decoding going on at the byte after it.
void Font::toCharIds(const std::string& sjis) {
  ids_.clear();
  const auto* p = reinterpret_cast<const uint8_t*>(sjis.data());
  const size_t n = sjis.size();
  for (size_t i = 0; i < n;) {
    int32_t id = singleId(p[i]);
    if (id == kNotAlone) {
      if (i + 1 < n && (id = pairId(p[i], p[i + 1])) >= 0) {
        ids_.push_back(id);
        i += 2;
        continue;
      }
      if (badId_ == kUnknown) badId_ = charId(U"?");
      id = badId_;
    }
    ids_.push_back(id);
    ++i;
  }
}

std::u32string Font::codePoints(const std::string& sjis) {
  toCharIds(sjis);
  std::u32string out;
  for (int32_t id : ids_) out += codePoints_[static_cast<size_t>(id)];
  return out;
}

Font::Strike& Font::strike(int ppem, bool bold) {
  std::unique_ptr<Strike>* slot;
  if (ppem < kIndexedPpem) {
    size_t i = 2 * static_cast<size_t>(ppem) + (bold ? 1 : 0);
    if (i >= strikes_.size()) strikes_.resize(i + 1);
    slot = &strikes_[i];
  } else {
    slot = &bigStrikes_[2 * ppem + (bold ? 1 : 0)];
  }
  if (!*slot) *slot = std::make_unique<Strike>();
  return **slot;
}

const Font::CachedGlyph& Font::glyph(Strike& strike, int32_t charId, int ppem, bool bold) {
  const size_t c = static_cast<size_t>(charId);
  if (c >= strike.glyphOf.size()) strike.glyphOf.resize(codePoints_.size(), kUnknown);
  if (int32_t slot = strike.glyphOf[c]; slot != kUnknown) return glyphs_[static_cast<size_t>(slot)];

  return cache(strike, charId, backend_->render(codePoints_[c], ppem, bold));
}

// Keeps a rendered glyph as runs of ink.
const Font::CachedGlyph& Font::cache(Strike& strike, int32_t charId, const Glyph& g) {
  CachedGlyph cached;
  cached.left = g.left;
  cached.top = g.top;
  cached.advance = g.advance;
  cached.firstRun = static_cast<uint32_t>(runs_.size());
  // Runs hold 16-bit positions; a glyph too big for them (no real size is)
  // keeps its advance and draws no ink.
  if (g.width <= 0xFFFF && g.rows <= 0xFFFF && g.pitch >= (g.width + 7) / 8 &&
      g.bits.size() >= static_cast<size_t>(g.pitch) * g.rows) {
    cached.width = g.width;
    cached.rows = g.rows;
    const int width = g.width;
    for (int y = 0; y < g.rows; ++y) {
      const uint8_t* row = g.bits.data() + static_cast<size_t>(y) * g.pitch;
      // The first pixel at or after x whose bit is `ink`, or the width: a
      // byte at a time where the byte says nothing.
      auto next = [&](int x, bool ink) {
        while (x < width) {
          const unsigned bits = (ink ? row[x >> 3] : ~row[x >> 3]) & (0xFFu >> (x & 7)) & 0xFFu;
          if (bits) return std::min(width, (x & ~7) + std::countl_zero(static_cast<uint8_t>(bits)));
          x = (x & ~7) + 8;
        }
        return width;
      };
      for (int x = next(0, true); x < width; x = next(x, true)) {
        const int start = x;
        x = next(x, false);
        runs_.push_back({static_cast<uint16_t>(y), static_cast<uint16_t>(start), static_cast<uint16_t>(x - start)});
      }
    }
  }
  cached.runCount = static_cast<uint32_t>(runs_.size()) - cached.firstRun;
  strike.glyphOf[static_cast<size_t>(charId)] = static_cast<int32_t>(glyphs_.size());
  glyphs_.push_back(cached);
  return glyphs_.back();
}

// The glyph's box at (x, y): its runs filled, clipped only when the box
// reaches past the surface.
void Font::drawGlyph(Surface& s, int x, int y, const CachedGlyph& g, Colour colour) const {
  Colour* pixels = s.pixels();
  const int w = s.width(), h = s.height();
  const Filler fill(colour);
  const Run* r = runs_.data() + g.firstRun;
  const Run* end = r + g.runCount;
  if (r != end) s.markDamaged({x, y, x + g.width, y + g.rows});
  if (x >= 0 && y >= 0 && x + g.width <= w && y + g.rows <= h) {
    Colour* origin = pixels + static_cast<size_t>(y) * w + x;
    for (; r != end; ++r) fill(origin + static_cast<size_t>(r->row) * w + r->left, r->length);
    return;
  }
  for (; r != end; ++r) {
    int yy = y + r->row;
    if (yy < 0 || yy >= h) continue;
    int x0 = std::max(x + r->left, 0), x1 = std::min(x + r->left + r->length, w);
    if (x0 < x1) fill(pixels + static_cast<size_t>(yy) * w + x0, x1 - x0);
  }
}

const std::string& Font::encodeLiteral(const char* utf8) {
  auto it = literals_.find(utf8);
  if (it == literals_.end()) it = literals_.emplace(utf8, backend_->encode(utf8)).first;
  return it->second;
}

int Font::lineHeight(int ppem) const { return backend_->ascent(ppem) + backend_->descent(ppem); }

int Font::measure(int points, bool bold, const std::string& sjis) {
  return measurePixels(pointsToPixels(points), bold, sjis);
}

int Font::measurePixels(int ppem, bool bold, const std::string& sjis) {
  int w = 0;
  if (ppem <= 0) return 0;
  toCharIds(sjis);
  Strike& st = strike(ppem, bold);
  for (int32_t id : ids_) w += glyph(st, id, ppem, bold).advance;
  return w;
}

int Font::draw(Surface& s, int x, int y, int points, bool bold, Colour colour, const std::string& sjis,
               std::optional<Colour> box) {
  return drawPixels(s, x, y, pointsToPixels(points), bold, colour, sjis, box);
}

int Font::drawPixels(Surface& s, int x, int y, int ppem, bool bold, Colour colour, const std::string& sjis,
                     std::optional<Colour> box) {
  if (ppem <= 0 || sjis.empty()) return 0;
  toCharIds(sjis);
  Strike& st = strike(ppem, bold);
  if (box) {
    int w = 0;
    for (int32_t id : ids_) w += glyph(st, id, ppem, bold).advance;
    s.fillRect({x, y, x + w, y + lineHeight(ppem)}, *box);
  }
  int baseline = y + backend_->ascent(ppem), pen = x;
  for (int32_t id : ids_) {
    const CachedGlyph& g = glyph(st, id, ppem, bold);
    drawGlyph(s, pen + g.left, baseline - g.top, g, colour);
    pen += g.advance;
  }
  return pen - x;
}

}  // namespace platform
