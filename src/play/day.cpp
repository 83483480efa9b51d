// Setting up a day of play and drawing a customer's order.
#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

namespace {

constexpr platform::Colour kPlayBackground = 0xFFA010;

struct StartCell {
  int x, y, dx, dy;
};
// Start cells and directions for every cook slot. StartDay resets all of them, but only the first
// cookCount (two, or three after day 2) move.
constexpr StartCell kCookStart[kCookSlots] = {{36, 2, 1, 0}, {36, 38, -1, 0}, {36, 8, -1, 0}, {36, 32, 1, 0}};

}  // namespace

void TForm1::StartDay() {
  Image1.canvas.fillRect({0, 0, kViewWidth, kViewHeight}, kPlayBackground);
  BuildFloor();
  Timer2.stop();
  // Grey one pixel right of and below the white copy, which gives a drop shadow.
  DrawText(208, -1, text_size::kGameName, 0xAAAAAA, Text(kGameName));
  DrawText(207, -2, text_size::kGameName, 0xFFFFFF, Text(kGameName));
  ShowScore();
  for (int item = 0; item < kItemCount; ++item) PlaceItem(item + kItemPictureOffset);
  // Day 1 gives one topping, days 2 and 3 give two, and day 4 on gives three.
  toppingsPerOrder = 1 + (day > 1 ? 1 : 0) + (day > 3 ? 1 : 0);
  collected = 0;
  ordersLeft = queueSize;
  MakeOrder();
  ShowOrder(order);
  pickCount = 0;
  // Clears one slot more than the topping count, the same range that CheckPickup's refill loop
  // walks.
  for (int i = 0; i <= toppingsPerOrder; ++i) picked[static_cast<size_t>(i)] = 0;
  ShowQueue(ordersLeft);
  outcome = kOutcomeNone;
  cookCount = 2 + (day > 2 ? 1 : 0);
  playerX = 36;
  playerY = 26;
  moveDX = moveDY = wantDX = wantDY = 0;
  for (size_t i = 0; i < kCookSlots; ++i) {
    cookX[i] = kCookStart[i].x;
    cookY[i] = kCookStart[i].y;
    cookDX[i] = kCookStart[i].dx;
    cookDY[i] = kCookStart[i].dy;
    cookGoalX[i] = 0;
    cookGoalY[i] = 0;
  }
  // Timer1Timer moves the old man and the cooks, so Timer1 starts only after every position is
  // set.
  Timer1.start();
}

void TForm1::MakeOrder() {
  order = 0;
  // Draws may repeat, so two draws of item 2 leave only one item in the order.
  for (int i = 0; i < toppingsPerOrder; ++i) order |= BitOf(Rand15() % 7);
  order += 128;
}

}  // namespace gorimon
