// The artwork's hard rules and the picture primitives: masked faces, tiles
// as item quarters, the balloon, the status displays, the zoom banner, and
// how many random numbers each display takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "form/icons.h"
#include "form/sheets.h"
#include "host/high_score.h"
#include "platform/freetype/freetype_face.h"
#include "state/text_sizes.h"
#include "support.h"

using gorimon::TForm1;
using gorimon::test::Game;
using platform::Colour;
using platform::Surface;

namespace {

constexpr Colour kFloorGreen = 0x80FF00;  // 0x00BBGGRR
constexpr Colour kSkyBlue = 0xFFA000;

// Fills the display with a pattern no picture matches by chance.
void Noise(TForm1& f, uint32_t seed) {
  Surface& s = f.Image1.canvas;
  for (int y = 0; y < s.height(); ++y)
    for (int x = 0; x < s.width(); ++x) {
      seed = seed * 1103515245u + 12345u;
      s.setPixel(x, y, (seed >> 8) & 0xFFFFFF);
    }
}

// The pixel a sprite rectangle yields at offset (i, j) of its destination.
Colour SheetPixel(const Surface& sheet, const gorimon::SpriteRect& r, int i, int j) {
  int sx = r.Right > r.Left ? r.Left + i : r.Left - i;
  int sy = r.Bottom > r.Top ? r.Top + j : r.Top - j;
  return sheet.pixel(sx, sy);
}

}  // namespace

TEST(Sheets, HardRules) {
  Surface a = gorimon::LoadSheetA(), b = gorimon::LoadSheetB();
  ASSERT_EQ(a.width(), 320);
  ASSERT_EQ(a.height(), 65);
  ASSERT_EQ(b.width(), 193);
  ASSERT_EQ(b.height(), 97);
  // Tiles 3, 5, 6, 7 are plain floor green; items stand on floor green,
  // customers and the shop on sky blue (checked along each cell's border).
  for (int t : {3, 5, 6, 7})
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) ASSERT_EQ(a.pixel(16 * (t / 2) + x, 16 * (t % 2) + y), kFloorGreen) << t;
  for (int c = 2; c <= 9; ++c) {
    EXPECT_EQ(a.pixel(32 * c, 0), kFloorGreen) << "item cell " << c;
    EXPECT_EQ(a.pixel(32 * c + 31, 31), kFloorGreen) << "item cell " << c;
  }
  for (int c = 0; c <= 8; ++c) {
    EXPECT_EQ(a.pixel(32 * c, 32), kSkyBlue) << "guest cell " << c;
    EXPECT_EQ(a.pixel(32 * c + 31, 32), kSkyBlue) << "guest cell " << c;
  }
  // The mask is pure black and white, with a silhouette; every face picture
  // is black wherever the mask is white.
  int inside = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      Colour m = b.pixel(160 + x, y);
      ASSERT_TRUE(m == 0 || m == 0xFFFFFF) << x << "," << y;
      inside += m == 0;
      if (m != 0xFFFFFF) continue;
      for (int row = 0; row < 3; ++row)
        for (int col = 0; col < (row == 0 ? 5 : 3); ++col)
          ASSERT_EQ(b.pixel(32 * col + x, 32 * row + y), 0u) << "face " << col << "," << row << " at " << x << "," << y;
    }
  EXPECT_GT(inside, 300);
  EXPECT_LT(inside, 1000);
}

// Every icon size is drawn for itself (never a smaller one blown up), keeps
// a small palette (no smoothing), and stands on its corner colour, which the
// bowl in the middle is not. The page's icons are opaque, in whole-factor
// blocks, and hold nothing but their ground outside the middle circle a
// phone's mask keeps.
TEST(Icons, EverySizeDrawnForItself) {
  auto colours = [](const Surface& s) {
    std::vector<Colour> seen;
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (std::find(seen.begin(), seen.end(), s.pixel(x, y)) == seen.end()) seen.push_back(s.pixel(x, y));
    return seen.size();
  };
  auto inBlocks = [](const Surface& s, int k) {
    for (int y = 0; y < s.height(); ++y)
      for (int x = 0; x < s.width(); ++x)
        if (s.pixel(x, y) != s.pixel(x - x % k, y - y % k)) return false;
    return true;
  };
  for (int size : gorimon::kIconSizes) {
    Surface icon = gorimon::LoadIcon(size);
    ASSERT_EQ(icon.width(), size);
    ASSERT_EQ(icon.height(), size);
    Colour outside = icon.pixel(0, 0);
    EXPECT_EQ(icon.pixel(size - 1, 0), outside) << size;
    EXPECT_EQ(icon.pixel(0, size - 1), outside) << size;
    EXPECT_NE(icon.pixel(size / 2, size * 3 / 4), outside) << size;
    EXPECT_LE(colours(icon), 32u) << size;
    if (size > 16) {
      EXPECT_FALSE(inBlocks(icon, 2)) << size << " is a smaller icon enlarged";
    }
  }
  for (auto [size, block] : {std::pair{192, 2}, std::pair{512, 4}}) {
    Surface icon = gorimon::LoadPageIcon(size);
    ASSERT_EQ(icon.width(), size);
    EXPECT_TRUE(inBlocks(icon, block)) << size;
    Colour ground = icon.pixel(0, 0);
    int bowl = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double dx = x + 0.5 - size / 2.0, dy = y + 0.5 - size / 2.0;
        if (dx * dx + dy * dy > 0.16 * size * size) {
          ASSERT_EQ(icon.pixel(x, y), ground) << size << " at " << x << "," << y;
        } else {
          bowl += icon.pixel(x, y) != ground;
        }
      }
    EXPECT_GT(bowl, size * size / 5) << size;
  }
}

