// The text table and the English texts: every row has every language, the
// faces are picked by language, and each English text fits the box its
// Japanese text fits (order columns, balloons, the screen).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/options.h"
#include "platform/freetype/freetype_face.h"
#include "state/text_sizes.h"
#include "support.h"

namespace gorimon {
namespace {

using test::RecordingSound;
using test::SharedFont;

platform::Font& LatinFont() {
  static std::unique_ptr<platform::Font> font = platform::OpenSystemFont(platform::Script::Latin);
  return *font;
}

// A game at time 0 in the given language.
struct LangGame {
  explicit LangGame(Language language) : session(SharedFont(), sound, nullptr, language, &LatinFont()) {}
  RecordingSound sound;
  GameSession session;
  TForm1& form() { return session.form(); }
};

constexpr platform::Colour kInk = 0x123456;
constexpr platform::Colour kPaper = 0x80FF00;

struct Box {
  int left = 1 << 20, top = 1 << 20, right = -(1 << 20), bottom = -(1 << 20);  // inclusive
  bool empty() const { return right < left; }
};

// The pixels `text` paints at (x, y), drawn alone on a blank surface.
std::vector<std::pair<int, int>> InkOf(TForm1& f, int x, int y, int points, bool bold, const std::string& text) {
  platform::Surface s(kViewWidth, kViewHeight);
  s.fillRect({0, 0, kViewWidth, kViewHeight}, kPaper);
  f.FontFor(text).draw(s, x, y, points, bold, kInk, text);
  std::vector<std::pair<int, int>> ink;
  for (int py = 0; py < kViewHeight; ++py)
    for (int px = 0; px < kViewWidth; ++px)
      if (s.pixel(px, py) == kInk) ink.emplace_back(px, py);
  return ink;
}

Box BoxOf(const std::vector<std::pair<int, int>>& ink) {
  Box b;
  for (auto [x, y] : ink) {
    b.left = std::min(b.left, x);
    b.right = std::max(b.right, x);
    b.top = std::min(b.top, y);
    b.bottom = std::max(b.bottom, y);
  }
  return b;
}

// A white balloon drawn by the game on a green surface.
platform::Surface BalloonShape(TForm1& f, int tipX, int tipY, int width) {
  f.Image1.canvas.fillRect({0, 0, kViewWidth, kViewHeight}, kPaper);
  f.DrawBalloon(tipX, tipY, width);
  return f.Image1.canvas;
}

// Every ink pixel lies in the balloon with `margin` white pixels around it.
bool InsideBalloon(const platform::Surface& balloon, const std::vector<std::pair<int, int>>& ink, int margin) {
  for (auto [x, y] : ink)
    for (int dy = -margin; dy <= margin; ++dy)
      for (int dx = -margin; dx <= margin; ++dx)
        if (balloon.pixel(x + dx, y + dy) != 0xFFFFFF) return false;
  return true;
}

bool PrintableAscii(const std::string& s) {
  for (unsigned char c : s)
    if (c < 0x20 || c > 0x7E) return false;
  return true;
}

TEST(Texts, EveryRowInEveryLanguage) {
  for (int id = 0; id < kTextRowCount; ++id) {
    const std::string ja = TextUtf8(id, Language::Japanese), en = TextUtf8(id, Language::English);
    // English is plain ASCII, drawn in the Latin face; a row kept as it is
    // (the logo, the banners) keeps the Japanese face with it.
    EXPECT_TRUE(PrintableAscii(en) || en == ja) << "row " << id << ": " << en;
    if (id >= kTextTutorialFirst && id < kTextCount) {  // balloons come and go at the same steps
      EXPECT_EQ(ja.empty(), en.empty()) << "row " << id;
    }
  }
  EXPECT_TRUE(std::string(TextUtf8(kLogoName, Language::Japanese)).empty());  // the logo says it
}

TEST(Texts, LanguageTags) {
  EXPECT_EQ(LanguageFromTag("ja"), Language::Japanese);
  EXPECT_EQ(LanguageFromTag("en"), Language::English);
  for (const char* bad : {"", "EN", "fr", "english", "en-US", "j"}) EXPECT_FALSE(LanguageFromTag(bad)) << bad;
  EXPECT_STREQ(LanguageTag(Language::English), "en");
}

TEST(Texts, TheTableFillsTheGamesSlots) {
  LangGame ja(Language::Japanese), en(Language::English);
  EXPECT_EQ(ja.form().texts[kTextItemNames + 7], ja.form().Sj("ラーメン"));
  EXPECT_EQ(en.form().texts[kTextItemNames + 7], "Ramen");
  EXPECT_EQ(en.form().Label1.Caption, "Order up!");
  EXPECT_EQ(en.form().Caption, "Gorimon's Ramen Shop");
  EXPECT_EQ(ja.form().Caption, kCaptionUtf8);
}

// The README's table of what the customers order names each item as the
// English game writes it, in the picture's order.
TEST(Texts, TheReadmeNamesTheItemsAsTheGameDoes) {
  LangGame en(Language::English);
  std::string readme = test::Slurp(std::string(GORIMON_SOURCE_DIR) + "/README.md");
  size_t at = readme.find("| in English (`--lang en`) |");
  ASSERT_NE(at, std::string::npos) << "the README's table of items";
  at = readme.find("\n|---", at);
  for (int item = 0; item < kItemCount; ++item) {
    at = readme.find("\n| ", at + 1);
    ASSERT_NE(at, std::string::npos) << "the table stops before item " << item;
    std::string row = readme.substr(at + 1, readme.find('\n', at + 1) - at - 1);
    std::vector<std::string> cells;
    for (size_t from = 1, bar; (bar = row.find('|', from)) != std::string::npos; from = bar + 1) {
      std::string cell = row.substr(from, bar - from);
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      cells.push_back(cell);
    }
    ASSERT_GE(cells.size(), 4u) << row;
    EXPECT_EQ(cells[3], en.form().texts[kTextItemNames + item]) << row;
  }
}

TEST(Texts, FaceByLanguage) {
  LangGame ja(Language::Japanese), en(Language::English);
  const std::string logo = en.form().Text(kLogoFirst), check = en.form().Sj("∨");
  EXPECT_EQ(&ja.form().FontFor("Miso"), &SharedFont());
  EXPECT_EQ(&en.form().FontFor("Miso"), &LatinFont());
  EXPECT_EQ(&en.form().FontFor(logo), &SharedFont());
  EXPECT_EQ(&en.form().FontFor(check), &SharedFont());
  en.form().canvasJapanese = true;
  EXPECT_EQ(&en.form().FontFor("SCORE  0 "), &SharedFont());
  // A host without a Latin face still runs the game in English.
  RecordingSound sound;
  GameSession bare(SharedFont(), sound, nullptr, Language::English, nullptr);
  EXPECT_EQ(&bare.form().FontFor("Miso"), &SharedFont());
  EXPECT_EQ(bare.form().texts[kTextItemNames], "Miso");
}

// The text rows of the day intro's story line and of the tutorial's two
// balloon lines, found by their ink: every row of the table gets a label of
// its own, so a line taken from a neighbouring row paints other pixels.
TEST(Texts, EachDayIntroAndTutorialStepDrawsItsOwnRow) {
  LangGame g(Language::Japanese);
  TForm1& f = g.form();
  for (int i = 0; i < kTextCount; ++i)
    if (!f.texts[static_cast<size_t>(i)].empty()) f.texts[static_cast<size_t>(i)] = std::to_string(i) + "R";
  // The canvas shows row `row` at (x, y) in `colour`, and nothing else of
  // that colour near it (an empty row: nothing of that colour there).
  auto shows = [&f](int x, int y, int points, platform::Colour colour, int row) {
    const auto want = InkOf(f, x, y, points, true, f.texts[static_cast<size_t>(row)]);
    Box b = BoxOf(want);
    if (want.empty()) b = {x + 3, y + 3, x + 200, y + 15};
    for (int py = b.top - 3; py <= b.bottom + 3; ++py)
      for (int px = b.left - 3; px <= b.right + 8; ++px) {
        const bool ink = f.Image1.canvas.pixel(px, py) == colour;
        if (ink != (std::find(want.begin(), want.end(), std::make_pair(px, py)) != want.end())) return false;
      }
    return true;
  };

  for (int day = 1; day <= 7; ++day) {  // day 6 on keeps the last story
    f.day = day - 1;
    f.ShowDayIntro();
    EXPECT_TRUE(shows(160, 120, text_size::kDayStory, 0x44FFFF, std::min(kTextDayStories + day, kTextLastDayStory)))
        << "day " << day;
  }

  int steps = 0, balloons = 0;
  g.session.afterHandler = [&](const char*) {
    if (!InTutorial(f.phase) || f.phase == kPhaseTutorial) return;
    ++steps;
    const int k = (f.phase - kPhaseTutorial) / 20 + 1;
    if (f.texts[static_cast<size_t>(kTextTutorialFirst + k)].empty()) return;
    ++balloons;
    const int x = 8 * f.playerX + 96, y = 8 * f.playerY;
    EXPECT_TRUE(shows(x, y + 10, text_size::kTutorialLine, 0x901080, kTextTutorialFirst + k)) << "phase " << f.phase;
    EXPECT_TRUE(shows(x, y + 31, text_size::kTutorialLine, 0x901080, kTextTutorialSecond + k)) << "phase " << f.phase;
  };
  f.ShowTutorial();
  g.session.runThrough(g.session.now() + 500 * 160);
  EXPECT_GE(steps, 499);
  EXPECT_GT(balloons, 100);
}

// Each name in its own 72-pixel column of the order balloon, n-th column at
// x = 334 + 72 (n - 1), inside the balloon; a topping's name leaves a space's
// width before the next column (the bowl is always the last name). The
// request word under them inside the balloon.
TEST(EnglishFits, OrderNamesInTheirColumns) {
  LangGame g(Language::English);
  TForm1& f = g.form();
  platform::Surface balloon = BalloonShape(f, 288, 416, 332);
  const int space = f.FontFor(" ").measure(15, true, " ");
  for (int item = 0; item < kItemCount; ++item) {
    const std::string& name = f.texts[kTextItemNames + item];
    for (int n = 1; n <= 4; ++n) {
      const int column = 334 + 72 * (n - 1);
      auto ink = InkOf(f, column, 400, 15, true, name);
      Box b = BoxOf(ink);
      ASSERT_FALSE(b.empty()) << name;
      EXPECT_GE(b.left, column) << name;
      const int gap = item == kItemCount - 1 ? 0 : space;
      EXPECT_LT(b.right, column + 72 - gap) << name << " in column " << n;
      EXPECT_TRUE(InsideBalloon(balloon, ink, 1)) << name << " in column " << n;
    }
  }
  for (int r = 0; r < 3; ++r) {
    const std::string& word = f.texts[kTextRequestWords + r];
    EXPECT_TRUE(InsideBalloon(balloon, InkOf(f, 440, 428, 9, false, word), 2)) << word;
  }
}

// Both lines of every tutorial balloon inside it, two pixels clear of its
// edge, in both languages.
TEST(EnglishFits, TutorialLinesInsideTheirBalloons) {
  for (Language language : {Language::Japanese, Language::English}) {
    LangGame g(language);
    TForm1& f = g.form();
    const int x = 34, y = 20;
    platform::Surface balloon = BalloonShape(f, 8 * x + 60, 8 * y + 30, 276);
    for (int k = 1; k <= 26; ++k) {
      const std::string& a = f.texts[kTextTutorialFirst + k];
      const std::string& b = f.texts[kTextTutorialSecond + k];
      if (a.empty()) continue;
      EXPECT_TRUE(InsideBalloon(balloon, InkOf(f, 8 * x + 96, 8 * y + 10, 14, true, a), 2))
          << LanguageTag(language) << " step " << k << " line A";
      EXPECT_TRUE(InsideBalloon(balloon, InkOf(f, 8 * x + 96, 8 * y + 31, 14, true, b), 2))
          << LanguageTag(language) << " step " << k << " line B";
    }
  }
}

// Texts drawn in one place: each must end before `limit` (the screen's edge
// or the next thing on the line).
TEST(EnglishFits, ScreenTexts) {
  LangGame g(Language::English);
  TForm1& f = g.form();
  struct Place {
    std::string text;
    int x, y, size, limit;
  };
  std::vector<Place> places = {
      {f.Text(kTagline), 20, 10, 18, kViewWidth},
      {f.Text(kGameName), 207, -2, 13, 464},  // the high score's box
      {f.Text(kMenuSpace), 30, 380, 16, 390},
      {f.Text(kMenuEnter), 391, 379, 16, kViewWidth},
      {f.Text(kPlatforms), 381, 285, 12, kViewWidth},
      {f.Text(kLogoName), 37, 301, 16, 280},  // the big face
      {f.Text(kMenuSpace), 40, 276, 19, 325},
      {f.Text(kMenuEnter), 326, 276, 19, kViewWidth},
      {f.Text(kPauseTitle), 183, 103, 40, kViewWidth},
      {f.Text(kPauseHint), 163, 223, 20, kViewWidth},
      {f.Text(kDayHeadingStart) + "999" + f.Text(kDayHeadingEnd), 182, 52, 30, kViewWidth},
      {f.Text(kTutorialFooter), 20, 430, 12, 395},  // the credit line
      {f.Text(kCredit), 395, 435, 10, kViewWidth},
      {f.Text(kTutorialPrompt), 160, 388, 17, kViewWidth},
  };
  for (int day = 1; day <= 5; ++day) places.push_back({f.texts[kTextDayStories + day], 160, 120, 14, kViewWidth});
  for (const Place& p : places) {
    Box b = BoxOf(InkOf(f, p.x, p.y, p.size, true, p.text));
    ASSERT_FALSE(b.empty()) << p.text;
    EXPECT_LT(b.right, p.limit) << p.text;
    EXPECT_LE(p.x + f.FontFor(p.text).measure(p.size, true, p.text), kViewWidth) << p.text;
  }
}

// The curtain: one letter on each of its four flaps.
TEST(EnglishFits, CurtainLetterOnEachFlap) {
  LangGame g(Language::English);
  TForm1& f = g.form();
  auto ink = InkOf(f, 220, 17, 19, true, f.Text(kCurtain));
  std::vector<bool> column(kViewWidth, false);
  for (auto [x, y] : ink) column[static_cast<size_t>(x)] = true;
  std::vector<Box> letters;
  for (int x = 0; x < kViewWidth; ++x)
    if (column[static_cast<size_t>(x)]) {
      if (x == 0 || !column[static_cast<size_t>(x - 1)]) letters.emplace_back().left = x;
      letters.back().right = x;
    }
  ASSERT_EQ(letters.size(), 4u);
  for (int j = 0; j < 4; ++j) {
    const int x0 = 210 + 50 * j;  // the flap spans x0 .. x0 + 47
    EXPECT_GE(letters[static_cast<size_t>(j)].left, x0 + 4) << "flap " << j;
    EXPECT_LE(letters[static_cast<size_t>(j)].right, x0 + 43) << "flap " << j;
  }
}

// The order-up label pops up beside the old man: no wider than the Japanese.
TEST(EnglishFits, OrderUpLabel) {
  LangGame ja(Language::Japanese), en(Language::English);
  platform::Surface s(kViewWidth, kViewHeight);
  auto width = [&](TForm1& f) {
    const platform::Label& l = f.Label1;
    return f.FontFor(l.Caption).drawPixels(s, 0, 0, l.PixelHeight, true, l.TextColour, l.Caption);
  };
  EXPECT_LE(width(en.form()), width(ja.form()));
}

TEST(Options, Language) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
    Language language;
  } cases[] = {
      {{}, true, Language::Japanese},
      {{"--lang", "ja"}, true, Language::Japanese},
      {{"--lang", "en"}, true, Language::English},
      {{"--lang", "en", "--scale", "2"}, true, Language::English},
      {{"--lang", "en", "--replay", "s.txt"}, true, Language::English},
      {{"--replay", "s.txt", "--lang", "ja"}, true, Language::Japanese},
      {{"--lang", "fr"}, false, Language::Japanese},
      {{"--lang", "EN"}, false, Language::Japanese},
      {{"--lang"}, false, Language::Japanese},
  };
  for (const Case& c : cases) {
    Options o;
    std::string error, line;
    for (const auto& a : c.args) line += a + " ";
    EXPECT_EQ(ParseOptions(c.args, &o, &error), c.ok) << line << "-> " << error;
    if (c.ok) {
      EXPECT_EQ(o.language, c.language) << line;
    }
  }
  EXPECT_NE(std::string(Synopsis()).find("--lang ja|en"), std::string::npos);
}

}  // namespace
}  // namespace gorimon
