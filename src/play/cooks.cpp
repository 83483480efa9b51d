// The cooks: they walk straight, turn at random into free sides, bounce off
// walls, chase the old man while they see him along a row or column, and end
// the game on touching him.
#include "form/tform1.h"

namespace gorimon {

namespace {

constexpr int kTurnThreshold = 18432;  // r >= this: 7 of 16 bands take the turn

}  // namespace

void TForm1::MoveCooks() {
  cookFrame = (cookFrame + 1) % 4;
  for (cookIndex = 0; cookIndex < cookCount; ++cookIndex) {
    const size_t i = static_cast<size_t>(cookIndex);
    if (cookX[i] == playerX && cookY[i] == playerY) outcome = kOutcomeCaught;
    CookLookout(cookIndex);
    int x = cookX[i], y = cookY[i];
    if (cookGoalX[i] == 0) {
      // Side turns look from the present cell; the second side may override
      // the first, and a number is drawn only for a free side.
      if (cookDY[i] == 0) {
        if (!HitsWall(x, y + 1) && Rand15() >= kTurnThreshold) cookDX[i] = 0, cookDY[i] = 1;
        if (!HitsWall(x, y - 1) && Rand15() >= kTurnThreshold) cookDX[i] = 0, cookDY[i] = -1;
      } else if (cookDX[i] == 0) {
        if (!HitsWall(x + 1, y) && Rand15() >= kTurnThreshold) cookDX[i] = 1, cookDY[i] = 0;
        if (!HitsWall(x - 1, y) && Rand15() >= kTurnThreshold) cookDX[i] = -1, cookDY[i] = 0;
      }
      if (HitsWall(x + cookDX[i], y + cookDY[i])) {
        cookDX[i] = -cookDX[i];
        cookDY[i] = -cookDY[i];
      }
      if (HitsWall(x + cookDX[i], y + cookDY[i])) cookDX[i] = cookDY[i] = 0;
    }
    RestoreFloor(x, y);
    x += cookDX[i];
    y += cookDY[i];
    // A cook warps only from the zone's own row (2 or 38) and lands wholly
    // inside the opposite zone, on that zone's row: its next step, whichever
    // way, leaves the row, so it never bounces straight back.
    if (cell(x, y) == kCellWarp && (y == 2 || y == 38)) {
      y = y == 2 ? 38 : 2;
      x = x == 2 ? 70 : 2;
    }
    cookX[i] = x;
    cookY[i] = y;
    if (x == cookGoalX[i] && y == cookGoalY[i]) {
      cookGoalX[i] = 0;
      cookDX[i] = cookDY[i] = 0;
    }
  }
  for (cookIndex = 0; cookIndex < cookCount; ++cookIndex) {
    const size_t i = static_cast<size_t>(cookIndex);
    DrawFace(cookX[i], cookY[i], FacingOf(cookDX[i], cookDY[i]), cookFrame / 2, cookIndex % 2 + 1);
    if (cookX[i] == playerX && cookY[i] == playerY) outcome = kOutcomeCaught;
  }
}

void TForm1::CookLookout(int cook) {
  const size_t i = static_cast<size_t>(cook);
  if (cookX[i] == playerX) {
    int s = SignOf(playerY - cookY[i]);
    for (int c = cookY[i]; c != playerY; c += s)
      if (HitsWall(cookX[i], c)) return;
    cookDX[i] = 0;
    cookDY[i] = s;
  } else if (cookY[i] == playerY) {
    int s = SignOf(playerX - cookX[i]);
    for (int c = cookX[i]; c != playerX; c += s)
      if (HitsWall(c, cookY[i])) return;
    cookDX[i] = s;
    cookDY[i] = 0;
  } else {
    return;
  }
  cookGoalX[i] = playerX;
  cookGoalY[i] = playerY;
}

}  // namespace gorimon
