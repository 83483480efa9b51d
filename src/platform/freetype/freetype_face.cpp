/*
 * Finds a font file for a script through fontconfig, opens it with FreeType and serves it as a
 * TextBackend that renders one glyph at a time as a 1-bit bitmap. OpenFreeTypeFace tries the named
 * family first, then any face for the language with a warning on stderr, and throws FontError
 * naming the package when neither has the probe character. The cell box comes from the OS/2
 * Windows ascent and descent, or from FreeType's ascender and descender when that table is absent.
 * Bold is an overstrike added after rendering.
 */
#include "platform/freetype/freetype_face.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

namespace platform {

namespace {

// What to ask fontconfig for, by script. Liberation Sans has the metrics of
// the Latin face of the game's own platform and era, is narrow enough for
// the order balloon's columns, and carries hinting for mono rendering.
struct FaceChoice {
  const char* family;
  const char* fallback;  // any face for the language, with a warning
  char32_t probe;        // a face that has this character can show the texts
  const char* package;
};
constexpr FaceChoice kJapanese = {"IPAPGothic", ":lang=ja", 0x3042, "fonts-ipafont-gothic"};  // hiragana A
constexpr FaceChoice kLatin = {"Liberation Sans", ":lang=en", U'A', "fonts-liberation2"};

class FreeTypeFace : public TextBackend {
 public:
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  std::string family, file;
  // Font units, taken from the OS/2 table or else from FreeType's ascender and descender, both
  // held as positive numbers.
  int winAscent = 0, winDescent = 0, unitsPerEm = 1;
  // -1 matches no size, so the first render always sets the pixel size; after that
  // FT_Set_Pixel_Sizes runs only when the size changes.
  int currentPpem = -1;

  ~FreeTypeFace() override {
    if (face) FT_Done_Face(face);
    if (lib) FT_Done_FreeType(lib);
  }

  // Rounds units * ppem / unitsPerEm to the nearest pixel, halves up: 1854 units of 2048 at 16 px
  // give (59328 + 2048) / 4096 = 14.
  int scaled(int units, int ppem) const {
    long n = long(units) * ppem * 2 + unitsPerEm;
    return static_cast<int>(n / (2L * unitsPerEm));
  }
  int ascent(int ppem) const override { return scaled(winAscent, ppem); }
  int descent(int ppem) const override { return scaled(winDescent, ppem); }
  std::u32string decode(const std::string& sjis) override { return decodeCp932(sjis); }
  std::string encode(const std::string& utf8) override { return toCp932(utf8); }

  Glyph render(char32_t cp, int ppem, bool bold) override {
    Glyph g;
    if (currentPpem != ppem) {
      FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem));
      currentPpem = ppem;
    }
    // A character the face lacks gets glyph index 0. If loading or rendering fails, g keeps its
    // default fields, and only the bold step below may change it.
    FT_UInt index = FT_Get_Char_Index(face, cp);
    if (FT_Load_Glyph(face, index, FT_LOAD_TARGET_MONO) == 0 &&
        FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO) == 0) {
      const FT_Bitmap& bm = face->glyph->bitmap;
      g.left = face->glyph->bitmap_left;
      g.top = face->glyph->bitmap_top;
      g.rows = static_cast<int>(bm.rows);
      g.width = static_cast<int>(bm.width);
      // advance.x is 26.6 fixed point: adding 32 before the shift rounds to the nearest pixel, so
      // 608 (9.5 px) becomes 10.
      g.advance = static_cast<int>((face->glyph->advance.x + 32) >> 6);
      // Rows are repacked to whole bytes of the bitmap width, dropping any padding in FreeType's
      // own pitch.
      g.pitch = (g.width + 7) / 8;
      g.bits.assign(static_cast<size_t>(g.pitch) * g.rows, 0);
      // Width 10 with pitch 2 leaves 2 valid bits in the last byte: 0xFF00 >> 2 is 0x3FC0, whose
      // low byte 0xC0 keeps just those two.
      const uint8_t lastByte = static_cast<uint8_t>(0xFF00 >> (g.width - 8 * (g.pitch - 1)));  // bits past the width
      for (int y = 0; y < g.rows; ++y) {
        uint8_t* row = g.bits.data() + static_cast<size_t>(y) * g.pitch;
        std::memcpy(row, bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch, static_cast<size_t>(g.pitch));
        if (g.pitch > 0) row[g.pitch - 1] &= lastByte;
      }
    }
    if (bold) {  // overstrike one pixel to the right, as the old platform did
      // The extra column can need an extra byte: width 8 (pitch 1) becomes width 9 (pitch 2).
      const int pitch = (g.width + 1 + 7) / 8;
      std::vector<uint8_t> bits(static_cast<size_t>(pitch) * g.rows, 0);
      for (int y = 0; y < g.rows; ++y) {
        const uint8_t* in = g.bits.data() + static_cast<size_t>(y) * g.pitch;
        uint8_t* out = bits.data() + static_cast<size_t>(y) * pitch;
        for (int k = 0; k < pitch; ++k) {
          const unsigned here = k < g.pitch ? in[k] : 0, before = k > 0 ? in[k - 1] : 0;
          // Each byte ORs its bits with themselves shifted one right and takes the previous byte's
          // lowest bit as its top bit. A pixel is thus inked if it or its left neighbour was,
          // across byte boundaries too.
          out[k] = static_cast<uint8_t>(here | here >> 1 | (before & 1) << 7);
        }
      }
      g.width += 1;
      g.advance += 1;
      g.pitch = pitch;
      g.bits = std::move(bits);
    }
    return g;
  }
};

