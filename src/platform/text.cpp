#include "platform/text.h"

#ifdef __linux__
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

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
  std::vector<int32_t> glyphOf;    // by character number: index in glyphs_, or kUnknown
  std::vector<int32_t> aheadSlot;  // by character number: its slot in ahead_, or kUnknown
};

// Glyphs rendered ahead on a thread of its own, through a clone of the
// backend, in the order asked. Each size, weight and character has at most
// one slot, and whoever claims it first renders it: the thread, or drawing
// when it gets there first. Drawing waits only for a glyph the thread has
// already begun. Slots change hands under the one lock: that happens once
// a glyph, not once a pixel.
class Font::Ahead {
 public:
  explicit Ahead(std::unique_ptr<TextBackend> backend) : backend_(std::move(backend)), thread_([this] { run(); }) {}
  ~Ahead() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  Ahead(const Ahead&) = delete;
  Ahead& operator=(const Ahead&) = delete;

  int32_t add(char32_t cp, int ppem, bool bold) {
    std::lock_guard<std::mutex> lock(mutex_);
    slots_.push_back({cp, ppem, bold, kWaiting, {}});
    return static_cast<int32_t>(slots_.size() - 1);
  }
  void wake() { changed_.notify_all(); }

  // The glyph of a slot, if the thread rendered it; false when the caller
  // is to render it itself.
  bool take(int32_t index, Glyph* out) {
    std::unique_lock<std::mutex> lock(mutex_);
    Slot& s = slots_[static_cast<size_t>(index)];
    if (s.state == kWaiting) s.state = kClaimed;
    changed_.wait(lock, [&s] { return s.state != kRendering; });
    if (s.state != kReady) return false;
    *out = std::move(s.glyph);
    s.state = kClaimed;
    return true;
  }

 private:
  enum State { kWaiting, kRendering, kReady, kFailed, kClaimed };
  struct Slot {
    char32_t cp;
    int ppem;
    bool bold;
    State state;
    Glyph glyph;
  };

  void run() {
#ifdef __linux__
    // Work ahead of need: it gets what the game and the display leave over.
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
#endif
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return stop_ || next_ < slots_.size(); });
      if (stop_) return;
      Slot& s = slots_[next_++];  // a deque: adding keeps it where it is
      if (s.state != kWaiting) continue;
      s.state = kRendering;
      const char32_t cp = s.cp;
      const int ppem = s.ppem;
      const bool bold = s.bold;
      lock.unlock();
      Glyph g;
      State result = kFailed;  // drawing renders it then, and meets the error itself
      try {
        g = backend_->render(cp, ppem, bold);
        result = kReady;
      } catch (...) {
      }
      lock.lock();
      s.glyph = std::move(g);
      s.state = result;
      changed_.notify_all();
    }
  }

  std::unique_ptr<TextBackend> backend_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Slot> slots_;
  size_t next_ = 0;
  bool stop_ = false;
  std::thread thread_;  // last: it starts once the rest is made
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

void Font::renderAhead(const std::vector<int>& ppems, bool bold, const std::string& sjis) {
  if (!aheadTried_) {
    aheadTried_ = true;
    if (auto clone = backend_->clone()) ahead_ = std::make_unique<Ahead>(std::move(clone));
  }
  if (!ahead_) return;
  toCharIds(sjis);
  bool added = false;
  for (int ppem : ppems) {
    if (ppem <= 0) continue;
    Strike& st = strike(ppem, bold);
    for (int32_t id : ids_) {
      const size_t c = static_cast<size_t>(id);
      if (c >= st.glyphOf.size()) st.glyphOf.resize(codePoints_.size(), kUnknown);
      if (c >= st.aheadSlot.size()) st.aheadSlot.resize(codePoints_.size(), kUnknown);
      if (st.glyphOf[c] != kUnknown || st.aheadSlot[c] != kUnknown) continue;
      st.aheadSlot[c] = ahead_->add(codePoints_[c], ppem, bold);
      added = true;
    }
  }
  if (added) ahead_->wake();
}

const Font::CachedGlyph& Font::glyph(Strike& strike, int32_t charId, int ppem, bool bold) {
  const size_t c = static_cast<size_t>(charId);
  if (c >= strike.glyphOf.size()) strike.glyphOf.resize(codePoints_.size(), kUnknown);
  if (int32_t slot = strike.glyphOf[c]; slot != kUnknown) return glyphs_[static_cast<size_t>(slot)];

  Glyph g;
  const bool ahead = c < strike.aheadSlot.size() && strike.aheadSlot[c] != kUnknown;
  if (!ahead || !ahead_->take(strike.aheadSlot[c], &g)) g = backend_->render(codePoints_[c], ppem, bold);
  return cache(strike, charId, g);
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