TEST(Primitives, MaskedFacesKeepTheBackgroundAndAreIdempotent) {
  Game g;
  TForm1& f = g.form();
  for (int facing = 0; facing < 4; ++facing)
    for (int frame = 0; frame < 2; ++frame)
      for (int character = 0; character < 3; ++character) {
        Noise(f, static_cast<uint32_t>(facing * 31 + frame * 7 + character));
        Surface before = f.Image1.canvas;
        f.DrawFace(10, 12, facing, frame, character);
        const auto& mask = f.spriteRects[static_cast<size_t>(facing * 2 + frame)];
        const auto& face = f.spriteRects[static_cast<size_t>(8 + facing * 6 + frame * 3 + character)];
        for (int j = 0; j < 32; ++j)
          for (int i = 0; i < 32; ++i) {
            int x = 96 + i, y = 112 + j;
            Colour want = SheetPixel(f.Image3.canvas, mask, i, j) == 0xFFFFFF ? before.pixel(x, y)
                                                                              : SheetPixel(f.Image3.canvas, face, i, j);
            ASSERT_EQ(f.Image1.canvas.pixel(x, y), want) << facing << frame << character;
          }
        Surface once = f.Image1.canvas;
        f.DrawFace(10, 12, facing, frame, character);
        ASSERT_EQ(0, std::memcmp(once.pixels(), f.Image1.canvas.pixels(), 644 * 480 * 4));
      }
}

TEST(Primitives, FacingsAndTheBigFace) {
  Game g;
  TForm1& f = g.form();
  const Surface& sheet = f.Image3.canvas;
  // Facing up, frame 1: the front picture turned by half a turn.
  f.Image1.canvas.fillRect({0, 0, 640, 480}, 0);
  f.DrawFace(0, 0, 0, 1, 0);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i)
      if (sheet.pixel(160 + 31 - i, 31 - j) == 0) {
        ASSERT_EQ(f.Image1.canvas.pixel(16 + i, 16 + j), sheet.pixel(31 - i, 31 - j));
      }
  // Facing right, frame 1: column 2 mirrored.
  f.DrawFace(10, 0, 2, 1, 2);
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i)
      if (sheet.pixel(160 + 31 - i, j) == 0) {
        ASSERT_EQ(f.Image1.canvas.pixel(96 + i, 16 + j), sheet.pixel(64 + 31 - i, 32 + j));
      }
  // The big face: every sheet pixel a 2 x 2 block, the mask too.
  f.Image1.canvas.fillRect({0, 0, 640, 480}, 0x123456);
  f.DrawBigFace(33, 20, 1, 0, 0);
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      Colour want = sheet.pixel(160 + i / 2, j / 2) == 0xFFFFFF ? 0x123456 : sheet.pixel(i / 2, j / 2);
      ASSERT_EQ(f.Image1.canvas.pixel(280 + i, 176 + j), want);
    }
}

TEST(Primitives, TilesAreItemQuartersAndGuestsClip) {
  Game g;
  TForm1& f = g.form();
  f.DrawItemImage(0, 0, 9);
  f.DrawTile(10, 0, 4 * 9 + 3);  // bottom-right quarter of the ramen bowl
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(f.Image1.canvas.pixel(96 + i, 16 + j), f.Image1.canvas.pixel(32 + i, 32 + j));
  f.Image1.canvas.fillRect({0, 0, 640, 480}, 0x010203);
  f.DrawGuestImage(-4, 48, 2);  // pixel x -16: only the right half shows
  for (int j = 0; j < 32; ++j) {
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(f.Image1.canvas.pixel(i, 400 + j), f.Image2.canvas.pixel(64 + 16 + i, 32 + j));
    ASSERT_EQ(f.Image1.canvas.pixel(16, 400 + j), 0x010203u);
  }
}

