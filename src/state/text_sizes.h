// The sizes the game draws its texts at, in points (the floating label's in
// pixels). The drawing code takes them from here, and so does the list of
// drawn texts from which the browser's glyph file is made.
#pragma once

namespace gorimon::text_size {

constexpr int kOrderName = 15;     // an item's name in the order balloon
constexpr int kRequestWord = 9;    // the word of asking under it
constexpr int kCheckMark = 18;     // the mark over a collected item's name
constexpr int kScore = 13;         // the two score boxes
constexpr int kGameName = 13;      // the play screen's title
constexpr int kDayHeading = 30;    // the day intro's "day N"
constexpr int kDayStory = 14;      // and its story line
constexpr int kTagline = 18;       // the title screen
constexpr int kCredit = 10;        //   (and the tutorial's)
constexpr int kLogoName = 16;      //
constexpr int kTitleMenu = 16;     //
constexpr int kVersion = 21;       //
constexpr int kPlatforms = 12;     //
constexpr int kGameOverMenu = 19;  // the menu under GAME OVER
constexpr int kPauseTitle = 40;
constexpr int kPauseHint = 20;
constexpr int kCurtain = 19;  // the tutorial's curtain,
constexpr int kTutorialFooter = 12;
constexpr int kTutorialPrompt = 17;
constexpr int kTutorialLine = 14;  // both lines of its balloons
constexpr int kBannerLast = 68;    // the zoom banner grows from 1 point to this
constexpr int kLabelPixels = 24;   // the label over a served customer

}  // namespace gorimon::text_size
