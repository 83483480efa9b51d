// The browser's text backend against the Linux one: every text the game
// draws, in every language, at every size and style, must come out pixel for
// pixel the same, and whole games must find every glyph they draw in the
// glyph file.
#include "platform/glyphfile/glyph_file.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "bot.h"
#include "host/replay/replay.h"
#include "platform/freetype/freetype_face.h"
#include "state/drawn_texts.h"
#include "support.h"

using gorimon::test::Slurp;

using gorimon::Language;
using platform::Font;
using platform::GlyphFileBackend;
using platform::Script;
using platform::Surface;

namespace {

// A face of the glyph file this build made (both languages, or the page's
// file of one); each test gets its own backend.
GlyphFileBackend* OpenBuiltGlyphs(std::unique_ptr<Font>* font, Script script = Script::Japanese,
                                  const char* language = nullptr) {
  std::string error;
  const std::string file = language ? std::string(GORIMON_GLYPH_DIR "/gorimon-") + language + ".glyphs" : GORIMON_GLYPH_FILE;
  auto backend = GlyphFileBackend::Read(Slurp(file), &error, script);
  if (!backend) {
    ADD_FAILURE() << error;
    return nullptr;
  }
  GlyphFileBackend* raw = backend.get();
  *font = std::make_unique<Font>(std::move(backend));
  return raw;
}

Font& FreeTypeLatin() {
  static std::unique_ptr<Font> font = platform::OpenSystemFont(Script::Latin);
  return *font;
}

bool SamePixels(const Surface& a, const Surface& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.pixels(), b.pixels(), sizeof(platform::Colour) * a.width() * a.height()) == 0;
}

}  // namespace

TEST(GlyphFile, EveryTextAtEverySizeAndStyleMatchesFreeType) {
  std::unique_ptr<Font> japanese, latin;
  GlyphFileBackend* japaneseBackend = OpenBuiltGlyphs(&japanese, Script::Japanese);
  GlyphFileBackend* latinBackend = OpenBuiltGlyphs(&latin, Script::Latin);
  ASSERT_TRUE(japaneseBackend && latinBackend);
  Font& freetypeJapanese = gorimon::test::SharedFont();
  int drawn[2] = {};
  for (const gorimon::DrawnText& t : gorimon::DrawnTexts()) {
    const bool isLatin = t.face == Script::Latin;
    Font& glyphs = isLatin ? *latin : *japanese;
    Font& freetype = isLatin ? FreeTypeLatin() : freetypeJapanese;
    // Texts are encoded by the game's main font, whatever face draws them.
    const std::string sjis = freetypeJapanese.encodeLiteral(t.utf8.c_str());
    ASSERT_EQ(japanese->encodeLiteral(t.utf8.c_str()), sjis) << t.utf8;
    for (int ppem : t.ppems) {
      ASSERT_EQ(glyphs.lineHeight(ppem), freetype.lineHeight(ppem)) << ppem;
      for (bool bold : {false, true})
        for (std::optional<platform::Colour> box : {std::optional<platform::Colour>(), std::optional(0x00B000u)}) {
          Surface expected(1000, 130, 0x123456), actual(1000, 130, 0x123456);
          int w1 = freetype.drawPixels(expected, 7, 3, ppem, bold, 0xFF00FF, sjis, box);
          int w2 = glyphs.drawPixels(actual, 7, 3, ppem, bold, 0xFF00FF, sjis, box);
          ASSERT_EQ(w1, w2) << t.utf8 << " at " << ppem << " px, bold " << bold;
          ASSERT_TRUE(SamePixels(expected, actual)) << t.utf8 << " at " << ppem << " px, bold " << bold;
          ++drawn[isLatin];
        }
    }
  }
  EXPECT_EQ(japaneseBackend->missing(), 0);
  EXPECT_EQ(latinBackend->missing(), 0);
  EXPECT_GT(drawn[0], 500);
  EXPECT_GT(drawn[1], 100);
}

// The list of drawn texts covers every row of the text table once, and puts
// each text in the face the game draws it in.
TEST(GlyphFile, DrawnTextsCoverTheTableInTheGamesFaces) {
  int next = 0;
  for (const gorimon::RowSizes& r : gorimon::TextRowSizes()) {
    EXPECT_EQ(r.first, next);
    EXPECT_LE(r.first, r.last);
    next = r.last + 1;
  }
  EXPECT_EQ(next, gorimon::kTextRowCount);

  gorimon::test::RecordingSound sound;
  Font& japanese = gorimon::test::SharedFont();
  gorimon::GameSession en(japanese, sound, nullptr, Language::English, &FreeTypeLatin());
  for (const char* utf8 : {"Miso", "ごりもんの", " ＧＡＭＥ ＯＶＥＲ", "Day 12: we're open!", "∨"}) {
    const std::string sjis = japanese.encodeLiteral(utf8);
    Font& expected = gorimon::FaceOf(Language::English, utf8) == Script::Latin ? FreeTypeLatin() : japanese;
    EXPECT_EQ(&en.form().FontFor(sjis), &expected) << utf8;
    EXPECT_EQ(gorimon::FaceOf(Language::Japanese, utf8), Script::Japanese) << utf8;
  }
}

