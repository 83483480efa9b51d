// Every text the game draws, one row per text and one column per language.
// Rows 0..69 are the slots of the game's text table (GameState::texts, by
// number); the rows after them are the texts a screen draws in one place.
// The Japanese column is the game as designed; a new language is a new
// column, written to fit the same boxes (tests measure every one).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "state/game_state.h"

namespace gorimon {

enum class Language : uint8_t { Japanese, English };
constexpr int kLanguageCount = 2;

// "ja" and "en", as on the command line and in a page address.
std::optional<Language> LanguageFromTag(std::string_view tag);
const char* LanguageTag(Language language);

enum TextId : int {
  kGameName = kTextCount,  // the window's caption and the play screen's title
  kTagline,
  kCredit,
  kLogoFirst,   // the zooming title, same in every language: it is the game's name
  kLogoSecond,  //
  kLogoName,    // the name under the logo, for those who cannot read it
  kMenuSpace,
  kMenuEnter,
  kVersion,
  kPlatforms,
  kDayHeadingStart,  // the day number goes between these two
  kDayHeadingEnd,
  kScoreLabel,
  kHighScoreLabel,
  kHighScoreShortLabel,
  kOrderUp,         // the label over a served customer
  kBannerGameOver,  // the zoom banner centres by byte count, so the
  kBannerClear,     // banners keep their full-width letters
  kPauseTitle,
  kPauseHint,
  kCurtain,  // one character a flap
  kTutorialFooter,
  kTutorialPrompt,
  kTextRowCount
};

// A row: the text in each language, UTF-8, indexed by Language.
using TextRow = std::array<const char*, kLanguageCount>;
extern const TextRow kTexts[kTextRowCount];

inline const char* TextUtf8(int id, Language language) { return kTexts[id][static_cast<size_t>(language)]; }

// The face a text is drawn in: in English, a text wholly in ASCII is in the
// Latin face; a text with any Japanese character (the logo, the banners, the
// check mark) keeps the Japanese face whole. The same in UTF-8 and in code
// page 932, whose bytes below 0x80 are ASCII.
inline bool InLatinFace(Language language, std::string_view text) {
  if (language == Language::Japanese) return false;
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace gorimon