TEST(Displays, BalloonIsSolidWhiteTailIncluded) {
  Game g;
  TForm1& f = g.form();
  Noise(f, 7);
  f.DrawBalloon(288, 416, 332);
  const Surface& s = f.Image1.canvas;
  // The tail's triangle and the ellipse's middle row are all white.
  for (int x = 289; x < 306; ++x) EXPECT_EQ(s.pixel(x, 416), 0xFFFFFFu) << x;
  for (int x = 305; x < 635; ++x) EXPECT_EQ(s.pixel(x, 416), 0xFFFFFFu) << x;
  for (int y = 369; y < 463; ++y) EXPECT_EQ(s.pixel(470, y), 0xFFFFFFu) << y;
  EXPECT_NE(s.pixel(287, 416), 0xFFFFFFu);
  EXPECT_NE(s.pixel(470, 367), 0xFFFFFFu);
  Surface once = s;
  f.DrawBalloon(288, 416, 332);
  EXPECT_EQ(0, std::memcmp(once.pixels(), s.pixels(), 644 * 480 * 4));
}

TEST(Displays, RandomNumbersTaken) {
  Game g;
  TForm1& f = g.form();
  auto taken = [&](const std::function<void()>& draw) {
    gorimon::Rand15Source copy;
    copy.reseed(f.randomState());
    draw();
    int n = 0;
    while (copy.state() != f.randomState() && n < 1000) {
      copy.next();
      ++n;
    }
    return n;
  };
  EXPECT_EQ(taken([&] { f.ShowOrder(128 | 1); }), 1);
  EXPECT_EQ(taken([&] { f.DrawBurst(300, 200); }), 153);
  EXPECT_EQ(taken([&] { f.ShowQueue(5); }), 0);
  EXPECT_EQ(taken([&] { f.ShowScore(); }), 0);
  EXPECT_TRUE(f.canvasBold);  // the request word's regular style is undone
}

TEST(Displays, ScoreAndQueue) {
  Game g;
  TForm1& f = g.form();
  f.score = 120;
  f.highScore = 100;
  f.ShowScore();
  EXPECT_EQ(f.highScore, 120);
  // Both boxes are drawn from y -2, clipped at the top; blue box, white text.
  EXPECT_EQ(f.Image1.canvas.pixel(17, 0), 0xFF8010u);
  EXPECT_EQ(f.Image1.canvas.pixel(465, 0), 0xFF8010u);

  f.ShowQueue(1);  // only the seated office worker
  for (int j = 0; j < 32; ++j)
    for (int i = 0; i < 32; ++i) {
      ASSERT_EQ(f.Image1.canvas.pixel(240 + i, 400 + j), f.Image2.canvas.pixel(128 + i, 32 + j));
      ASSERT_EQ(f.Image1.canvas.pixel(208 + i, 400 + j), 0xFFA010u);
    }
  f.ShowQueue(2);  // the standing office worker behind the seated boy
  EXPECT_EQ(f.Image1.canvas.pixel(208 + 16, 400 + 16), f.Image2.canvas.pixel(16, 48));
  EXPECT_EQ(f.Image1.canvas.pixel(240 + 16, 400 + 16), f.Image2.canvas.pixel(160 + 16, 48));
}

