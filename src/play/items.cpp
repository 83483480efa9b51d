// Collecting ordered items, serving customers, and the two ends of play.
#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

void TForm1::CheckPickup(int x, int y) {
  int c = cell(x, y);
  if (!IsItemTopLeft(c)) return;  // only an item's top-left quarter counts
  int k = ItemOfCode(c);
  if ((order & BitOf(k)) == 0) return;
  RemoveItem(x, y);
  score += 10;
  ShowScore();
  collected += BitOf(k);
  PlayCue(kCuePickup);
  int place = 0;
  // Order bits 1, 4 and 6 with k = 4 give place 2, so the mark goes at x = 422.
  for (int i = 0; i <= k; ++i)
    if (order & BitOf(i)) ++place;
  DrawText(place * 72 + 278, 384, text_size::kCheckMark, 0x0000FF, Sj("∨"));
  picked[static_cast<size_t>(pickCount)] = k + kItemPictureOffset;
  ++pickCount;
  if (collected != order) return;

  // Cells are 8 pixels. Timer2Timer hides the label again on Timer2's first tick.
  Label1.Top = playerY * 8 + 20;
  Label1.Left = playerX * 8 - 16;
  Label1.Visible = true;
  Timer2.start();
  collected = 0;
  // The outcome is acted on at the end of the tick, where Timer1Timer calls DayClear.
  if (--ordersLeft == 0) {
    outcome = kOutcomeServed;
    return;
  }
  // The served items go back on the floor before the next order is drawn.
  for (int i = 0; i <= toppingsPerOrder; ++i) {
    int& p = picked[static_cast<size_t>(i)];
    if (p != 0) {
      PlaceItem(p);
      p = 0;
    }
  }
  pickCount = 0;
  MakeOrder();
  ShowOrder(order);
  ShowQueue(ordersLeft);
}

void TForm1::Timer2Timer() {
  Timer2.stop();
  Label1.Visible = false;
}

void TForm1::GameOver() {
  Timer1.stop();
  phase = kPhaseGameOver;
  PlayCue(kCueGameOver);
  DrawBurst(playerX * 8 + 32, playerY * 8 + 32);
  StartBanner(325, 220, 0xFFA000, Text(kBannerGameOver));
}

void TForm1::DayClear() {
  Timer1.stop();
  // The queue grows by one or two each cleared day. The next intro draws it, and StartDay counts
  // orders from it.
  queueSize = queueSize + 1 + Rand15() % 2;
  phase = kPhaseClear;
  PlayCue(kCueClear);
  StartBanner(325, 220, 0x20A0F0, Text(kBannerClear));
}

}  // namespace gorimon
