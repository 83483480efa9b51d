// The title screen: tagline, credit, the big face walking down the middle,
// then the two halves of the title zooming in (the menu follows the second).
#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

constexpr platform::Colour kTitleBackground = 0xA0FFA0;
constexpr int kFaceColumn = 33;

}  // namespace

void TForm1::ShowTitle() {
  paused = 0;
  Image1.canvas.fillRect({0, 0, kViewWidth, kViewHeight}, kTitleBackground);
  DrawText(20, 10, text_size::kTagline, 0x0000AA, Text(kTagline));
  DrawText(18, 8, text_size::kTagline, 0x0000FF, Text(kTagline));
  DrawText(395, 435, text_size::kCredit, 0x000000, Text(kCredit));
  PlayCue(kCueTitle);
  queueSize = 3;
  phase = kPhaseTitle;
  playerY = 12;
  Timer4.setInterval(100);
  Timer4.start();
}

void TForm1::TitleTick() {
  if (phase < kPhaseTitleWalkEnd) {
    Image1.canvas.fillRect({280, 8 * playerY + 16, 344, 8 * playerY + 96}, kTitleBackground);
    ++playerY;
    int frame = (playerY % 4) / 2;
    DrawBigFace(kFaceColumn, playerY, FacingOf(2 * frame - 1, 0), frame, 0);
  }
  if (phase == kPhaseTitleBanner) {
    Timer4.stop();
    StartBanner(300, 190, 0xFFA000, Text(kLogoFirst));
  }
}

}  // namespace gorimon
