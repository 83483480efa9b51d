// The browser's text backend against the Linux one: every text the game
// draws, at every size and style, must come out pixel for pixel the same,
// and whole games must find every glyph they draw in the glyph file.
#include "platform/glyphfile/glyph_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "bot.h"
#include "host/drawn_texts.h"
#include "host/replay.h"
#include "platform/freetype/freetype_face.h"
#include "support.h"

using platform::Font;
using platform::GlyphFileBackend;
using platform::Surface;

namespace {

std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// The glyph file this build made; each test gets its own backend.
GlyphFileBackend* OpenBuiltGlyphs(std::unique_ptr<Font>* font) {
  std::string error;
  auto backend = GlyphFileBackend::Read(Slurp(GORIMON_GLYPH_FILE), &error);
  if (!backend) ADD_FAILURE() << error;
  GlyphFileBackend* raw = backend.get();
  *font = std::make_unique<Font>(std::move(backend));
  return raw;
}

bool SamePixels(const Surface& a, const Surface& b) {
  return a.width() == b.width() && a.height() == b.height() &&
         std::memcmp(a.pixels(), b.pixels(), sizeof(platform::Colour) * a.width() * a.height()) == 0;
}

}  // namespace

TEST(GlyphFile, EveryTextAtEverySizeAndStyleMatchesFreeType) {
  std::unique_ptr<Font> glyphs;
  GlyphFileBackend* backend = OpenBuiltGlyphs(&glyphs);
  ASSERT_TRUE(backend);
  Font freetype(platform::OpenFreeTypeFace());
  int drawn = 0;
  for (const gorimon::DrawnText& t : gorimon::DrawnTexts()) {
    const std::string sjis = freetype.encodeLiteral(t.utf8.c_str());
    ASSERT_EQ(glyphs->encodeLiteral(t.utf8.c_str()), sjis) << t.utf8;
    for (int ppem : t.ppems) {
      ASSERT_EQ(glyphs->lineHeight(ppem), freetype.lineHeight(ppem)) << ppem;
      for (bool bold : {false, true})
        for (std::optional<platform::Colour> box : {std::optional<platform::Colour>(), std::optional(0x00B000u)}) {
          Surface expected(1000, 130, 0x123456), actual(1000, 130, 0x123456);
          int w1 = freetype.drawPixels(expected, 7, 3, ppem, bold, 0xFF00FF, sjis, box);
          int w2 = glyphs->drawPixels(actual, 7, 3, ppem, bold, 0xFF00FF, sjis, box);
          ASSERT_EQ(w1, w2) << t.utf8 << " at " << ppem << " px, bold " << bold;
          ASSERT_TRUE(SamePixels(expected, actual)) << t.utf8 << " at " << ppem << " px, bold " << bold;
          ++drawn;
        }
    }
  }
  EXPECT_EQ(backend->missing(), 0);
  EXPECT_GT(drawn, 500);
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
}

// Whole games through both backends side by side: the pictures agree all
// along, and no glyph is ever missing from the file.
TEST(GlyphFile, WholeGamesDrawTheSameAndFindEveryGlyph) {
  std::unique_ptr<Font> glyphs;
  GlyphFileBackend* backend = OpenBuiltGlyphs(&glyphs);
  ASSERT_TRUE(backend);
  gorimon::test::RecordingSound s1, s2;
  auto noShot = [](const Surface&, const std::string&, std::string*) { return true; };
  for (const char* name : {"bot-day7", "tutorial-wrap", "pause", "focus", "gameover"}) {
    std::ifstream in(std::string(GORIMON_SOURCE_DIR) + "/tests/golden/" + name + ".txt");
    std::vector<gorimon::ScriptLine> script;
    gorimon::ScriptError error;
    ASSERT_TRUE(gorimon::ParseScript(in, &script, &error)) << name << ":" << error.lineNumber;
    gorimon::ReplaySession a(gorimon::test::SharedFont(), s1, nullptr), b(*glyphs, s2, nullptr);
    // Lock step, line by line; the pictures are compared every few lines
    // (what is drawn stays until something covers it).
    std::ostringstream err;
    int lines = 0, differ = 0;
    for (const gorimon::ScriptLine& line : script) {
      ASSERT_EQ(gorimon::RunScript(a, {line}, noShot, err), 0);
      ASSERT_EQ(gorimon::RunScript(b, {line}, noShot, err), 0);
      if (++lines % 4 == 0 && !SamePixels(a.form().Image1.canvas, b.form().Image1.canvas)) ++differ;
    }
    EXPECT_EQ(differ, 0) << name;
    EXPECT_TRUE(SamePixels(a.view(), b.view())) << name;
  }
  {
    gorimon::ReplaySession b(*glyphs, s2, nullptr);
    gorimon::test::RecordBotGame(b, 20 * 60 * 1000);
    EXPECT_GE(b.form().day, 4);
  }
  EXPECT_EQ(backend->missing(), 0);
}