// The high-score box starts 176 pixels from the view's right edge, room for
// its whole label and four digits. Such scores are drawn as they always
// were; longer ones, up to the largest a high-score file holds and past
// it, get the short label and are drawn whole, in either language, and a
// box that grows past four digits in play leaves nothing of the old one.
TEST(Displays, HighScoresAreDrawnWholeUpToTheLargestStored) {
  platform::Font& font = gorimon::test::SharedFont();
  static std::unique_ptr<platform::Font> latin = platform::OpenSystemFont(platform::Script::Latin);
  const int points = gorimon::text_size::kScore, height = font.lineHeight(platform::pointsToPixels(points));
  constexpr Colour kBox = 0xFF8010, kWhite = 0xFFFFFF;
  // What the box should show, drawn over `view`.
  auto expected = [&](Surface view, int highScore) {
    std::string text = "HIGH SCORE  " + std::to_string(highScore);
    if (464 + font.measure(points, true, text) > 640) {
      text = "HIGH " + std::to_string(highScore);
      view.fillRect({464, -2, 640, -2 + height}, kBox);
    }
    font.draw(view, 464, -2, points, true, kWhite, text + " ", kBox);
    return view;
  };
  auto differ = [&](const Surface& a, const Surface& b) {  // in the rows of the score boxes, as the view shows them
    int n = 0;
    for (int y = 0; y < height - 2; ++y)
      for (int x = 0; x < 640; ++x) n += a.pixel(x, y) != b.pixel(x, y);
    return n;
  };
  const std::vector<int> stored = {0, 7, 120, 1000, 9999, 10000, 99999, 999999, gorimon::kMaxHighScore, INT32_MAX};
  for (gorimon::Language language : {gorimon::Language::Japanese, gorimon::Language::English})
    for (int highScore : stored) {
      Game g(language, latin.get());
      g.form().highScore = highScore;  // as the window host builds it from a stored score
      g.startPlay();
      const Surface view = g.session.view();
      EXPECT_EQ(differ(view, expected(view, highScore)), 0) << highScore << " in " << gorimon::LanguageTag(language);
    }
  // Whole: every digit's ink left of the view's last column.
  for (int highScore : {10000, gorimon::kMaxHighScore, INT32_MAX}) {
    Surface wide(1000, 30, kBox);
    font.draw(wide, 464, -2, points, true, kWhite, "HIGH " + std::to_string(highScore), kBox);
    int right = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 1000; ++x)
        if (wide.pixel(x, y) == kWhite) right = std::max(right, x);
    EXPECT_LT(right, 639) << highScore;
  }
  // 9999 grows to 10000 in play: the same box as a stored 10000 gives.
  Game a, b;
  a.form().score = 0;
  a.form().highScore = 9999;
  a.form().ShowScore();
  a.form().score = 10000;
  a.form().ShowScore();
  b.form().score = 10000;
  b.form().ShowScore();
  EXPECT_EQ(differ(a.session.view(), b.session.view()), 0);
}

TEST(Banner, ShadowColours) {
  Game g;
  TForm1& f = g.form();
  struct Case {
    Colour colour, shadow;
  } cases[] = {{0xFFFFFF, 0xAAAAAA}, {0x000000, 0x000000}, {0xFFA000, 0xAA6A00},
               {0x20A0F0, 0x156AA0}, {0x010201, 0x000100}, {0xA0FF00, 0x6AAA00}};
  for (const Case& c : cases) {
    f.StartBanner(0, 0, c.colour, "x");
    EXPECT_EQ(static_cast<Colour>(f.bannerShadow), c.shadow) << std::hex << c.colour;
  }
  f.Timer3.stop();
}

TEST(Banner, StepsSizesAndPlaces) {
  Game g;
  g.toMenu();
  TForm1& f = g.form();
  f.phase = 999;  // a phase FinishBanner ignores
  const std::string text = g.form().Sj(" ＧＡＭＥ ＯＶＥＲ");
  ASSERT_EQ(text.size(), 18u);
  Surface blank(644, 480, 0x000000);
  f.Image1.canvas = blank;
  f.StartBanner(325, 220, 0xFFA000, text);
  g.runTo(g.session.now() + 20);
  // Step 1: shadow at (324, 222), text at (320, 218), size 1.
  Surface want = blank;
  g.form().font().draw(want, 324, 222, 1, true, 0xAA6A00, text);
  g.form().font().draw(want, 320, 218, 1, true, 0xFFA000, text);
  EXPECT_EQ(0, std::memcmp(want.pixels(), f.Image1.canvas.pixels(), 644 * 480 * 4));
  g.runTo(g.session.now() + 67 * 20);
  EXPECT_EQ(f.bannerStep, 69);
  // Step 68 drew at (-19, 84): the text starts left of the surface.
  Surface s68 = f.Image1.canvas;
  g.runTo(g.session.now() + 5 * 20);
  EXPECT_EQ(0, std::memcmp(s68.pixels(), f.Image1.canvas.pixels(), 644 * 480 * 4));  // waiting draws nothing
  EXPECT_TRUE(f.Timer3.enabled());
  g.runTo(g.session.now() + 20);
  EXPECT_EQ(f.bannerStep, 75);
  EXPECT_FALSE(f.Timer3.enabled());
}

