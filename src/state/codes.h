// What the numbers in the state record mean: the values of `phase` and
// `outcome`, the floor's cell codes and the item-quarter encoding. The fields
// keep their plain integer types (the trace prints them as they are); these
// names are the only place the numbers are spelled.
#pragma once

#include <cstdint>

namespace gorimon {

// `phase`, the sequence counter. Timer4 adds one a tick on the title, the day
// intro and the tutorial; play and the two banners after it set it outright.
constexpr int32_t kPhaseTitle = 0;           // 1..26 the big face walks, 27..31 it rests
constexpr int32_t kPhaseTitleWalkEnd = 27;   //
constexpr int32_t kPhaseTitleBanner = 32;    // "ごりもんの" zooms in
constexpr int32_t kPhaseTitleMenu = 33;      // "ラーメン屋" zooms in, then the menu takes keys
constexpr int32_t kPhaseIntroFirst = 40;     // the day intro: one customer joins a tick
constexpr int32_t kPhaseIntroLast = 80;      //   and at 80 play starts
constexpr int32_t kPhasePlay = 100;          // Timer1 runs the day
constexpr int32_t kPhaseClear = 200;         // the CLEAR banner, then the next day's intro
constexpr int32_t kPhaseGameOver = 500;      // the GAME OVER banner, then its menu
constexpr int32_t kPhaseTutorial = 1000;     // the tutorial's first tick is 1001
constexpr int32_t kPhaseTutorialEnd = 1500;  //   and at 1500 it starts over

constexpr bool InTitle(int32_t p) { return p >= kPhaseTitle && p <= kPhaseTitleMenu; }
constexpr bool InIntro(int32_t p) { return p >= kPhaseIntroFirst && p <= kPhaseIntroLast; }
constexpr bool InTutorial(int32_t p) { return p >= kPhaseTutorial; }

// `outcome` of a play tick.
constexpr int32_t kOutcomeNone = 0;
constexpr int32_t kOutcomeCaught = 1;  // a cook touched the old man
constexpr int32_t kOutcomeServed = 2;  // the last customer of the day was served

// The occupancy grid's cell codes. 3 and 4 are tiles a template could ask
// for; the shop's has none.
constexpr uint8_t kCellFloor = 0;
constexpr uint8_t kCellWarp = 1;
constexpr uint8_t kCellWall = 2;
constexpr uint8_t kCellFirstItem = 8;  // 8..39: item quarters

// An item lies on 4 x 4 cells; each 2 x 2 quarter holds 4 * picture + quarter,
// picture = item number + 2, quarter 0 top-left, 1 bottom-left, 2 top-right,
// 3 bottom-right (so the code is also the tile that draws that quarter).
constexpr int kItemPictureOffset = 2;
constexpr int kItemCount = 8;
constexpr uint8_t ItemQuarterCode(int picture, int dx, int dy) {
  return static_cast<uint8_t>(4 * picture + (dx / 2) * 2 + dy / 2);
}
constexpr bool IsItemCode(int code) { return code >= kCellFirstItem; }
// A code is an item's top-left quarter: the cell that counts for pickups.
constexpr bool IsItemTopLeft(int code) { return IsItemCode(code) && code % 4 == 0; }
constexpr int ItemOfCode(int code) { return code / 4 - kItemPictureOffset; }

// Slots of the text table (`texts`).
constexpr int kTextItemNames = 0;     // 0..7: the items' names, by item number
constexpr int kTextRequestWords = 8;  // 8..10: "please" words under an order
constexpr int kTextDayStories = 10;   // 11..15: day 1..5's story line (day 6 on: 15)
constexpr int kTextLastDayStory = 15;
constexpr int kTextTutorialFirst = 16;   // 17..: a tutorial balloon's first line,
constexpr int kTextTutorialSecond = 43;  // 44..: and its second, one pair per 20 ticks

// The sound cues, played as "<n>.wav".
constexpr uint32_t kCuePickup = 2;
constexpr uint32_t kCueDayIntro = 3;
constexpr uint32_t kCueClear = 4;
constexpr uint32_t kCueGameOver = 5;
constexpr uint32_t kCueTitle = 6;

}  // namespace gorimon
