// The browser's text backend against the Linux one: every text the game
// draws, in every language, at every size and style, must come out pixel for
// pixel the same, and whole games must find every glyph they draw in the
// glyph file.
#include "platform/glyphfile/glyph_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "bot.h"
#include "state/drawn_texts.h"
#include "host/replay/replay.h"
#include "platform/freetype/freetype_face.h"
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
  gorimon::ReplaySession en(japanese, sound, nullptr, Language::English, &FreeTypeLatin());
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

TEST(GlyphFile, BrokenFilesAreRefusedWithAMessage) {
  const std::string good = Slurp(GORIMON_GLYPH_FILE);
  ASSERT_GT(good.size(), 100u);
  struct Case {
    std::string bytes;
    const char* words;
  } cases[] = {
      {"", "wrong header"},
      {"<!DOCTYPE html><html>not found</html>", "wrong header"},
      {good.substr(0, 12), "cut short"},
      {good.substr(0, good.size() / 2), "cut short"},
      {good.substr(0, good.size() - 1), "cut short"},
      {good + "x", "trailing bytes"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(GlyphFileBackend::Read(c.bytes, &error));
    EXPECT_NE(error.find(c.words), std::string::npos) << error;
  }
  // A file with the Japanese face alone has no Latin one to give.
  auto japanese = platform::OpenFreeTypeFace(Script::Japanese);
  const std::string one = platform::MakeGlyphFile({{Script::Japanese, japanese.get(), {{U"A", {16}}}}});
  std::string error;
  EXPECT_TRUE(GlyphFileBackend::Read(one, &error, Script::Japanese)) << error;
  EXPECT_FALSE(GlyphFileBackend::Read(one, &error, Script::Latin));
  EXPECT_NE(error.find("no Latin face"), std::string::npos) << error;
  // Its last byte is the glyph's last row of ink: a column past the glyph.
  std::string damaged = one;
  damaged.back() = '\xFE';
  EXPECT_FALSE(GlyphFileBackend::Read(damaged, &error, Script::Japanese));
  EXPECT_NE(error.find("ink is damaged"), std::string::npos) << error;
}

// Whole games through both backends side by side, in every language: the
// pictures agree all along, and no glyph is ever missing from the file the
// page fetches for that language (which holds no Latin face for Japanese).
TEST(GlyphFile, WholeGamesDrawTheSameAndFindEveryGlyph) {
  gorimon::test::RecordingSound s1, s2;
  auto noShot = [](const Surface&, const std::string&, std::string*) { return true; };
  for (Language language : {Language::Japanese, Language::English}) {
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
    for (const char* name : {"bot-day7", "tutorial-wrap", "pause", "focus", "gameover"}) {
      std::ifstream in(std::string(GORIMON_SOURCE_DIR) + "/tests/golden/" + name + ".txt");
      std::vector<gorimon::ScriptLine> script;
      gorimon::ScriptError error;
      ASSERT_TRUE(gorimon::ParseScript(in, &script, &error)) << name << ":" << error.lineNumber;
      gorimon::ReplaySession a(gorimon::test::SharedFont(), s1, nullptr, language, &FreeTypeLatin());
      gorimon::ReplaySession b(*japanese, s2, nullptr, language, latin.get());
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
    gorimon::ReplaySession b(*japanese, s2, nullptr, language, latin.get());
    gorimon::test::RecordBotGame(b, 20 * 60 * 1000);
    EXPECT_GE(b.form().day, 4) << tag;
    EXPECT_EQ(japaneseBackend->missing(), 0) << tag;
    if (latinBackend) {
      EXPECT_EQ(latinBackend->missing(), 0) << tag;
    }
  }
}
