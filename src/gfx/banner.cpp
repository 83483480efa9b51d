// The zoom banner: a text that grows from 1 to 68 points, one point per
// 20 ms tick, each size left on the surface under the next, with a shadow
// four pixels right and below. Six more ticks wait, then FinishBanner.
#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

constexpr int kLastDrawnStep = text_size::kBannerLast;
constexpr int kEndStep = 75;

void TForm1::StartBanner(int x, int y, platform::Colour colour, const std::string& text) {
  platform::Colour shadow = 0;
  for (int shift = 0; shift <= 16; shift += 8) shadow |= ((2 * ((colour >> shift) & 0xFF)) / 3) << shift;
  bannerShadow = static_cast<int32_t>(shadow);
  bannerStep = 1;
  bannerX = x;
  bannerY = y;
  bannerColor = static_cast<int32_t>(colour);
  bannerText = text;
  Timer3.start();
}

void TForm1::Timer3Timer() {
  int s = bannerStep;
  if (s <= kLastDrawnStep) {
    int n = static_cast<int>(bannerText.size());
    int b = (20 * n * s) / 71;
    DrawText(bannerX - b + 4, bannerY - 2 * s + 4, s, static_cast<platform::Colour>(bannerShadow), bannerText);
    DrawText(bannerX - b, bannerY - 2 * s, s, static_cast<platform::Colour>(bannerColor), bannerText);
  }
  ++bannerStep;
  if (bannerStep == kEndStep) {
    Timer3.stop();
    FinishBanner();
  }
}

}  // namespace gorimon
