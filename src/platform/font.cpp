/*
 * Turns the game's code page 932 strings into pixels. iconv decodes the text into code points,
 * fontconfig finds a face that covers Japanese, and FreeType renders each glyph as a one-bit
 * bitmap that is stamped onto a Surface. Font::open must succeed first. Its Impl then keeps a
 * glyph cache and a decode cache shared by measure and drawPixels, so a string gets the same
 * widths whether it is measured or drawn.
 */
#include "platform/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace platform {

// Converts points at 96 pixels per inch, rounding half away from zero: 9 points gives (864 + 36) /
// 72 = 12 pixels, and 12 points gives 16.
int pointsToPixels(int points) {
  long n = long(points) * 96;
  return static_cast<int>(n >= 0 ? (n + 36) / 72 : -((-n + 36) / 72));
}

namespace {

constexpr char32_t kHiragana = 0x3042;  // any face that has this can show the game
constexpr const char* kFaceName = "IPAPGothic";
constexpr const char* kFontPackage = "fonts-ipafont-gothic";

// Converts in chunks into a buffer four times the input size plus 16 bytes. The output of each
// iconv call is appended before the next call, so on E2BIG the loop simply runs again with the
// buffer emptied. `unit` is the byte width of the '?' written in place of a bad byte.
std::string convert(const char* to, const char* from, const std::string& in, bool lenient, size_t unit) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("iconv cannot convert ") + from);
  std::string out;
  std::vector<char> buf(in.size() * 4 + 16);
  char* src = const_cast<char*>(in.data());
  size_t left = in.size();
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(buf.data(), static_cast<size_t>(dst - buf.data()));
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (!lenient) {
      iconv_close(cd);
      throw std::runtime_error("text cannot be converted to code page 932: " + in);
    }
    // An undecodable byte (or a lead byte cut short) shows as '?'.
    char32_t q = U'?';
    out.append(reinterpret_cast<const char*>(&q), unit);
    ++src;
    --left;
  }
  iconv_close(cd);
  return out;
}

struct Glyph {
  int left = 0, top = 0, width = 0, rows = 0, advance = 0;
  std::vector<uint8_t> bits;  // one byte a pixel, 1 = ink
};

// Bit 0 holds bold, bits 1 to 23 the pixel size, and bits 24 and up the code point, so keys stay
// distinct for any size below 2^23.
uint64_t glyphKey(char32_t cp, int ppem, bool bold) {
  return (uint64_t(cp) << 24) | (uint64_t(ppem & 0x7FFFFF) << 1) | (bold ? 1 : 0);
}

}  // namespace

std::u32string decodeCp932(const std::string& sjis) {
  std::string raw = convert("UTF-32LE", "CP932", sjis, true, 4);
  std::u32string out(raw.size() / 4, U'\0');
  std::memcpy(out.data(), raw.data(), out.size() * 4);
  return out;
}

std::string toCp932(const std::string& utf8) { return convert("CP932", "UTF-8", utf8, false, 1); }

struct Font::Impl {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string family, file;
  int winAscent = 0, winDescent = 0, unitsPerEm = 1;
  int currentPpem = -1;
  std::unordered_map<uint64_t, Glyph> glyphs;
  std::unordered_map<std::string, std::u32string> decoded;

  ~Impl() {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }

  const std::u32string& decode(const std::string& sjis) {
    auto it = decoded.find(sjis);
    if (it != decoded.end()) return it->second;
    // The whole map is cleared at once. A reference returned earlier stays valid only until a
    // later decode of a new string goes past this limit.
    if (decoded.size() > 4096) decoded.clear();  // texts are few; this only bounds odd callers
    return decoded.emplace(sjis, decodeCp932(sjis)).first->second;
  }

  // Computes units * ppem / unitsPerEm rounded half up. For example, an ascent of 880 units in a
  // 1000-unit em at 12 pixels gives (21120 + 1000) / 2000 = 11.
  int scaled(int units, int ppem) const {
    long n = long(units) * ppem * 2 + unitsPerEm;
    return static_cast<int>(n / (2L * unitsPerEm));
  }
  int ascent(int ppem) const { return scaled(winAscent, ppem); }
  int descent(int ppem) const { return scaled(winDescent, ppem); }

  const Glyph& glyph(char32_t cp, int ppem, bool bold) {
    uint64_t key = glyphKey(cp, ppem, bold);
    auto it = glyphs.find(key);
    if (it != glyphs.end()) return it->second;
    Glyph g;
    // The face holds one current size, so it is reset only when the size differs from the last one
    // set. Cache hits above never touch the face.
    if (currentPpem != ppem) {
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
      currentPpem = ppem;
    }
    FT_UInt index = FT_Get_Char_Index(face, cp);
    // A glyph that fails to load or render keeps zero size and zero advance, or width 1 and
    // advance 1 once made bold, and it is cached like any other glyph.
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.rows = static_cast<int>(bm.rows);
      g.width = static_cast<int>(bm.width);
      g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      g.bits.assign(static_cast<size_t>(g.width) * g.rows, 0);
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) {
          const unsigned char* row = bm.buffer + y * bm.pitch;
          // Mono bitmaps pack eight pixels into a byte, with the leftmost pixel in the high bit;
          // rows are `pitch` bytes apart.
          g.bits[static_cast<size_t>(y) * g.width + x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
        }
    }
    if (bold) {  // overstrike one pixel to the right, as the old platform did
      Glyph b = g;
      b.width = g.width + 1;
      b.advance = g.advance + 1;
      // Every ink pixel is set in its own column and in the next one, so the bold glyph is one
      // column wider and advances one pixel further.
      b.bits.assign(static_cast<size_t>(b.width) * b.rows, 0);
      for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x)
          if (g.bits[static_cast<size_t>(y) * g.width + x]) {
            b.bits[static_cast<size_t>(y) * b.width + x] = 1;
            b.bits[static_cast<size_t>(y) * b.width + x + 1] = 1;
          }
      g = std::move(b);
    }
    return glyphs.emplace(key, std::move(g)).first->second;
  }
};