// Every order of two to four items, drawn by the game and measured on the
// surface: each name's ink is found where the balloon drew it, and each red
// check mark, drawn by a real pickup, covers columns of its own name's ink
// and of no other name's.
TEST(Displays, CheckMarksStandOverTheirOwnNames) {
  Game g;
  g.startPlay();
  TForm1& f = g.form();
  const auto grid = f.grid;
  constexpr int kBandTop = 400, kBandBottom = 428;  // the names' cells; the request word starts below
  constexpr Colour kRed = 0x0000FF;
  int orders = 0;
  for (int toppings = 1; toppings < 128; ++toppings) {
    int count = std::popcount(static_cast<unsigned>(toppings));
    if (count > 3) continue;
    const int order = toppings | 128;
    ++orders;
    f.grid = grid;
    ++f.gridWrites;  // written whole, not through setCell
    f.order = order;
    f.ShowOrder(order);
    const Surface drawn = f.Image1.canvas;

    // Where each name's ink lies: the leftmost place right of the previous
    // name where every ink pixel of the name, drawn alone, is black.
    std::vector<int> items;
    std::vector<std::vector<bool>> ink;  // per name, per surface column
    int from = 300;
    for (int k = 0; k < 8; ++k) {
      if (!(order & (1 << k))) continue;
      Surface alone(160, 480, 0xFFFFFF);
      f.font().draw(alone, 0, kBandTop, 15, true, 0x000000, f.texts[static_cast<size_t>(k)]);
      std::vector<std::pair<int, int>> pixels;
      for (int y = kBandTop; y < kBandBottom; ++y)
        for (int x = 0; x < alone.width(); ++x)
          if (alone.pixel(x, y) == 0) pixels.push_back({x, y});
      ASSERT_FALSE(pixels.empty()) << k;
      int at = from;
      for (; at < drawn.width(); ++at) {
        bool all = true;
        for (auto [x, y] : pixels)
          if (drawn.pixel(at + x, y) != 0) {
            all = false;
            break;
          }
        if (all) break;
      }
      ASSERT_LT(at, drawn.width()) << "order " << order << ": name " << k << " not found";
      std::vector<bool> columns(static_cast<size_t>(drawn.width()));
      int right = 0;
      for (auto [x, y] : pixels) {
        columns[static_cast<size_t>(at + x)] = true;
        right = std::max(right, at + x);
      }
      items.push_back(k);
      ink.push_back(columns);
      from = right + 1;
    }
    ASSERT_EQ(items.size(), static_cast<size_t>(count + 1));

    // Pick every item up; the order never completes (collected holds a bit
    // no order has), so the balloon stays and every mark can be measured.
    f.collected = 256;
    f.pickCount = 0;
    for (size_t n = 0; n < items.size(); ++n) {
      const Surface before = f.Image1.canvas;
      int cellX = -1, cellY = -1;
      for (int x = 0; x < gorimon::kGridColumns && cellX < 0; ++x)
        for (int y = 0; y < gorimon::kGridRows; ++y)
          if (f.cell(x, y) == 4 * (items[n] + 2)) {
            cellX = x;
            cellY = y;
            break;
          }
      ASSERT_GE(cellX, 0) << "item " << items[n] << " is not on the floor";
      f.CheckPickup(cellX, cellY);
      std::vector<bool> mark(static_cast<size_t>(drawn.width()));
      int marked = 0;
      for (int y = 360; y < kBandBottom; ++y)
        for (int x = 300; x < drawn.width(); ++x)
          if (f.Image1.canvas.pixel(x, y) == kRed && before.pixel(x, y) != kRed) {
            mark[static_cast<size_t>(x)] = true;
            ++marked;
          }
      ASSERT_GT(marked, 20) << "order " << order << ": no mark for item " << items[n];
      for (size_t m = 0; m < items.size(); ++m) {
        bool overlap = false;
        for (size_t x = 0; x < mark.size(); ++x) overlap = overlap || (mark[x] && ink[m][x]);
        EXPECT_EQ(overlap, m == n) << "order " << order << ": the mark of item " << items[n]
                                   << (m == n ? " misses its own name" : " covers the name of item ")
                                   << (m == n ? "" : std::to_string(items[m]));
      }
      // Nor does it hang over either end of its name.
      auto leftmost = [](const std::vector<bool>& v) { return std::find(v.begin(), v.end(), true) - v.begin(); };
      auto rightmost = [](const std::vector<bool>& v) { return v.rend() - std::find(v.rbegin(), v.rend(), true) - 1; };
      EXPECT_GE(leftmost(mark), leftmost(ink[n])) << "order " << order << ", item " << items[n];
      EXPECT_LE(rightmost(mark), rightmost(ink[n])) << "order " << order << ", item " << items[n];
    }
  }
  EXPECT_EQ(orders, 7 + 21 + 35);
}
