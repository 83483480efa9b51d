#include "host/drawn_texts.h"

#include <map>
#include <set>
#include <utility>

#include "state/codes.h"

namespace gorimon {

namespace {

constexpr int kLabelPixels = 24;  // the floating label over a served customer
constexpr int kScorePoints = 13;
constexpr int kDayHeadingPoints = 30;
constexpr int kCheckMarkPoints = 18;

std::vector<int> BannerPoints() {  // the zoom banner grows from 1 to 68 points
  std::vector<int> out;
  for (int p = 1; p <= 68; ++p) out.push_back(p);
  return out;
}

std::vector<int> ToPixels(const std::vector<int>& points) {
  std::vector<int> out;
  for (int p : points) out.push_back(platform::pointsToPixels(p));
  return out;
}

}  // namespace

const std::vector<RowSizes>& TextRowSizes() {
  static const std::vector<RowSizes> rows = {
      {kTextItemNames, kTextRequestWords - 1, {15}},    // the order balloon's names
      {kTextRequestWords, kTextRequestWords + 2, {9}},  // and its word of asking
      {kTextDayStories + 1, kTextLastDayStory, {14}},   // days 1 to 5
      {kTextTutorialFirst, kTextCount - 1, {14}},       // both lines of the tutorial's balloons
      {kGameName, kGameName, {13}},
      {kTagline, kTagline, {18}},
      {kCredit, kCredit, {10}},
      {kLogoFirst, kLogoSecond, BannerPoints()},
      {kLogoName, kLogoName, {16}},
      {kMenuSpace, kMenuEnter, {16, 19}},  // the title's menu and the game-over menu
      {kVersion, kVersion, {21}},
      {kPlatforms, kPlatforms, {12}},
      {kDayHeadingStart, kDayHeadingEnd, {}},  // only inside the heading, below
      {kScoreLabel, kHighScoreLabel, {}},      // only inside the score lines, below
      {kOrderUp, kOrderUp, {kLabelPixels}, true},
      {kBannerGameOver, kBannerClear, BannerPoints()},
      {kPauseTitle, kPauseTitle, {40}},
      {kPauseHint, kPauseHint, {20}},
      {kCurtain, kCurtain, {19}},
      {kTutorialFooter, kTutorialFooter, {12}},
      {kTutorialPrompt, kTutorialPrompt, {17}},
  };
  return rows;
}

platform::Script FaceOf(Language language, const std::string& utf8) {
  if (language == Language::Japanese) return platform::Script::Japanese;
  for (unsigned char c : utf8)
    if (c >= 0x80) return platform::Script::Japanese;
  return platform::Script::Latin;
}

std::vector<DrawnText> DrawnTexts() {
  std::vector<DrawnText> out;
  for (int l = 0; l < kLanguageCount; ++l) {
    const auto language = static_cast<Language>(l);
    auto add = [&](const std::string& utf8, std::vector<int> ppems, bool japaneseFace) {
      if (utf8.empty() || ppems.empty()) return;
      out.push_back({utf8, japaneseFace ? platform::Script::Japanese : FaceOf(language, utf8), std::move(ppems)});
    };
    for (const RowSizes& r : TextRowSizes())
      for (int id = r.first; id <= r.last; ++id)
        add(TextUtf8(id, language), r.pixels ? r.points : ToPixels(r.points), false);
    // What the game puts together as it plays.
    add(std::string(TextUtf8(kDayHeadingStart, language)) + "0123456789" + TextUtf8(kDayHeadingEnd, language),
        ToPixels({kDayHeadingPoints}), false);
    add(std::string(TextUtf8(kScoreLabel, language)) + TextUtf8(kHighScoreLabel, language) + "0123456789 ",
        ToPixels({kScorePoints}), true);  // the score boxes keep the Japanese face
    add("∨", ToPixels({kCheckMarkPoints}), false);
  }
  return out;
}

std::vector<platform::GlyphRequest> GlyphRequests(platform::Script face) {
  std::vector<platform::GlyphRequest> out;
  for (const DrawnText& t : DrawnTexts())
    if (t.face == face) out.push_back({platform::DecodeUtf8(t.utf8), t.ppems});
  return out;
}

}  // namespace gorimon
