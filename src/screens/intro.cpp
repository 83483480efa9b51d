// The day intro: the shop, the day's heading and story line, and the queue
// forming one customer a tick; after 40 ticks play starts.
#include <algorithm>
#include <string>

#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

constexpr platform::Colour kIntroBackground = 0xFFA020;

}  // namespace

void TForm1::ShowDayIntro() {
  menuKeysOn = 0;
  Image1.canvas.fillRect({0, 0, kViewWidth, kViewHeight}, kIntroBackground);
  phase = kPhaseIntroFirst;
  DrawGuestImage(60, 28, 8);
  ++day;
  std::string heading = Text(kDayHeadingStart) + std::to_string(day) + Text(kDayHeadingEnd);
  DrawText(182, 52, text_size::kDayHeading, 0xAAAAAA, heading);
  DrawText(180, 50, text_size::kDayHeading, 0xFFFFFF, heading);
  DrawText(160, 120, text_size::kDayStory, 0x44FFFF,
           texts[static_cast<size_t>(std::min(kTextDayStories + day, kTextLastDayStory))]);
  PlayCue(kCueDayIntro);
  Timer4.setInterval(100);
  Timer4.start();
}

void TForm1::IntroTick() {
  int k = phase - kPhaseIntroFirst;
  if (k <= queueSize) DrawGuestImage(59 - 4 * k, 28, (queueSize - k) % 4);
  if (phase == kPhaseIntroLast) {
    Timer4.stop();
    phase = kPhasePlay;
    StartDay();
  }
}

}  // namespace gorimon
