// What a host sends to the screen: only the rectangles that changed, and
// yet the picture kept that way is the window's picture after every tick of
// whole games, the floating label coming and going included.
#include "host/view_update.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "form/view.h"
#include "state/codes.h"
#include "platform/freetype/freetype_face.h"
#include "support.h"

using gorimon::Language;
using gorimon::ViewUpdate;
using platform::Rect;
using platform::Surface;

namespace {

// The same picture; an opaque view's top bytes are all 0xFF.
bool SamePixels(const Surface& view, const Surface& composed, bool opaque) {
  if (view.width() != composed.width() || view.height() != composed.height()) return false;
  for (int i = 0; i < view.width() * view.height(); ++i)
    if (view.pixels()[i] != (composed.pixels()[i] | (opaque ? 0xFF000000u : 0))) return false;
  return true;
}

int64_t Area(const std::vector<Rect>& rects) {
  int64_t a = 0;
  for (const Rect& r : rects) a += int64_t(r.right - r.left) * (r.bottom - r.top);
  return a;
}

}  // namespace

TEST(ViewUpdate, DamageIsTheTouchedTilesInFewRectangles) {
  struct Case {
    const char* what;
    std::vector<Rect> drawn;
    std::vector<Rect> expected;
  } cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{17, 33, 18, 34}}, {{16, 32, 32, 48}}},
      {"a block across tiles, one rectangle", {{10, 10, 40, 40}}, {{0, 0, 48, 48}}},
      {"two apart in a row", {{0, 0, 1, 1}, {100, 0, 101, 1}}, {{0, 0, 16, 16}, {96, 0, 112, 16}}},
      {"rows that differ stay apart", {{0, 0, 32, 16}, {0, 16, 16, 32}}, {{0, 0, 32, 16}, {0, 16, 16, 32}}},
      {"the last column and row, cut to the view", {{630, 470, 644, 480}}, {{624, 464, 640, 480}}},
  };
  for (const Case& c : cases) {
    Surface s(644, 480);
    s.clearDamage();
    for (const Rect& r : c.drawn) s.fillRect(r, 0x123456);
    std::vector<Rect> got = ViewUpdate::Damage(s, 640, 480);
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (size_t i = 0; i < got.size(); ++i)
      EXPECT_TRUE(got[i].left == c.expected[i].left && got[i].top == c.expected[i].top &&
                  got[i].right == c.expected[i].right && got[i].bottom == c.expected[i].bottom)
          << c.what << " #" << i << ": " << got[i].left << "," << got[i].top << "," << got[i].right << ","
          << got[i].bottom;
  }
}

// Whole games, in both languages, updated after every handler as a host
// presents: the kept picture (opaque, as the page keeps it, in every other
// game) equals the freshly composed one every time, play sends a small part
// of the picture, and a second update right after one sends nothing.
// One case a language, so that the two run side by side.
class ViewUpdateGames : public testing::TestWithParam<Language> {};

TEST_P(ViewUpdateGames, KeptPictureIsTheWindowsAfterEveryTick) {
  static std::unique_ptr<platform::Font> latin = platform::OpenSystemFont(platform::Script::Latin);
  auto noShot = [](const Surface&, const std::string&, std::string*) { return true; };
  bool opaque = false;
  for (Language language : {GetParam()}) {
    for (const char* name : {"bot-day7", "gameover", "pause", "tutorial-wrap"}) {
      opaque = !opaque;
      std::ifstream in(std::string(GORIMON_SOURCE_DIR) + "/tests/golden/" + name + ".txt");
      std::vector<gorimon::ScriptLine> script;
      gorimon::ScriptError error;
      ASSERT_TRUE(gorimon::ParseScript(in, &script, &error)) << name << ":" << error.lineNumber;
      gorimon::test::RecordingSound sound;
      gorimon::GameSession session(gorimon::test::SharedFont(), sound, nullptr, language, latin.get());
      ViewUpdate update(opaque);
      Surface composed;
      int handlers = 0, differ = 0, labelled = 0, playing = 0, again = 0;
      int64_t sent = 0;
      update.update(session.form());
      session.afterHandler = [&](const char*) {
        gorimon::TForm1& f = session.form();
        const int64_t area = Area(update.update(f));
        if (f.phase == gorimon::kPhasePlay) {
          ++playing;
          sent += area;
        }
        labelled += f.Label1.Visible;
        again += !update.update(f).empty();
        gorimon::ComposeView(f, composed);
        differ += !SamePixels(update.view(), composed, opaque);
        ++handlers;
      };
      std::ostringstream err;
      ASSERT_EQ(gorimon::RunScript(session, script, noShot, err), 0) << err.str();
      EXPECT_EQ(differ, 0) << name << (opaque ? " (opaque)" : "") << ": pictures that differ, of " << handlers;
      EXPECT_EQ(again, 0) << name;
      if (std::string(name) == "bot-day7") {
        EXPECT_GT(labelled, 0) << "the label shows in " << name;
        ASSERT_GT(playing, 100);
        EXPECT_LT(sent / playing, 640 * 480 / 10) << "pixels sent a play tick, on average";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(ViewUpdate, ViewUpdateGames, testing::Values(Language::Japanese, Language::English),
                         [](const testing::TestParamInfo<Language>& p) {
                           return std::string(gorimon::LanguageTag(p.param));
                         });
