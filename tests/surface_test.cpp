// The drawing surface and text: clipping, mirrored copies, stretched copies,
// shapes that behave like the classic raster operations, exact-colour text.
#include "platform/surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/freetype/freetype_face.h"
#include "platform/text.h"
#include "platform/xpm.h"
#include "support.h"

using platform::Colour;
using platform::Rect;
using platform::Rop;
using platform::Surface;

namespace {

// A 4x4 source whose pixel (x, y) is 10 * y + x, so every copy is checkable.
Surface Numbered() {
  Surface s(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) s.setPixel(x, y, Colour(10 * y + x));
  return s;
}

std::string Picture(const Surface& s, Colour ink) {
  std::string out;
  for (int y = 0; y < s.height(); ++y) {
    for (int x = 0; x < s.width(); ++x) out += s.pixel(x, y) == ink ? '#' : '.';
    out += '\n';
  }
  return out;
}

}  // namespace

TEST(Surface, SourceDirectionMirrorsAndFlips) {
  struct Case {
    Rect src;
    int (*expect)(int x, int y);
  } cases[] = {
      {{0, 0, 4, 4}, [](int x, int y) { return 10 * y + x; }},
      {{3, 0, -1, 4}, [](int x, int y) { return 10 * y + (3 - x); }},
      {{0, 3, 4, -1}, [](int x, int y) { return 10 * (3 - y) + x; }},
      {{3, 3, -1, -1}, [](int x, int y) { return 10 * (3 - y) + (3 - x); }},
  };
  Surface src = Numbered();
  for (const Case& c : cases) {
    Surface dst(4, 4, 0xFFFFFF);
    dst.blit(src, c.src, {0, 0, 4, 4}, Rop::Copy);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) EXPECT_EQ(dst.pixel(x, y), Colour(c.expect(x, y))) << x << "," << y;
  }
}

TEST(Surface, DoubleSizeDestinationMakesTwoByTwoBlocks) {
  Surface src = Numbered();
  Surface dst(8, 8, 0xFFFFFF);
  dst.blit(src, {3, 0, -1, 4}, {0, 0, 8, 8}, Rop::Copy);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(dst.pixel(x, y), Colour(10 * (y / 2) + (3 - x / 2)));
}

TEST(Surface, RasterOperationsAndClipping) {
  Surface src(2, 2, 0x0F0F0F);
  Surface dst(3, 3, 0xFF00FF);
  dst.blit(src, {0, 0, 2, 2}, {-1, -1, 1, 1}, Rop::And);  // only (0, 0) lies on the surface
  EXPECT_EQ(dst.pixel(0, 0), 0x0F000Fu);
  EXPECT_EQ(dst.pixel(1, 0), 0xFF00FFu);
  dst.blit(src, {0, 0, 2, 2}, {2, 2, 4, 4}, Rop::Xor);
  EXPECT_EQ(dst.pixel(2, 2), 0xF00FF0u);
  dst.blit(src, {0, 0, 2, 2}, {50, -9, 52, -7}, Rop::Copy);  // wholly outside: nothing, no fault
  dst.fillRect({-5, -5, 1, 9}, 0x123456);
  EXPECT_EQ(dst.pixel(0, 2), 0x123456u);
  EXPECT_EQ(dst.pixel(1, 2), 0xFF00FFu);
}

// copyBlock<W, H> for the first W, H pair that is the source's size; false
// when none is.
template <int W, int H, int... More>
bool TryBlock(Surface& dst, const Surface& src, Rect s, int dx, int dy) {
  if (s.right - s.left == W && s.bottom - s.top == H) {
    dst.clearDamage();
    dst.copyBlock<W, H>(src, s.left, s.top, dx, dy);
    return true;
  }
  if constexpr (sizeof...(More) > 0) return TryBlock<More...>(dst, src, s, dx, dy);
  return false;
}