TEST(GlyphFile, DecodesOddBytesAsIconvDoes) {
  std::unique_ptr<Font> glyphs;
  GlyphFileBackend* backend = OpenBuiltGlyphs(&glyphs);
  ASSERT_TRUE(backend);
  auto freetype = platform::OpenFreeTypeFace();
  const std::string cases[] = {
      "",
      "plain ASCII 0123456789 ~\\",
      "\x81",              // a lead byte cut short
      "\x82\x20",          // a lead byte before a byte that cannot follow it
      "\xFF\xFD\x80",      // bytes that are no character
      "\xB1\xDD\xA1",      // half-width katakana
      "\x82\xB2\x82\xE8",  // two hiragana
      "A\x81",
  };
  for (const std::string& s : cases) EXPECT_EQ(backend->decode(s), freetype->decode(s)) << s;
  EXPECT_THROW(backend->encode("\xE2\x98\x83"), std::runtime_error);  // a snowman: no code in the table
}

namespace {

// Where the parts of a glyph file start, found by walking it.
struct Layout {
  size_t codeCount = 8, lastCode = 0, faceCount = 0;
  struct Face {
    size_t script, cellCount, firstCell, glyphCount, firstGlyph, lastGlyph;
  };
  std::vector<Face> faces;
};

uint32_t U16At(const std::string& s, size_t at) { return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8; }
uint32_t U32At(const std::string& s, size_t at) { return U16At(s, at) | U16At(s, at + 2) << 16; }

void PutU16(std::string& s, size_t at, uint32_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void PutU32(std::string& s, size_t at, uint32_t v) {
  PutU16(s, at, v & 0xFFFF);
  PutU16(s, at + 2, v >> 16);
}

Layout Walk(const std::string& s) {
  Layout l;
  const uint32_t codes = U32At(s, l.codeCount);
  l.lastCode = l.codeCount + 4 + 6 * (codes - 1);
  l.faceCount = l.codeCount + 4 + 6 * codes;
  size_t at = l.faceCount + 4;
  for (uint32_t f = U32At(s, l.faceCount); f > 0; --f) {
    Layout::Face face;
    face.script = at;
    face.cellCount = at + 4;
    face.firstCell = at + 8;
    face.glyphCount = face.firstCell + 6 * U32At(s, face.cellCount);
    face.firstGlyph = face.glyphCount + 4;
    at = face.firstGlyph;
    for (uint32_t g = U32At(s, face.glyphCount); g > 0; --g) {
      face.lastGlyph = at;
      at += 18 + U16At(s, at + 16);  // its header, then its ink of the size given last
    }
    l.faces.push_back(face);
  }
  return l;
}

// The good file with `change` made to it.
std::string Changed(const std::string& good, const std::function<void(std::string&, const Layout&)>& change) {
  std::string s = good;
  change(s, Walk(good));
  return s;
}

}  // namespace

// Every way a glyph file can be damaged is refused as it is read, with the
// same message for either face, never found later as a division by zero, an
// abort or a read out of bounds.
TEST(GlyphFile, DamagedFilesAreRefusedWithAMessage) {
  const std::string good = Slurp(GORIMON_GLYPH_FILE);
  ASSERT_GT(good.size(), 100u);
  const Layout layout = Walk(good);
  ASSERT_EQ(layout.faces.size(), 2u);
  const uint32_t lastCodePoint = U32At(good, layout.lastCode + 2);
  char lacks[80];
  std::snprintf(lacks, sizeof lacks, "the code page lacks U+%04X, which has glyphs", lastCodePoint);
  const size_t last = layout.faces[1].lastGlyph;
  char firstCode[64];
  std::snprintf(firstCode, sizeof firstCode, "the code page gives code %04X", U16At(good, layout.codeCount + 4));
  struct Case {
    std::string bytes;
    std::string what;
  } cases[] = {
      {"", "it is no glyph file (wrong header)"},
      {"<!DOCTYPE html><html>not found</html>", "it is no glyph file (wrong header)"},
      {good.substr(0, 8), "cut short before the code page"},
      {good.substr(0, 12),
       "the code page says " + std::to_string(U32At(good, 8)) + " entries, more than the file holds"},
      {good.substr(0, layout.faces[0].firstGlyph + 100),
       "a face says " + std::to_string(U32At(good, layout.faces[0].glyphCount)) + " glyphs, more than the file holds"},
      {good.substr(0, last + 17), "cut short in the glyphs"},
      {good.substr(0, good.size() - 1), "a glyph of " + std::to_string(U16At(good, last + 10)) + " x " +
                                            std::to_string(U16At(good, last + 12)) +
                                            " pixels, more than the file holds"},
      {good + "x", "trailing bytes after the last face"},
      // Sizes that cannot be.
      {Changed(good, [](std::string& s, const Layout& l) { PutU16(s, l.faces[0].firstCell, 0); }),
       "a cell size of 0 pixels"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU16(s, l.faces[1].firstCell, 0); }),
       "a cell size of 0 pixels"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.faces[0].cellCount, 0); }),
       "a face with no sizes"},
      {Changed(good,
               [](std::string& s, const Layout& l) {
                 PutU16(s, l.faces[0].firstGlyph + 10, 0xFFFF);
                 PutU16(s, l.faces[0].firstGlyph + 12, 0xFFFF);
               }),
       "a glyph's ink is damaged"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU16(s, l.faces[1].lastGlyph + 16, 0xFFFF); }),
       "a glyph of " + std::to_string(U16At(good, last + 10)) + " x " + std::to_string(U16At(good, last + 12)) +
           " pixels, more than the file holds"},
      // Counts the file cannot hold, and so offsets past its end.
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.codeCount, 0xFFFFFFFF); }),
       "the code page says 4294967295 entries, more than the file holds"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.faceCount, 0xFFFFFFFF); }),
       "it says 4294967295 faces, more than the file holds"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.faces[1].cellCount, 0x80000000); }),
       "a face says 2147483648 cell sizes, more than the file holds"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.faces[0].glyphCount, 0x10000000); }),
       "a face says 268435456 glyphs, more than the file holds"},
      // A file that does not agree with itself.
      {Changed(good,
               [](std::string& s, const Layout& l) {
                 PutU32(s, l.codeCount, U32At(s, l.codeCount) - 1);
                 s.erase(l.lastCode, 6);
               }),
       lacks},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.codeCount + 4 + 2, 0xD800); }),
       std::string(firstCode) + " the code point D800, no character"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.codeCount + 4 + 2, 0x110000); }),
       std::string(firstCode) + " the code point 110000, no character"},
      {Changed(good, [](std::string& s, const Layout& l) { PutU16(s, l.faces[1].firstGlyph + 4, 999); }),
       "a glyph of 999 pixels, a size with no cell box"},
  };
  for (const Case& c : cases) {
    std::string japanese, latin;
    EXPECT_FALSE(GlyphFileBackend::Read(c.bytes, &japanese, Script::Japanese)) << c.what;
    EXPECT_FALSE(GlyphFileBackend::Read(c.bytes, &latin, Script::Latin)) << c.what;
    EXPECT_EQ(japanese, "gorimon.glyphs is damaged: " + c.what + "; rebuild or reinstall");
    EXPECT_EQ(latin, japanese);
  }
  // Cut anywhere, the file is refused.
  for (size_t cut = 0; cut < good.size(); cut += cut < 4096 ? 1 : 997) {
    std::string error;
    ASSERT_FALSE(GlyphFileBackend::Read(good.substr(0, cut), &error)) << cut;
    ASSERT_EQ(error.find("gorimon.glyphs is damaged: "), 0u) << error;
  }
  // The Node replay names the file by its path.
  std::string error;
  EXPECT_FALSE(GlyphFileBackend::Read("", &error, Script::Japanese, "/x/gorimon.glyphs"));
  EXPECT_EQ(error, "/x/gorimon.glyphs is damaged: it is no glyph file (wrong header); rebuild or reinstall");

  // A file with the Japanese face alone has no Latin one to give.
  auto japanese = platform::OpenFreeTypeFace(Script::Japanese);
  const std::string one = platform::MakeGlyphFile({{Script::Japanese, japanese.get(), {{U"A", {16}}}}});
  EXPECT_TRUE(GlyphFileBackend::Read(one, &error, Script::Japanese)) << error;
  EXPECT_FALSE(GlyphFileBackend::Read(one, &error, Script::Latin));
  EXPECT_EQ(error, "gorimon.glyphs is damaged: no Latin face; rebuild or reinstall");
  // Two Latin faces and no Japanese one: the first Latin face is read.
  const std::string twoLatin = Changed(good, [](std::string& s, const Layout& l) { PutU32(s, l.faces[0].script, 1); });
  EXPECT_TRUE(GlyphFileBackend::Read(twoLatin, &error, Script::Latin)) << error;
  EXPECT_FALSE(GlyphFileBackend::Read(twoLatin, &error, Script::Japanese));
  EXPECT_EQ(error, "gorimon.glyphs is damaged: no Japanese face; rebuild or reinstall");
  // The one glyph's last byte is its last row of ink: a column past the glyph.
  std::string damaged = one;
  damaged.back() = '\xFE';
  EXPECT_FALSE(GlyphFileBackend::Read(damaged, &error, Script::Japanese));
  EXPECT_EQ(error, "gorimon.glyphs is damaged: a glyph's ink is damaged; rebuild or reinstall");
}

