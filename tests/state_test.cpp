// Start-up: the window's placement, the state's start values, the text
// table, the random source and the sound cue table.
#include <gtest/gtest.h>

#include <cstdint>

#include "form/tform1.h"
#include "support.h"

using gorimon::CentreWindow;
using gorimon::TForm1;
using gorimon::test::Game;

// Each expected position is (screen - 644) / 2 across and (screen - 480) / 2 down. For example,
// 1023 x 767 gives 379 / 2 = 189 and 287 / 2 = 143, with the half dropped. A 640-wide screen gives
// -4 / 2 = -2, which stays negative rather than being clamped to zero.
TEST(Startup, CentringTruncatesEachHalfAndNeverClamps) {
  struct Case {
    int w, h, left, top;
  } cases[] = {{1024, 768, 190, 144}, {800, 600, 78, 60},     {640, 480, -2, 0},
               {1023, 767, 189, 143}, {1920, 1080, 638, 300}, {600, 400, -22, -40}};
  for (const Case& c : cases) {
    gorimon::WindowPos p = CentreWindow(c.w, c.h, 644, 480);
    // Streaming the screen size names the failing case.
    EXPECT_EQ(p.left, c.left) << c.w;
    EXPECT_EQ(p.top, c.top) << c.h;
  }
}

// Left and Top below repeat the 1024 x 768 case of the centring test, so changing the window size
// or CentreWindow affects both tests.
TEST(Startup, StateAfterConstruction) {
  Game g;
  TForm1& f = g.form();
  EXPECT_EQ(f.phase, 0);
  EXPECT_EQ(f.queueSize, 3);
  EXPECT_EQ(f.playerY, 12);
  EXPECT_EQ(f.day, 0);
  EXPECT_EQ(f.score, 0);
  EXPECT_EQ(f.highScore, 0);
  EXPECT_EQ(f.menuKeysOn, 0);
  EXPECT_EQ(f.paused, 0);
  for (uint8_t c : f.grid) ASSERT_EQ(c, 0);
  EXPECT_EQ(f.Width, 644);
  EXPECT_EQ(f.Height, 480);
  EXPECT_EQ(f.Left, 190);  // the replay host's 1024 x 768 screen
  EXPECT_EQ(f.Top, 144);
  EXPECT_FALSE(f.KeyPreview);
  EXPECT_EQ(f.Caption, "ごりもんのラーメン屋");
  EXPECT_EQ(f.Image1.canvas.width(), 644);
  EXPECT_EQ(f.Image1.canvas.height(), 480);
  EXPECT_EQ(f.Image2.canvas.width(), 320);
  EXPECT_EQ(f.Image3.canvas.height(), 97);
  EXPECT_FALSE(f.Label1.Visible);
  EXPECT_TRUE(f.canvasBold);
  EXPECT_EQ(f.Timer1.interval(), 64);
  EXPECT_EQ(f.Timer2.interval(), 800);
  EXPECT_EQ(f.Timer3.interval(), 20);
  EXPECT_EQ(f.Timer4.interval(), 100);
  // At start-up, Timer4 is the only one of the four timers running.
  EXPECT_FALSE(f.Timer1.enabled() || f.Timer2.enabled() || f.Timer3.enabled());
  EXPECT_TRUE(f.Timer4.enabled());
  EXPECT_EQ(f.Image1.canvas.pixel(0, 479), 0xA0FFA0u);  // the title's light green
  // Construction plays exactly one cue, which the fixture's RecordingSound records.
  EXPECT_EQ(g.sound.played, std::vector<std::string>{"6.wav"});
  EXPECT_EQ(f.randomState(), 22695478u);
  EXPECT_EQ(std::string(f.floorTemplate.data(), 38), std::string(38, '2'));
}

// These are eight draws, in order, from a freshly built game; changing how its state is seeded or
// stepped shifts the whole sequence.
TEST(Startup, RandomSourceFirstValues) {
  Game g;
  const int expect[] = {130, 10982, 1090, 11656, 7117, 17595, 6415, 22948};
  for (int v : expect) EXPECT_EQ(g.form().Rand15(), v);
}

TEST(Startup, TextTableBytes) {
  Game g;
  // This is the expected byte length of each of the kTextCount slots, in slot order; a zero means
  // the slot is left empty.
  const int bytes[gorimon::kTextCount] = {6,  6,  6,  6,  6,  6,  6,  8, 10, 6,  8,  30, 22, 41, 30, 26, 0, 20,
                                          19, 22, 0,  10, 26, 24, 20, 0, 14, 18, 22, 26, 0,  0,  0,  0,  0, 0,
                                          0,  0,  18, 26, 26, 20, 0,  0, 0,  20, 0,  0,  18, 0,  0,  22, 0, 26,
                                          22, 8,  20, 0,  0,  0,  0,  0, 0,  0,  0,  22, 19, 24, 0,  0};
  for (int i = 0; i < gorimon::kTextCount; ++i)
    EXPECT_EQ(g.form().texts[static_cast<size_t>(i)].size(), static_cast<size_t>(bytes[i])) << "slot " << i;
  EXPECT_EQ(g.form().texts[0], "\x82\xdd \x82\xbb ");        // み そ, each padded with an ASCII space
  EXPECT_EQ(g.form().texts[2], "\xc1\xac\xb0\xbc\xad\xb0");  // half-width katakana, one byte each
}

TEST(Startup, SpriteRectangles) {
  Game g;
  const auto& r = g.form().spriteRects;
  auto same = [](const gorimon::SpriteRect& a, const gorimon::SpriteRect& b) {
    return a.Left == b.Left && a.Top == b.Top && a.Right == b.Right && a.Bottom == b.Bottom;
  };
  EXPECT_TRUE(same(r[2], r[4]) && same(r[4], r[6]));
  EXPECT_TRUE(same(r[3], r[5]) && same(r[5], r[7]));
  for (int i = 0; i < gorimon::kSpriteRectCount; ++i) {
    // The absolute difference lets a rectangle pass even if Right lies below Left or Bottom above
    // Top, as a mirrored source rectangle would.
    EXPECT_EQ(std::abs(r[static_cast<size_t>(i)].Right - r[static_cast<size_t>(i)].Left), 32) << i;
    EXPECT_EQ(std::abs(r[static_cast<size_t>(i)].Bottom - r[static_cast<size_t>(i)].Top), 32) << i;
  }
}

TEST(Startup, CueTable) {
  Game g;
  // The start-up cue is cleared first, so only the calls below are counted.
  g.sound.played.clear();
  const uint32_t cues[] = {0, 1, 2, 3, 4, 5, 6, 7, 100, 0xFFFFFFFFu, 0x80000002u};
  for (uint32_t c : cues) g.form().PlayCue(c);
  // Eleven cues yield only five plays, so at least six of them play nothing; the five that do
  // sound come out as 2.wav through 6.wav in call order.
  EXPECT_EQ(g.sound.played, (std::vector<std::string>{"2.wav", "3.wav", "4.wav", "5.wav", "6.wav"}));
}
