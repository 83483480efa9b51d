// The words a live game's host shows around the game, never in it: the
// watching's badge, the sound's note and the how-to-play card, in each of
// the game's languages. The window draws them over its picture, the page
// puts them in HTML over the canvas; both take them from here.
//
// The window draws these with the game's own faces, through code page 932:
// the Japanese texts keep to characters it has (no "〜", no "▶"), the
// English ones to ASCII.
#pragma once

#include <array>

#include "state/codes.h"
#include "state/texts.h"

namespace gorimon {

struct WatchWords {
  const char* watching;
  const char* paused;
  const char* ended;
  const char* speedMark;      // before the speed in Japanese ("×2"), after it in English ("2x")
  const char* windowKeys;     // the window's keys while a recording plays
  const char* windowEndKeys;  // and once it has ended
  const char* pageEndKeys;
};
extern const WatchWords kWatchWords[kLanguageCount];

struct SoundWords {
  const char* volume;  // then the percentage
  const char* off;
};
extern const SoundWords kSoundWords[kLanguageCount];

// The rules the tutorial does not show, the items, the keys.
struct HowToPlayCard {
  const char* title;
  std::array<const char*, 6> rules;
  std::array<const char*, kItemCount> itemGlosses;  // beside each item's picture and balloon name
  std::array<const char*, 2> windowKeys;
  std::array<const char*, 2> pageKeys;
  const char* windowClose;
  const char* pageClose;
};
extern const HowToPlayCard kHowToPlay[kLanguageCount];

template <typename T>
const T& In(const T (&table)[kLanguageCount], Language language) {
  return table[static_cast<size_t>(language)];
}

}  // namespace gorimon