// Whole games through both backends side by side, in every language: the
// pictures agree all along, and no glyph is ever missing from the file the
// page fetches for that language (which holds no Latin face for Japanese).
// One case a game and a language, so that they run side by side.
struct WholeGame {
  Language language;
  const char* name;  // a golden replay, or "bot": 20 minutes of the bot's play
};

class GlyphFileWholeGame : public testing::TestWithParam<WholeGame> {};

TEST_P(GlyphFileWholeGame, DrawsTheSameAndFindsEveryGlyph) {
  const auto [language, name] = GetParam();
  gorimon::test::RecordingSound s1, s2;
  auto noShot = [](const Surface&, const std::string&, std::string*) { return true; };
  const char* tag = gorimon::LanguageTag(language);
  std::unique_ptr<Font> japanese, latin;
  GlyphFileBackend* japaneseBackend = OpenBuiltGlyphs(&japanese, Script::Japanese, tag);
  GlyphFileBackend* latinBackend = nullptr;
  if (language == Language::English) {
    latinBackend = OpenBuiltGlyphs(&latin, Script::Latin, tag);
    ASSERT_TRUE(latinBackend);
  } else {
    std::string error;
    EXPECT_FALSE(GlyphFileBackend::Read(Slurp(std::string(GORIMON_GLYPH_DIR "/gorimon-ja.glyphs")), &error, Script::Latin));
  }
  ASSERT_TRUE(japaneseBackend);
  gorimon::GameSession b(*japanese, s2, nullptr, language, latin.get());
  if (std::string(name) == "bot") {
    gorimon::test::RecordBotGame(b, 20 * 60 * 1000);
    EXPECT_GE(b.form().day, 4) << tag;
  } else {
    std::ifstream in(std::string(GORIMON_SOURCE_DIR) + "/tests/golden/" + name + ".txt");
    std::vector<gorimon::ScriptLine> script;
    gorimon::ScriptError error;
    ASSERT_TRUE(gorimon::ParseScript(in, &script, &error)) << name << ":" << error.lineNumber;
    gorimon::GameSession a(gorimon::test::SharedFont(), s1, nullptr, language, &FreeTypeLatin());
    // Lock step, line by line; the pictures (the floating label too) are
    // compared every few lines: what is drawn stays until covered.
    std::ostringstream err;
    int lines = 0, differ = 0;
    for (const gorimon::ScriptLine& line : script) {
      ASSERT_EQ(gorimon::RunScript(a, {line}, noShot, err), 0);
      ASSERT_EQ(gorimon::RunScript(b, {line}, noShot, err), 0);
      if (++lines % 4 == 0 && !SamePixels(a.view(), b.view())) ++differ;
    }
    EXPECT_EQ(differ, 0) << name << " in " << tag;
    EXPECT_TRUE(SamePixels(a.view(), b.view())) << name << " in " << tag;
  }
  EXPECT_EQ(japaneseBackend->missing(), 0) << tag;
  if (latinBackend) {
    EXPECT_EQ(latinBackend->missing(), 0) << tag;
  }
}

std::vector<WholeGame> WholeGames() {
  std::vector<WholeGame> games;
  for (Language language : {Language::Japanese, Language::English})
    for (const char* name : {"bot-day7", "tutorial-wrap", "pause", "focus", "gameover", "bot"})
      games.push_back({language, name});
  return games;
}

INSTANTIATE_TEST_SUITE_P(GlyphFile, GlyphFileWholeGame, testing::ValuesIn(WholeGames()),
                         [](const testing::TestParamInfo<WholeGame>& p) {
                           std::string name = std::string(gorimon::LanguageTag(p.param.language)) + "_" +
                                              p.param.name;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });
