/*
 * Writes and reads a glyph file: a code page 932 table plus, per script, cell boxes and
 * pre-rendered mono glyphs, all little-endian. MakeGlyphFile takes the code table from the first
 * face's backend, with every decodable single byte and the two-byte code of each requested
 * character that round-trips, then renders each face's glyphs and stores their ink.
 * GlyphFileBackend::Read checks the whole file, every glyph's ink included, before returning a
 * backend holding only the face of the asked script. render then decodes ink on demand from the
 * kept bytes, and decode and encode use the stored table. Ink is kept per row as run edges, either
 * absolute or as signed steps from the row above.
 */
#include "platform/glyphfile/glyph_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <stdexcept>

namespace platform {

namespace {

// Eight bytes with no terminator; Read compares exactly these.
constexpr char kMagic[8] = {'G', 'R', 'M', 'G', 'L', 'Y', 'F', '3'};
// A count byte with this value means the row's edges are steps from the row above; any other value
// is the edge count itself.
constexpr uint8_t kStepsFromAbove = 0xFF;

// At least four uppercase hex digits: 0x3042 gives "3042", 0x1F600 gives "1F600".
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// Shift-JIS lead bytes 0x81-0x9F and 0xE0-0xFC start a two-byte code.
bool IsLeadByte(unsigned b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

class Writer {
 public:
  void raw(const void* p, size_t n) { out.append(static_cast<const char*>(p), n); }
  // Little-endian: 0x1234 is written as 0x34 then 0x12.
  void u16(unsigned v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
  }
  void u32(uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  }
  std::string out;
};

// Reads little-endian values without bounds checks of its own; callers first make sure the bytes
// are there with has() or Read's fits().
class Reader {
 public:
  explicit Reader(const std::string& s) : s_(s) {}
  bool has(size_t n) const { return left() >= n; }
  size_t left() const { return s_.size() - pos_; }
  unsigned u16() {
    unsigned v = uint8_t(s_[pos_]) | unsigned(uint8_t(s_[pos_ + 1])) << 8;
    pos_ += 2;
    return v;
  }
  // Sign-extends, so 0xFFFE reads as -2 and a glyph's left and top offsets can be negative.
  int i16() { return static_cast<int16_t>(u16()); }
  uint32_t u32() {
    uint32_t lo = u16();
    return lo | uint32_t(u16()) << 16;
  }
  size_t pos() const { return pos_; }
  void skip(size_t n) { pos_ += n; }

 private:
  // Refers to the caller's string, which must outlive the reader; Read gives it the backend's own
  // bytes_.
  const std::string& s_;
  size_t pos_ = 0;
};

}  // namespace

// Takes the sequence length from the lead byte. A bad lead byte, a sequence cut short by the end
// or a bad continuation byte becomes U+FFFD, and decoding resumes at the next byte.
std::u32string DecodeUtf8(const std::string& utf8) {
  std::u32string out;
  for (size_t i = 0; i < utf8.size();) {
    unsigned b = uint8_t(utf8[i]);
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    char32_t cp = extra == 0 ? b : extra == 1 ? b & 0x1F : extra == 2 ? b & 0x0F : b & 0x07;
    // The continuation bytes must fit before the end: at i = size - 2, a three-byte lead fails.
    bool ok = extra >= 0 && i + static_cast<size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      unsigned c = uint8_t(utf8[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) ok = false;
      cp = cp << 6 | (c & 0x3F);
    }
    if (!ok) {
      out += U'\uFFFD';
      ++i;
      continue;
    }
    out += cp;
    i += static_cast<size_t>(extra) + 1;
  }
  return out;
}

// Byte count by range: below 0x80 one, below 0x800 two, below 0x10000 three, else four; 0x3042
// becomes E3 81 82.
std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// The glyph file keeps a glyph's ink as width x rows bits in a row; a Glyph
// carries rows of `pitch` bytes.
static bool InkAt(const Glyph& g, int x, int y) {
  // Bit 7 of each byte is the leftmost pixel: x = 10 reads byte 1, bit 5.
  return (g.bits[static_cast<size_t>(y) * static_cast<size_t>(g.pitch) + static_cast<size_t>(x / 8)] >> (7 - x % 8)) &
         1;
}

static void SetInk(Glyph& g, int x, int y) {
  g.bits[static_cast<size_t>(y) * static_cast<size_t>(g.pitch) + static_cast<size_t>(x / 8)] |=
      static_cast<uint8_t>(0x80 >> (x % 8));
}

// Callers set width and rows first; this sizes bits to them with every pixel clear.
static void ClearInk(Glyph& g) {
  g.pitch = (g.width + 7) / 8;
  g.bits.assign(static_cast<size_t>(g.pitch) * static_cast<size_t>(g.rows), 0);
}

// A glyph's ink as the file keeps it (see glyph_file.h).
static std::string EncodeInk(const Glyph& g) {
  // This keeps every edge position (at most the width) and every edge count (at most width + 1)
  // below kStepsFromAbove, so the count byte is never ambiguous.
  if (g.width >= kStepsFromAbove - 1) throw std::length_error("a glyph too wide for a glyph file");
  std::string out;
  std::vector<int> above, edges;
  for (int y = 0; y < g.rows; ++y) {
    edges.clear();
    bool on = false;
    // The scan runs one past the width so that a run touching the right edge still gets its
    // closing edge: ink in columns 2-4 of a width-5 row gives edges 2 and 5.
    for (int x = 0; x <= g.width; ++x)
      if ((x < g.width && InkAt(g, x, y)) != on) {
        edges.push_back(x);
        on = !on;
      }
    // Steps are used only after the first row, when this row has as many edges as the one above,
    // that number is not zero, and each move fits a signed byte. Edges 3,7 under 2,8 store 0xFF,
    // 0x01, 0xFF.
    bool steps = y > 0 && !edges.empty() && edges.size() == above.size();
    for (size_t i = 0; steps && i < edges.size(); ++i) steps = std::abs(edges[i] - above[i]) <= 127;
    out += static_cast<char>(steps ? kStepsFromAbove : edges.size());
    for (size_t i = 0; i < edges.size(); ++i)
      out += static_cast<char>(steps ? static_cast<uint8_t>(static_cast<int8_t>(edges[i] - above[i])) : edges[i]);
    // After the swap, this row's edges are `above` for the next row, and the old ones become
    // scratch that the next row clears.
    above.swap(edges);
  }
  return out;
}

// Reads a glyph's ink into `g` (already cleared to its size), or only checks
// it when `g` is null; false when it is damaged.
static bool DecodeInk(const uint8_t* p, size_t n, int width, int rows, Glyph* g) {
  // The rows alternate between two buffers of 255 edges each, enough for any count below
  // kStepsFromAbove.
  size_t i = 0, aboveSize = 0;
  int rowsOfEdges[2][kStepsFromAbove];  // this row's and the one above, taking turns
  for (int y = 0; y < rows; ++y) {
    int* edges = rowsOfEdges[y % 2];
    const int* above = rowsOfEdges[(y + 1) % 2];
    if (i >= n) return false;
    const uint8_t count = p[i++];
    // A step row takes its edge count from the row above. On the first row aboveSize is 0, so a
    // step byte there gives an empty row.
    const size_t size = count == kStepsFromAbove ? aboveSize : count;
    // An odd count would leave a run without its end, and the edges must fit in the bytes left.
    if (size % 2 != 0 || n - i < size) return false;
    for (size_t k = 0; k < size; ++k, ++i)
      edges[k] = count == kStepsFromAbove ? above[k] + static_cast<int8_t>(p[i]) : p[i];
    for (size_t k = 0; k < size; ++k)
      if (edges[k] < 0 || edges[k] > width || (k > 0 && edges[k] <= edges[k - 1])) return false;
    if (g)
      for (size_t k = 0; k < size; k += 2)
        for (int x = edges[k]; x < edges[k + 1]; ++x) SetInk(*g, x, y);
    aboveSize = size;
  }
  // Every byte must belong to some row; bytes left over count as damage.
  return i == n;
}

// The one-pixel overstrike, as the FreeType backend makes it.
Glyph Embolden(const Glyph& g) {
  // Copies offsets and rows, then widens by one column, so x + 1 of the last column lands in the
  // new column.
  Glyph b = g;
  b.width = g.width + 1;
  b.advance = g.advance + 1;
  ClearInk(b);
  for (int y = 0; y < g.rows; ++y)
    for (int x = 0; x < g.width; ++x)
      if (InkAt(g, x, y)) {
        SetInk(b, x, y);
        SetInk(b, x + 1, y);
      }
  return b;
}

std::string MakeGlyphFile(const std::vector<GlyphFace>& faces) {
  if (faces.empty()) throw std::invalid_argument("a glyph file needs a face");
  // The code table comes only from the first face's backend, whatever the scripts.
  TextBackend& codePage = *faces.front().source;
  std::set<char32_t> chars;
  for (const GlyphFace& f : faces)
    for (const GlyphRequest& r : f.requests) chars.insert(r.chars.begin(), r.chars.end());

  Writer w;
  w.raw(kMagic, sizeof kMagic);
  std::map<uint32_t, char32_t> table;
  // Single bytes: each non-lead byte that decodes to exactly one character. A '?' result counts
  // only for '?' itself, because '?' is also what undecodable bytes give.
  for (unsigned b = 0; b < 0x100; ++b) {
    if (IsLeadByte(b)) continue;
    std::u32string d = codePage.decode(std::string(1, static_cast<char>(b)));
    if (d.size() == 1 && (d[0] != U'?' || b == '?')) table[b] = d[0];
  }
  // A requested character gets a two-byte code only if it encodes to two bytes that decode back to
  // it. With the backends here, a character that has no code makes encode throw and ends the
  // build.
  for (char32_t c : chars) {
    std::string sjis = codePage.encode(EncodeUtf8(std::u32string(1, c)));
    if (sjis.size() == 2 && codePage.decode(sjis) == std::u32string(1, c))
      table[uint32_t(uint8_t(sjis[0])) << 8 | uint8_t(sjis[1])] = c;
  }
  // Each entry is 6 bytes (u16 code, u32 code point), in ascending code order because std::map is
  // ordered.
  w.u32(static_cast<uint32_t>(table.size()));
  for (auto [code, cp] : table) {
    w.u16(code);
    w.u32(cp);
  }

  w.u32(static_cast<uint32_t>(faces.size()));
  for (const GlyphFace& f : faces) {
    std::set<std::pair<char32_t, int>> wanted;  // ordered: the file is the same every time
    std::set<int> ppems;
    for (const GlyphRequest& r : f.requests)
      for (char32_t c : r.chars)
        for (int p : r.ppems) {
          wanted.insert({c, p});
          ppems.insert(p);
        }
    // A face is its script, its sizes (ppem, ascent, descent as u16) and its glyph records: u32
    // code point, then ppem, left, top, width, rows, advance and ink length as u16 (18 bytes),
    // then the ink.
    w.u32(static_cast<uint32_t>(f.script));
    w.u32(static_cast<uint32_t>(ppems.size()));
    for (int p : ppems) {
      w.u16(static_cast<unsigned>(p));
      w.u16(static_cast<unsigned>(f.source->ascent(p)));
      w.u16(static_cast<unsigned>(f.source->descent(p)));
    }
    w.u32(static_cast<uint32_t>(wanted.size()));
    for (const auto& [cp, ppem] : wanted) {
      Glyph g = f.source->render(cp, ppem, false);
      w.u32(cp);
      w.u16(static_cast<unsigned>(ppem));
      // Masking keeps 16-bit two's complement, which Read's i16 turns back into negatives.
      w.u16(static_cast<unsigned>(g.left) & 0xFFFF);
      w.u16(static_cast<unsigned>(g.top) & 0xFFFF);
      w.u16(static_cast<unsigned>(g.width));
      w.u16(static_cast<unsigned>(g.rows));
      w.u16(static_cast<unsigned>(g.advance));
      const std::string ink = EncodeInk(g);
      if (ink.size() > 0xFFFF) throw std::length_error("a glyph too large for a glyph file");
      w.u16(static_cast<unsigned>(ink.size()));
      w.out += ink;
    }
  }
  return std::move(w.out);
}

// Checks the whole file before returning. On any damage it sets *error, naming `name`, and returns
// null. The bytes move into the backend, and glyph entries keep offsets into them.
std::unique_ptr<GlyphFileBackend> GlyphFileBackend::Read(std::string bytes, std::string* error, Script script,
                                                         const std::string& name) {
  auto fail = [&](const std::string& what) {
    *error = name + " is damaged: " + what + "; rebuild or reinstall";
    return nullptr;
  };
  if (bytes.size() < sizeof kMagic || bytes.compare(0, sizeof kMagic, kMagic, sizeof kMagic) != 0)
    return fail("it is no glyph file (wrong header)");
  auto b = std::unique_ptr<GlyphFileBackend>(new GlyphFileBackend);
  b->bytes_ = std::move(bytes);
  Reader r(b->bytes_);
  r.skip(sizeof kMagic);
  // A count says how many records follow, each at least `size` bytes: one
  // that the rest of the file cannot hold is refused before anything is kept.
  auto fits = [&r](uint32_t count, size_t size) { return count <= r.left() / size; };

  if (!r.has(4)) return fail("cut short before the code page");
  const uint32_t codes = r.u32();
  if (!fits(codes, 6))
    return fail("the code page says " + std::to_string(codes) + " entries, more than the file holds");
  for (uint32_t n = codes; n > 0; --n) {
    uint32_t code = r.u16();
    char32_t cp = r.u32();
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return fail("the code page gives code " + Hex(code) + " the code point " + Hex(cp) + ", no character");
    b->toUnicode_[code] = cp;
    // With emplace, the first code in file order wins when two codes decode to the same character.
    b->toCodePage_.emplace(cp, code);  // the first code for a character, as iconv encodes it
  }

  // Every face is checked; only the one asked for is kept.
  if (!r.has(4)) return fail("cut short before the faces");
  const uint32_t faces = r.u32();
  // 12 bytes is the least a face can take: script, cell count and glyph count.
  if (!fits(faces, 12)) return fail("it says " + std::to_string(faces) + " faces, more than the file holds");
  bool found = false;
  for (uint32_t face = 0; face < faces; ++face) {
    if (!r.has(8)) return fail("cut short in a face");
    // Only the first face of the asked script is kept; later faces of that script and all others
    // are still read and checked.
    const bool keep = r.u32() == static_cast<uint32_t>(script) && !found;
    found = found || keep;
    const uint32_t cells = r.u32();
    if (!fits(cells, 6)) return fail("a face says " + std::to_string(cells) + " cell sizes, more than the file holds");
    std::set<int> sizes;
    for (uint32_t n = cells; n > 0; --n) {
      int ppem = static_cast<int>(r.u16());
      Cell c;
      c.ascent = static_cast<int>(r.u16());
      c.descent = static_cast<int>(r.u16());
      // Refusing 0 keeps the sizes that cell() scales from positive.
      if (ppem == 0) return fail("a cell size of 0 pixels");
      sizes.insert(ppem);
      if (!keep) continue;
      b->cells_[ppem] = c;
      b->largestPpem_ = std::max(b->largestPpem_, ppem);
    }
    if (sizes.empty()) return fail("a face with no sizes");

    if (!r.has(4)) return fail("cut short before a face's glyphs");
    const uint32_t glyphs = r.u32();
    // 18 bytes is a glyph record without its ink.
    if (!fits(glyphs, 18)) return fail("a face says " + std::to_string(glyphs) + " glyphs, more than the file holds");
    for (uint32_t n = glyphs; n > 0; --n) {
      if (!r.has(18)) return fail("cut short in the glyphs");
      char32_t cp = r.u32();
      int ppem = static_cast<int>(r.u16());
      Entry e;
      e.left = r.i16();
      e.top = r.i16();
      e.width = static_cast<int>(r.u16());
      e.rows = static_cast<int>(r.u16());
      e.advance = static_cast<int>(r.u16());
      e.size = r.u16();
      e.offset = r.pos();
      if (!r.has(e.size))
        return fail("a glyph of " + std::to_string(e.width) + " x " + std::to_string(e.rows) +
                    " pixels, more than the file holds");
      // Checking the ink once here lets render decode it later without checks.
      if (!DecodeInk(reinterpret_cast<const uint8_t*>(b->bytes_.data() + e.offset), e.size, e.width, e.rows, nullptr))
        return fail("a glyph's ink is damaged");
      r.skip(e.size);
      // The game encodes a text before it draws it: a character with a
      // glyph and no code would stop the text that holds it.
      if (!b->toCodePage_.count(cp)) return fail("the code page lacks U+" + Hex(cp) + ", which has glyphs");
      if (!sizes.count(ppem)) return fail("a glyph of " + std::to_string(ppem) + " pixels, a size with no cell box");
      // Only the kept face's glyphs are indexed; each entry keeps the offset of its ink in bytes_.
      if (keep) b->glyphs_[key(cp, ppem)] = e;
    }
  }
  // The last face must end exactly at the end of the file.
  if (r.left() > 0) return fail("trailing bytes after the last face");
  if (!found) return fail(script == Script::Latin ? "no Latin face" : "no Japanese face");
  return b;
}

// A held size is returned as stored. Any other is scaled from the largest held, halves up: ascent
// 27 at 32 px gives (27*16 + 16) / 32 = 14 at 16 px.
GlyphFileBackend::Cell GlyphFileBackend::cell(int ppem) const {
  auto it = cells_.find(ppem);
  if (it != cells_.end()) return it->second;
  // A size the game never draws: scaled from the largest one held.
  const Cell& big = cells_.at(largestPpem_);
  return {(big.ascent * ppem + largestPpem_ / 2) / largestPpem_,
          (big.descent * ppem + largestPpem_ / 2) / largestPpem_};
}

int GlyphFileBackend::ascent(int ppem) const { return cell(ppem).ascent; }
int GlyphFileBackend::descent(int ppem) const { return cell(ppem).descent; }

// A glyph missing at this size is counted in missing_ and replaced by '?' at the same size. If
// that is missing too, the result is a default Glyph.
Glyph GlyphFileBackend::render(char32_t cp, int ppem, bool bold) {
  auto it = glyphs_.find(key(cp, ppem));
  if (it == glyphs_.end()) {
    ++missing_;
    it = glyphs_.find(key(U'?', ppem));
    if (it == glyphs_.end()) return Glyph{};
  }
  const Entry& e = it->second;
  Glyph g;
  g.left = e.left;
  g.top = e.top;
  g.width = e.width;
  g.rows = e.rows;
  g.advance = e.advance;
  ClearInk(g);
  DecodeInk(reinterpret_cast<const uint8_t*>(bytes_.data() + e.offset), e.size, e.width, e.rows, &g);  // checked by Read
  // The file holds only regular glyphs, rendered without bold, so bold is made here from the
  // stored ink.
  return bold ? Embolden(g) : g;
}

// Walks the bytes the way iconv does. A lead byte followed by another byte is looked up as a
// two-byte code. An unknown code gives one '?', and the walk resumes at the next byte, so the
// second byte of a bad pair is read again.
std::u32string GlyphFileBackend::decode(const std::string& sjis) {
  std::u32string out;
  out.reserve(sjis.size());
  for (size_t i = 0; i < sjis.size();) {
    unsigned b = uint8_t(sjis[i]);
    uint32_t code = b;
    size_t length = 1;
    if (IsLeadByte(b)) {
      if (i + 1 < sjis.size()) {
        code = b << 8 | uint8_t(sjis[i + 1]);
        length = 2;
      }
    }
    auto it = toUnicode_.find(code);
    // A lead byte with nothing after it is refused even if the table lists it as a one-byte code.
    if (it != toUnicode_.end() && (length == 2 || !IsLeadByte(b))) {
      out += it->second;
      i += length;
    } else {  // as iconv: the byte that does not decode shows as '?'
      out += U'?';
      ++i;
    }
  }
  return out;
}

// Each code point is written as its stored code: codes of 0x100 and up as lead then trail byte,
// others as one byte. A character without a code throws, as toCp932 does.
std::string GlyphFileBackend::encode(const std::string& utf8) {
  std::string out;
  for (char32_t c : DecodeUtf8(utf8)) {
    auto it = toCodePage_.find(c);
    if (it == toCodePage_.end()) throw std::runtime_error("text cannot be converted to code page 932: " + utf8);
    if (it->second >= 0x100) out += static_cast<char>(it->second >> 8);
    out += static_cast<char>(it->second & 0xFF);
  }
  return out;
}

}  // namespace platform
