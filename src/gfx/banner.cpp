// The zoom banner: a text that grows from 1 to 68 points, one point per
// 20 ms tick, each size left on the surface under the next, with a shadow
// four pixels right and below. Six more ticks wait, then FinishBanner.
#include "form/tform1.h"

namespace gorimon {

namespace {

constexpr int kLastDrawnStep = 68;
constexpr int kEndStep = 75;

// The pixel sizes a banner's steps draw, largest first.
std::vector<int> BannerSizes() {
  std::vector<int> sizes;
  for (int s = kLastDrawnStep; s >= 1; --s) sizes.push_back(platform::pointsToPixels(s));
  return sizes;
}

}  // namespace

// Every step of a banner draws a size never drawn before, and the big ones
// cost the most to render: the four banners are rendered ahead on another
// core from the start, so drawing finds their glyphs ready.
void TForm1::RenderBannersAhead() {
  const std::vector<int> sizes = BannerSizes();
  for (int text : {kLogoFirst, kLogoSecond, kBannerClear, kBannerGameOver})
    FontFor(Text(text)).renderAhead(sizes, canvasBold, Text(text));
}

void TForm1::StartBanner(int x, int y, platform::Colour colour, const std::string& text) {
  platform::Colour shadow = 0;
  for (int shift = 0; shift <= 16; shift += 8) shadow |= ((2 * ((colour >> shift) & 0xFF)) / 3) << shift;
  bannerShadow = static_cast<int32_t>(shadow);
  bannerStep = 1;
  bannerX = x;
  bannerY = y;
  bannerColor = static_cast<int32_t>(colour);
  bannerText = text;
  FontFor(text).renderAhead(BannerSizes(), canvasBold, text);  // none yet if another font or weight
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