// Every copy, whatever path it takes (whole rows, mirrored rows, doubled
// pixels), lands exactly where the per-pixel rule puts it: destination pixel
// (x, y) takes source column left + step * ((x - d.left) * cols / width),
// and the row likewise, if that lies on the source; otherwise it stays.
TEST(Surface, CopiesFollowThePerPixelRuleAtEveryEdge) {
  Surface src(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) src.setPixel(x, y, Colour(0x10101 * (16 * y + x + 1)));
  const std::pair<int, int> columns[] = {{0, 7}, {6, -1}, {-2, 4}, {5, 9}, {8, 2}, {3, -3}, {2, 3}};
  const std::pair<int, int> rows[] = {{0, 5}, {4, -1}, {-2, 3}, {3, 7}, {6, 1}, {2, -2}, {1, 2}};
  const std::pair<int, int> places[] = {{-5, -4}, {-1, 0}, {0, 2}, {3, -1}, {8, 6}, {4, 4}};
  for (auto [sl, sr] : columns)
    for (auto [st, sb] : rows)
      for (auto [dx, dy] : places)
        for (int scale = 1; scale <= 2; ++scale)
          for (Rop rop : {Rop::Copy, Rop::And, Rop::Xor}) {
            const Rect s{sl, st, sr, sb};
            const int cols = std::abs(sr - sl), rws = std::abs(sb - st);
            const Rect d{dx, dy, dx + scale * cols, dy + scale * rws};
            Surface dst(12, 9);
            for (int y = 0; y < 9; ++y)
              for (int x = 0; x < 12; ++x) dst.setPixel(x, y, Colour(0xF0F0F0 ^ (0x030507 * (x + 12 * y))));
            Surface want = dst;
            for (int y = std::max(d.top, 0); y < std::min(d.bottom, 9); ++y)
              for (int x = std::max(d.left, 0); x < std::min(d.right, 12); ++x) {
                int sx = sl + (sr > sl ? 1 : -1) * ((x - d.left) * cols / (d.right - d.left));
                int sy = st + (sb > st ? 1 : -1) * ((y - d.top) * rws / (d.bottom - d.top));
                if (!src.contains(sx, sy)) continue;
                Colour v = src.pixel(sx, sy), w = want.pixel(x, y);
                want.setPixel(x, y, rop == Rop::Copy ? v : rop == Rop::And ? (w & v) : (w ^ v));
              }
            Surface block = dst;
            dst.blit(src, s, d, rop);
            ASSERT_TRUE(std::equal(dst.pixels(), dst.pixels() + 12 * 9, want.pixels()))
                << "source " << sl << "," << st << "," << sr << "," << sb << " at " << dx << "," << dy << " scale "
                << scale << " rop " << int(rop);
            // The tiles' block copy: the same pixels and the same damage.
            if (rop == Rop::Copy && scale == 1 && sr > sl && sb > st &&
                TryBlock<7, 5, 6, 5, 4, 4, 1, 1, 7, 1, 4, 5>(block, src, s, dx, dy)) {
              Surface viaBlit(12, 9);
              viaBlit.clearDamage();
              viaBlit.blit(src, s, d, rop);
              ASSERT_TRUE(std::equal(block.pixels(), block.pixels() + 12 * 9, want.pixels()))
                  << "block from " << sl << "," << st << " at " << dx << "," << dy;
              ASSERT_EQ(block.damage(), viaBlit.damage())
                  << "block from " << sl << "," << st << " at " << dx << "," << dy;
            }
          }
}

