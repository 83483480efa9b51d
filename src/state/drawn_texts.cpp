/*
 * Lists every text the game draws with its face and pixel sizes. TextRowSizes gives the point
 * sizes of each run of text-table rows; DrawnTexts(language) walks those runs, turns points into
 * pixels except on rows marked as already in pixels, and skips any text that is empty or has no
 * sizes. It then adds the texts built while playing, each as one string holding every character
 * that can appear in it. The overload without a language joins the lists of all languages in enum
 * order.
 */
#include "state/drawn_texts.h"

#include <map>
#include <set>
#include <utility>

#include "state/codes.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

// The zoom banner passes through every whole size from 1 to 68 points.
std::vector<int> BannerPoints() {
  std::vector<int> out;
  for (int p = 1; p <= text_size::kBannerLast; ++p) out.push_back(p);
  return out;
}

std::vector<int> ToPixels(const std::vector<int>& points) {
  std::vector<int> out;
  for (int p : points) out.push_back(platform::pointsToPixels(p));
  return out;
}

}  // namespace

const std::vector<RowSizes>& TextRowSizes() {
  namespace size = text_size;
  // Built once, on the first call. The runs meet without overlap: names 0..7, request words 8..10,
  // stories 11..15, balloons 16..69.
  static const std::vector<RowSizes> rows = {
      {kTextItemNames, kTextRequestWords - 1, {size::kOrderName}},
      {kTextRequestWords, kTextRequestWords + 2, {size::kRequestWord}},
      {kTextDayStories + 1, kTextLastDayStory, {size::kDayStory}},  // days 1 to 5
      {kTextTutorialFirst, kTextCount - 1, {size::kTutorialLine}},  // both lines of the tutorial's balloons
      {kGameName, kGameName, {size::kGameName}},
      {kTagline, kTagline, {size::kTagline}},
      {kCredit, kCredit, {size::kCredit}},
      {kLogoFirst, kLogoSecond, BannerPoints()},
      {kLogoName, kLogoName, {size::kLogoName}},
      {kMenuSpace, kMenuEnter, {size::kTitleMenu, size::kGameOverMenu}},
      {kVersion, kVersion, {size::kVersion}},
      {kPlatforms, kPlatforms, {size::kPlatforms}},
      {kDayHeadingStart, kDayHeadingEnd, {}},   // only inside the heading, below
      {kScoreLabel, kHighScoreShortLabel, {}},  // only inside the score lines, below
      {kOrderUp, kOrderUp, {size::kLabelPixels}, true},
      {kBannerGameOver, kBannerClear, BannerPoints()},
      {kPauseTitle, kPauseTitle, {size::kPauseTitle}},
      {kPauseHint, kPauseHint, {size::kPauseHint}},
      {kCurtain, kCurtain, {size::kCurtain}},
      {kTutorialFooter, kTutorialFooter, {size::kTutorialFooter}},
      {kTutorialPrompt, kTutorialPrompt, {size::kTutorialPrompt}},
  };
  return rows;
}

std::vector<DrawnText> DrawnTexts(Language language) {
  std::vector<DrawnText> out;
  // Drops empty texts, such as the empty balloon slots and the Japanese kLogoName, and the rows
  // with no sizes of their own.
  auto add = [&](const std::string& utf8, std::vector<int> ppems, bool japaneseFace) {
    if (utf8.empty() || ppems.empty()) return;
    out.push_back({utf8, japaneseFace ? platform::Script::Japanese : FaceOf(language, utf8), std::move(ppems)});
  };
  for (const RowSizes& r : TextRowSizes())
    for (int id = r.first; id <= r.last; ++id)
      add(TextUtf8(id, language), r.pixels ? r.points : ToPixels(r.points), false);
  // What the game puts together as it plays.
  add(std::string(TextUtf8(kDayHeadingStart, language)) + "0123456789" + TextUtf8(kDayHeadingEnd, language),
      ToPixels({text_size::kDayHeading}), false);
  add(std::string(TextUtf8(kScoreLabel, language)) + TextUtf8(kHighScoreLabel, language) +
          TextUtf8(kHighScoreShortLabel, language) + "0123456789 ",
      ToPixels({text_size::kScore}), true);  // the score boxes keep the Japanese face
  add("∨", ToPixels({text_size::kCheckMark}), false);
  return out;
}

// Texts that are the same in both languages appear twice.
std::vector<DrawnText> DrawnTexts() {
  std::vector<DrawnText> out;
  for (int l = 0; l < kLanguageCount; ++l) {
    std::vector<DrawnText> one = DrawnTexts(static_cast<Language>(l));
    out.insert(out.end(), one.begin(), one.end());
  }
  return out;
}

}  // namespace gorimon