namespace {

// Returns the file of the first match of `pattern` that covers Japanese.
std::string matchFile(const char* pattern, std::string* family, bool requireFamily) {
  FcPattern* pat = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!pat) return {};
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  std::string file;
  if (match) {
    FcChar8* f = nullptr;
    FcChar8* fam = nullptr;
    FcCharSet* cs = nullptr;
    bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch &&
              FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
              FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, kHiragana);
    // A missing family silently matches some other face: check the name.
    if (ok && requireFamily) ok = std::strcmp(reinterpret_cast<const char*>(fam), kFaceName) == 0;
    // The strings belong to `match`, so they are copied out before it is destroyed. When there is
    // no match, `family` is left unchanged and the empty file tells the caller.
    if (ok) {
      file = reinterpret_cast<const char*>(f);
      *family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(match);
  }
  return file;
}

}  // namespace

std::unique_ptr<Font> Font::open() {
  if (!FcInit()) throw FontError("fontconfig could not be initialised");
  auto impl = std::make_unique<Impl>();
  // The named face is tried first and must report that exact family. Failing that, any face
  // fontconfig tags as Japanese is used, with a warning.
  impl->file = matchFile(kFaceName, &impl->family, true);
  if (impl->file.empty()) {
    impl->file = matchFile(":lang=ja", &impl->family, false);
    if (impl->file.empty())
      throw FontError(std::string("no font with Japanese characters found; install the package ") + kFontPackage);
    std::fprintf(stderr, "gorimon: %s not found, using %s (install %s for the intended look)\n", kFaceName,
                 impl->family.c_str(), kFontPackage);
  }
  if (FT_Init_FreeType(&impl->lib) != 0) throw FontError("FreeType could not be initialised");
  if (FT_New_Face(impl->lib, impl->file.c_str(), 0, &impl->face) != 0)
    throw FontError("cannot open font file " + impl->file + "; reinstall the package " + kFontPackage);
  // An em size of zero would make scaled divide by zero, so it becomes 1.
  impl->unitsPerEm = impl->face->units_per_EM ? impl->face->units_per_EM : 1;
  // The OS/2 table's Windows ascent and descent are used when the table exists. Otherwise the
  // face's ascender and descender are used, with the descender negated because it is stored as a
  // negative distance below the baseline.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(impl->face, FT_SFNT_OS2))) {
    impl->winAscent = os2->usWinAscent;
    impl->winDescent = os2->usWinDescent;
  } else {
    impl->winAscent = impl->face->ascender;
    impl->winDescent = -impl->face->descender;
  }
  return std::unique_ptr<Font>(new Font(std::move(impl)));
}

Font::Font(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Font::~Font() = default;

int Font::lineHeight(int ppem) const { return impl_->ascent(ppem) + impl_->descent(ppem); }

// Returns the sum of the advances of the decoded code points, the same sum drawPixels fills its
// box with and returns. A size that rounds to zero or less measures 0.
int Font::measure(int points, bool bold, const std::string& sjis) {
  int ppem = pointsToPixels(points), w = 0;
  if (ppem <= 0) return 0;
  for (char32_t cp : impl_->decode(sjis)) w += impl_->glyph(cp, ppem, bold).advance;
  return w;
}

int Font::draw(Surface& s, int x, int y, int points, bool bold, Colour colour, const std::string& sjis,
               std::optional<Colour> box) {
  return drawPixels(s, x, y, pointsToPixels(points), bold, colour, sjis, box);
}

int Font::drawPixels(Surface& s, int x, int y, int ppem, bool bold, Colour colour, const std::string& sjis,
                     std::optional<Colour> box) {
  if (ppem <= 0 || sjis.empty()) return 0;
  const std::u32string& text = impl_->decode(sjis);
  if (box) {
    int w = 0;
    for (char32_t cp : text) w += impl_->glyph(cp, ppem, bold).advance;
    // The box spans the full advance width and one line height down from y. It is filled before
    // the glyphs so they sit on top of it.
    s.fillRect({x, y, x + w, y + lineHeight(ppem)}, *box);
  }
  int baseline = y + impl_->ascent(ppem), pen = x;
  for (char32_t cp : text) {
    const Glyph& g = impl_->glyph(cp, ppem, bold);
    // Each glyph is placed by its left bearing from the pen and its top above the baseline, which
    // lies one ascent below y.
    int gx = pen + g.left, gy = baseline - g.top;
    for (int row = 0; row < g.rows; ++row)
      for (int col = 0; col < g.width; ++col)
        if (g.bits[static_cast<size_t>(row) * g.width + col]) s.setPixel(gx + col, gy + row, colour);
    pen += g.advance;
  }
  s.touch();
  return pen - x;
}

}  // namespace platform