// Every pixel a drawing operation changes lies in a tile it marks damaged,
// so a presenter that sends only damaged tiles never leaves a stale pixel;
// an operation that changes nothing marks nothing.
TEST(Surface, DrawingMarksTheTilesItChanges) {
  platform::Font& font = gorimon::test::SharedFont();
  Surface sprite(40, 40, 0x123456);
  sprite.fillRect({5, 5, 30, 30}, 0xABCDEF);
  const std::string text = platform::toCp932("一丁あがり");
  struct Case {
    const char* what;
    void (*draw)(Surface&, const Surface&, platform::Font&, const std::string&);
  } cases[] = {
      {"fill",
       [](Surface& s, const Surface&, platform::Font&, const std::string&) {
         s.fillRect({7, 3, 60, 40}, 1);
       }},
      {"copy",
       [](Surface& s, const Surface& p, platform::Font&, const std::string&) {
         s.blit(p, {0, 0, 40, 40}, {250, 90, 290, 130}, Rop::Copy);
       }},
      {"mirrored xor",
       [](Surface& s, const Surface& p, platform::Font&, const std::string&) {
         s.blit(p, {39, 0, -1, 40}, {-10, 33, 30, 73}, Rop::Xor);
       }},
      {"doubled",
       [](Surface& s, const Surface& p, platform::Font&, const std::string&) {
         s.blit(p, {0, 0, 40, 40}, {100, 10, 180, 90}, Rop::Copy);
       }},
      {"ellipse",
       [](Surface& s, const Surface&, platform::Font&, const std::string&) {
         s.ellipse({120, 20, 200, 70}, 3, std::nullopt);
       }},
      {"line",
       [](Surface& s, const Surface&, platform::Font&, const std::string&) {
         s.moveTo(10, 110);
         s.lineTo(200, 5, 4);
       }},
      {"flood",
       [](Surface& s, const Surface&, platform::Font&, const std::string&) {
         s.fillRect({150, 50, 151, 90}, 9);
         s.clearDamage();
         s.floodFill(10, 10, 9, 5);
       }},
      {"block across tiles",
       [](Surface& s, const Surface& p, platform::Font&, const std::string&) { s.copyBlock<32, 32>(p, 4, 4, 40, 30); }},
      {"pixel", [](Surface& s, const Surface&, platform::Font&, const std::string&) { s.setPixel(299, 119, 6); }},
      {"text",
       [](Surface& s, const Surface&, platform::Font& f, const std::string& t) { f.draw(s, 180, 80, 18, true, 7, t); }},
      {"outside",
       [](Surface& s, const Surface& p, platform::Font&, const std::string&) {
         s.blit(p, {0, 0, 40, 40}, {400, 0, 440, 40}, Rop::Copy);
       }},
  };
  for (const Case& c : cases) {
    Surface s(300, 120, 0xFFFFFF);
    EXPECT_TRUE(s.damaged()) << "a new surface is new everywhere";
    s.clearDamage();
    EXPECT_FALSE(s.damaged());
    c.draw(s, sprite, font, text);
    Surface before(300, 120, 0xFFFFFF);
    if (std::string(c.what) == "flood") before.fillRect({150, 50, 151, 90}, 9);
    bool changed = false;
    for (int y = 0; y < 120; ++y)
      for (int x = 0; x < 300; ++x) {
        if (s.pixel(x, y) == before.pixel(x, y)) continue;
        changed = true;
        ASSERT_TRUE(s.damage()[size_t(y / Surface::kTileSize)] >> (x / Surface::kTileSize) & 1)
            << c.what << ": pixel " << x << "," << y << " changed in an unmarked tile";
      }
    EXPECT_EQ(s.damaged(), changed) << c.what;
  }
}

TEST(Surface, SmallCirclesMatchTheOldPlatform) {
  struct Case {
    int r;
    const char* picture;
  } cases[] = {
      {0, "......\n......\n......\n......\n......\n......\n"},
      {1, "......\n......\n..##..\n..##..\n......\n......\n"},
      {2, "......\n..##..\n.#..#.\n.#..#.\n..##..\n......\n"},
  };
  for (const Case& c : cases) {
    Surface s(6, 6, 0);
    s.ellipse({3 - c.r, 3 - c.r, 3 + c.r, 3 + c.r}, 0xFFFFFF, std::nullopt);
    EXPECT_EQ(Picture(s, 0xFFFFFF), c.picture) << "r = " << c.r;
  }
}

TEST(Surface, EllipseStaysInsideItsHalfOpenBoxAndIsClosed) {
  Surface s(40, 30, 0);
  s.ellipse({5, 4, 35, 24}, 0xFFFFFF, Colour(0x00FF00));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      if (s.pixel(x, y) != 0) {
        EXPECT_GE(x, 5);
        EXPECT_LT(x, 35);
        EXPECT_GE(y, 4);
        EXPECT_LT(y, 24);
      }
  EXPECT_EQ(s.pixel(5, 13), 0xFFFFFFu);   // touches the left edge
  EXPECT_EQ(s.pixel(34, 14), 0xFFFFFFu);  // and the right edge, one short of 35
  EXPECT_EQ(s.pixel(20, 14), 0x00FF00u);  // filled inside
  // Closed: a flood from outside never reaches the fill.
  s.floodFill(0, 0, 0xFFFFFF, 0x0000FF);
  EXPECT_EQ(s.pixel(20, 14), 0x00FF00u);
}