// Returns the file of the first match of `pattern` that has the probe character.
std::string matchFile(const char* pattern, const FaceChoice& choice, std::string* family, bool requireFamily) {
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
    // The match must report a file, a family and a character set holding the probe. Otherwise
    // `file` stays empty, which callers take as no match.
    bool ok = FcPatternGetString(match, FC_FILE, 0, &f) == FcResultMatch &&
              FcPatternGetString(match, FC_FAMILY, 0, &fam) == FcResultMatch &&
              FcPatternGetCharSet(match, FC_CHARSET, 0, &cs) == FcResultMatch && FcCharSetHasChar(cs, choice.probe);
    // A missing family silently matches some other face: check the name.
    if (ok && requireFamily) ok = std::strcmp(reinterpret_cast<const char*>(fam), choice.family) == 0;
    if (ok) {
      // Both strings belong to `match`, so they are copied before it is destroyed.
      file = reinterpret_cast<const char*>(f);
      *family = reinterpret_cast<const char*>(fam);
    }
    FcPatternDestroy(match);
  }
  return file;
}

}  // namespace

std::unique_ptr<TextBackend> OpenFreeTypeFace(Script script) {
  const FaceChoice& choice = script == Script::Latin ? kLatin : kJapanese;
  if (!FcInit()) throw FontError("fontconfig could not be initialised");
  auto impl = std::make_unique<FreeTypeFace>();
  impl->file = matchFile(choice.family, choice, &impl->family, true);
  if (impl->file.empty()) {
    impl->file = matchFile(choice.fallback, choice, &impl->family, false);
    if (impl->file.empty())
      throw FontError(std::string("no font with ") + (script == Script::Latin ? "Latin" : "Japanese") +
                      " characters found; install the package " + choice.package);
    std::fprintf(stderr, "gorimon: %s not found, using %s (install %s for the intended look)\n", choice.family,
                 impl->family.c_str(), choice.package);
  }
  if (FT_Init_FreeType(&impl->lib) != 0) throw FontError("FreeType could not be initialised");
  if (FT_New_Face(impl->lib, impl->file.c_str(), 0, &impl->face) != 0)
    throw FontError("cannot open font file " + impl->file + "; reinstall the package " + choice.package);
  impl->unitsPerEm = impl->face->units_per_EM ? impl->face->units_per_EM : 1;
  // FreeType gives the descender as a negative number, hence the negation in the fallback.
  if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(impl->face, FT_SFNT_OS2))) {
    impl->winAscent = os2->usWinAscent;
    impl->winDescent = os2->usWinDescent;
  } else {
    impl->winAscent = impl->face->ascender;
    impl->winDescent = -impl->face->descender;
  }
  return impl;
}

}  // namespace platform
