// Text, the speech balloon, and the status displays of play: score boxes,
// the order balloon, the queue of customers and the burst of rings.
#include <string>

#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

constexpr platform::Colour kWhite = 0xFFFFFF;
constexpr platform::Colour kBlack = 0x000000;
constexpr platform::Colour kPlayBackground = 0xFFA010;
constexpr platform::Colour kScoreBox = 0xFF8010;

}  // namespace

void TForm1::DrawText(int x, int y, int size, platform::Colour colour, const std::string& text) {
  FontFor(text).draw(Image1.canvas, x, y, size, canvasBold, colour, text);
}

void TForm1::DrawTextBox(int x, int y, int size, platform::Colour textColour, platform::Colour boxColour,
                         const std::string& text) {
  FontFor(text).draw(Image1.canvas, x, y, size, canvasBold, textColour, text, boxColour);
}

void TForm1::DrawBalloon(int a, int b, int c) {
  platform::Surface& s = Image1.canvas;
  s.ellipse({a + 16, b - 48, a + 16 + c, b + 48}, kWhite, kWhite);
  s.moveTo(a + 18, b - 4);
  s.lineTo(a, b, kWhite);
  s.lineTo(a + 18, b + 4, kWhite);
  s.floodFill(a + 5, b, kWhite, kWhite);
}

void TForm1::ShowOrder(int orderBits) {
  DrawBalloon(288, 416, 332);
  // Each name starts at its own 72-pixel column, 16 pixels left of the
  // column where CheckPickup puts its mark, so a mark stands over the start
  // of its own name whatever widths the font gives the names.
  int x = 334;
  for (int i = 0; i < kItemCount; ++i)
    if (orderBits & BitOf(i)) {
      DrawText(x, 400, text_size::kOrderName, kBlack, texts[static_cast<size_t>(kTextItemNames + i)]);
      x += 72;
    }
  canvasBold = false;
  int r = Rand15() % 3;
  DrawText(440, 428, text_size::kRequestWord, kBlack, texts[static_cast<size_t>(kTextRequestWords + r)]);
  canvasBold = true;
}

void TForm1::ShowScore() {
  if (score > highScore) highScore = score;
  canvasJapanese = true;
  DrawTextBox(16, -2, text_size::kScore, kWhite, kScoreBox, Text(kScoreLabel) + std::to_string(score) + " ");
  // The whole label leaves room for four digits before the view's right
  // edge. A longer high score gets the short label, on a box carried to the
  // edge: it may replace a longer box with the whole label.
  constexpr int kHighLeft = 464, kTop = -2;
  const std::string digits = std::to_string(highScore);
  std::string high = Text(kHighScoreLabel) + digits;
  platform::Font& font = FontFor(high);
  if (kHighLeft + font.measure(text_size::kScore, canvasBold, high) > kViewWidth) {
    high = Text(kHighScoreShortLabel) + digits;
    const int height = font.lineHeight(platform::pointsToPixels(text_size::kScore));
    Image1.canvas.fillRect({kHighLeft, kTop, kViewWidth, kTop + height}, kScoreBox);
  }
  DrawTextBox(kHighLeft, kTop, text_size::kScore, kWhite, kScoreBox, high + " ");
  canvasJapanese = false;
}

void TForm1::ShowQueue(int count) {
  Image1.canvas.fillRect({0, 380, 280, 450}, kPlayBackground);
  for (int i = 2; i <= count; ++i) DrawGuestImage(32 - 4 * i, 48, (count - i) % 4);
  DrawGuestImage(28, 48, (count - 1) % 4 + 4);
}

void TForm1::DrawBurst(int cx, int cy) {
  for (int i = 0; i <= 50; ++i) {
    int p = Rand15(), q = Rand15(), r = Rand15();
    platform::Colour pen = static_cast<platform::Colour>((p % 256) * 65536 + (q % 256) * 256 + (r % 256));
    Image1.canvas.ellipse({cx - 2 * i, cy - 2 * i, cx + 2 * i, cy + 2 * i}, pen, std::nullopt);
  }
}

}  // namespace gorimon