TEST(Surface, LinesLeaveOutTheEndAndAreTheSameBothWays) {
  const std::pair<int, int> ends[][2] = {
      {{1, 1}, {9, 4}}, {{2, 8}, {7, 1}}, {{0, 5}, {9, 5}}, {{4, 0}, {4, 9}}, {{1, 2}, {5, 4}}};
  for (const auto& e : ends) {
    Surface a(10, 10, 0), b(10, 10, 0);
    a.moveTo(e[0].first, e[0].second);
    a.lineTo(e[1].first, e[1].second, 1);
    b.moveTo(e[1].first, e[1].second);
    b.lineTo(e[0].first, e[0].second, 1);
    EXPECT_EQ(a.pixel(e[1].first, e[1].second), 0u) << "end point drawn";
    EXPECT_EQ(a.pixel(e[0].first, e[0].second), 1u);
    // Apart from the two end points, both directions light the same pixels.
    a.setPixel(e[0].first, e[0].second, 0);
    b.setPixel(e[1].first, e[1].second, 0);
    EXPECT_EQ(Picture(a, 1), Picture(b, 1));
    int dx = std::abs(e[1].first - e[0].first), dy = std::abs(e[1].second - e[0].second);
    int lit = 0;
    for (int i = 0; i < 100; ++i) lit += a.pixels()[i] == 1;
    EXPECT_EQ(lit, std::max(dx, dy) - 1);
  }
}

TEST(Surface, FloodFillIsFourConnectedAndStopsAtTheBorder) {
  Surface s(5, 5, 0);
  // A diagonal wall of the border colour: 4-connected filling cannot pass it.
  for (int i = 0; i < 5; ++i) s.setPixel(i, i, 9);
  s.floodFill(0, 4, 9, 7);
  EXPECT_EQ(s.pixel(1, 4), 7u);
  EXPECT_EQ(s.pixel(4, 0), 0u);
  EXPECT_EQ(s.pixel(2, 2), 9u);
  Surface t = s;
  s.floodFill(2, 2, 9, 7);   // starting on the border: nothing
  s.floodFill(-1, 3, 9, 7);  // outside: nothing
  EXPECT_EQ(Picture(s, 7), Picture(t, 7));
  s.floodFill(1, 4, 9, 5);  // a second fill of the same region paints it all again
  EXPECT_EQ(Picture(s, 5), Picture(t, 7));
}

TEST(Font, PointsToPixels) {
  const std::pair<int, int> cases[] = {{9, 12},  {10, 13}, {12, 16}, {13, 17}, {14, 19},
                                       {15, 20}, {18, 24}, {20, 27}, {1, 1},   {68, 91}};
  for (auto [pt, px] : cases) EXPECT_EQ(platform::pointsToPixels(pt), px) << pt;
}

TEST(Font, TextIsExactColourBoldIsOnePixelWider) {
  platform::Font& font = gorimon::test::SharedFont();
  const std::string text = platform::toCp932("ごりもん ABC");
  Surface s(300, 60, 0x102030);
  int w = font.draw(s, 4, 4, 18, false, 0x0000FF, text);
  std::set<Colour> colours(s.pixels(), s.pixels() + 300 * 60);
  EXPECT_EQ(colours, (std::set<Colour>{0x102030, 0x0000FF}));  // no anti-aliasing
  EXPECT_EQ(font.measure(18, true, text), w + static_cast<int>(platform::decodeCp932(text).size()));

  // An opaque box covers exactly [x, x + width) x [y, y + line height).
  Surface b(300, 60, 0);
  int bw = font.draw(b, 10, 5, 13, true, 0xFFFFFF, text, Colour(0xFF8010));
  int h = font.lineHeight(platform::pointsToPixels(13));
  EXPECT_EQ(h, 18);  // 17 px em: ascent 15 + descent 3 from the face's OS/2 metrics
  EXPECT_NE(b.pixel(10, 5), 0u);
  EXPECT_NE(b.pixel(10 + bw - 1, 5 + h - 1), 0u);
  EXPECT_EQ(b.pixel(10 + bw, 5), 0u);
  EXPECT_EQ(b.pixel(10, 5 + h), 0u);
  EXPECT_EQ(b.pixel(9, 5), 0u);
}

