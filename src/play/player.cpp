// The game tick and the old man's movement.
#include "form/tform1.h"

namespace gorimon {

namespace {

// Key rows in the order they are read; a later held row overrides an earlier
// one, so Down beats Up, Up beats Right, Right beats Left.
struct KeyRow {
  int arrow, keypad, dx, dy;
};
constexpr KeyRow kKeyRows[] = {
    {platform::kVkLeft, platform::kVkNumpad4, -1, 0},
    {platform::kVkRight, platform::kVkNumpad6, 1, 0},
    {platform::kVkUp, platform::kVkNumpad8, 0, -1},
    {platform::kVkDown, platform::kVkNumpad2, 0, 1},
};

}  // namespace

void TForm1::Timer1Timer() {
  MovePlayer();
  MoveCooks();
  if (outcome == kOutcomeCaught)
    GameOver();
  else if (outcome == kOutcomeServed)
    DayClear();
  PauseAtEndOfTick();
}

int TForm1::FacingOf(int dx, int dy) {
  if (dx == 1) return 2;
  if (dx == -1) return 3;
  if (dy == -1) return 0;
  return 1;
}

void TForm1::MovePlayer() {
  for (const KeyRow& row : kKeyRows)
    if (KeyHeld(row.arrow) || KeyHeld(row.keypad)) {
      wantDX = row.dx;
      wantDY = row.dy;
    }
  if (!HitsWall(playerX + wantDX, playerY + wantDY)) {
    moveDX = wantDX;
    moveDY = wantDY;
  }
  if (HitsWall(playerX + moveDX, playerY + moveDY)) moveDX = moveDY = 0;
  if (moveDX != 0 || moveDY != 0) {
    RestoreFloor(playerX, playerY);
    playerX += moveDX;
    playerY += moveDY;
    // The old man lands one cell short of the opposite zone's row (3 or
    // 37, partly outside it): walking on the same way takes him out of it
    // (to 4 or 36) without warping him back. The cooks' rule differs
    // (cooks.cpp); both stand as designed.
    if (cell(playerX, playerY) == kCellWarp && (playerY <= 3 || playerY >= 38)) {
      playerY = playerY > 3 ? 3 : 37;
      playerX = playerX == 2 ? 70 : 2;
    }
    playerFrame = (playerFrame + 1) % 4;
  }
  CheckPickup(playerX, playerY);
  DrawFace(playerX, playerY, FacingOf(wantDX, wantDY), playerFrame / 2, 0);
}

}  // namespace gorimon