TEST(Font, HalfWidthKatakanaIsNarrowAndBadBytesShowAsQuestionMarks) {
  platform::Font& font = gorimon::test::SharedFont();
  int half = font.measure(15, false, platform::toCp932("ﾁｬｰｼｭｰ"));
  int full = font.measure(15, false, platform::toCp932("チャーシュー"));
  EXPECT_LT(half * 3, full * 2);
  EXPECT_EQ(platform::decodeCp932(std::string("A\x81", 2)), U"A?");
  EXPECT_EQ(platform::decodeCp932("\x81\x60"), U"\uFF5E");  // CP932's mapping, not SHIFT_JIS's
}

// The font decodes a character at a time and remembers each one; whatever
// the bytes (lead bytes cut short, bad trail bytes, bytes that never
// decode), that must give what decoding the whole text at once gives.
TEST(Font, DecodingACharacterAtATimeMatchesTheWholeText) {
  platform::Font& font = gorimon::test::SharedFont();
  const unsigned char bytes[] = {0x00, 0x20, 0x3F, 0x40, 0x41, 0x5C, 0x60, 0x7E, 0x7F, 0x80, 0x81, 0x82,
                                 0x88, 0x9F, 0xA0, 0xA1, 0xB1, 0xDF, 0xE0, 0xEA, 0xEF, 0xFC, 0xFD, 0xFF};
  uint32_t seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245 + 12345) >> 16; };
  for (int i = 0; i < 3000; ++i) {
    std::string text(next() % 7, '\0');
    for (char& c : text) c = static_cast<char>(bytes[next() % std::size(bytes)]);
    ASSERT_EQ(font.codePoints(text), platform::decodeCp932(text)) << ::testing::PrintToString(text);
  }
}

// Text hanging over any edge is the same picture, cut: drawn on a small
// surface at (x, y), it matches the same text drawn whole on a large one.
TEST(Font, TextOverAnEdgeIsCutNotMoved) {
  platform::Font& font = gorimon::test::SharedFont();
  const std::string text = platform::toCp932("ＧＡＭＥ ごりもん");
  const int whole = font.measure(40, true, text);
  const int pad = 80;
  Surface big(whole + 2 * pad, 200, 0);
  font.draw(big, pad, pad, 40, true, 0xFFFFFF, text);
  const std::pair<int, int> places[] = {{-30, 5}, {5, -20}, {60, 10}, {10, 40}, {-whole, 0}, {-25, -25}};
  for (auto [x, y] : places) {
    Surface small(120, 50, 0);
    font.draw(small, x, y, 40, true, 0xFFFFFF, text);
    for (int sy = 0; sy < 50; ++sy)
      for (int sx = 0; sx < 120; ++sx) {
        int bx = sx - x + pad, by = sy - y + pad;
        Colour want = big.contains(bx, by) ? big.pixel(bx, by) : 0;
        ASSERT_EQ(small.pixel(sx, sy), want) << "text at " << x << "," << y << ", pixel " << sx << "," << sy;
      }
  }
}

// The XPM reader: one- and two-character keys, colours as BGR; a broken
// picture is an error, never a guess.
TEST(Xpm, ReadsKeysOfAnyLengthAndRejectsBrokenPictures) {
  const char* one[] = {"3 2 2 1", "a c #FF0000", "b c #0000FF", "aba", "bba"};
  Surface s = platform::LoadXpm(one, std::size(one));
  EXPECT_EQ(Picture(s, 0x0000FF), "#.#\n..#\n");  // red is 0x0000FF as BGR
  const char* two[] = {"2 1 2 2", "aa c #102030", "ab c #405060", "abaa"};
  Surface t = platform::LoadXpm(two, std::size(two));
  EXPECT_EQ(t.pixel(0, 0), 0x605040u);
  EXPECT_EQ(t.pixel(1, 0), 0x302010u);
  const std::vector<std::vector<const char*>> broken = {
      {"2 1 1 1", "a c #000000", "ab"},   // a key with no colour
      {"2 1 1 1", "a c #000000", "aaa"},  // a row too long
      {"2 2 1 1", "a c #000000", "aa"},   // a row missing
      {"2 1 1 1", "a c black", "aa"},     // a colour we do not read
      {"two by one"},
  };
  for (const auto& xpm : broken) EXPECT_THROW(platform::LoadXpm(xpm.data(), xpm.size()), std::runtime_error) << xpm[0];
}
