// The shop floor: the occupancy grid of 8-pixel cells built from the template,
// the wall and occupancy tests, and placing, removing and redrawing items.
// The grid doubles as the floor's tile map: a cell's code is the tile that
// shows it, item quarters included.
#include "form/tform1.h"

namespace gorimon {

namespace {

// The eight cells a 4x4 footprint is tested by, in the order they are tested:
// the corners, then the second cell of the top and bottom rows and of the
// left and right columns. The order matters: the first hit ends the test.
constexpr int kProbe[8][2] = {{0, 0}, {3, 0}, {0, 3}, {3, 3}, {1, 0}, {1, 3}, {0, 1}, {3, 1}};

}  // namespace

void TForm1::BuildFloor() {
  for (int r = 0; r < kTemplateRows; ++r)
    for (int c = 0; c < kTemplateColumns; ++c) {
      char ch = floorTemplate[static_cast<size_t>(r * kTemplateColumns + c)];
      uint8_t code = (ch >= '1' && ch <= '4') ? static_cast<uint8_t>(ch - '0') : 0;
      DrawTile(2 * c, 2 * r, code);
      setCell(2 * c, 2 * r, code);
      setCell(2 * c + 1, 2 * r, code);
      setCell(2 * c, 2 * r + 1, code);
      setCell(2 * c + 1, 2 * r + 1, code);
    }
}

bool TForm1::HitsWall(int x, int y) const {
  for (const auto& p : kProbe)
    if (cell(x + p[0], y + p[1]) == kCellWall) return true;
  return false;
}

bool TForm1::IsOccupied(int x, int y) const {
  for (const auto& p : kProbe)
    if (cell(x + p[0], y + p[1]) != kCellFloor) return true;
  return false;
}

void TForm1::PlaceItem(int picture) {
  int x, y;
  do {
    int r1 = Rand15();
    int r2 = Rand15();
    y = 2 + 2 * (r1 % 19);
    x = 2 + 2 * (r2 % 37);
  } while (IsOccupied(x, y));
  DrawItemImage(x, y, picture);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) setCell(x + a, y + b, ItemQuarterCode(picture, a, b));
}

namespace {

struct Aligned {
  int ex, ey;
};

// Steps shared by RestoreFloor and RemoveItem: align down to the tile and
// redraw the one tile column (x odd) or row (y odd) the footprint reaches into.
Aligned RedrawOverhang(TForm1& f, int x, int y) {
  int ex = x - x % 2, ey = y - y % 2;
  if (x % 2 != 0) {
    f.DrawTile(ex + 4, ey, f.cell(ex + 4, ey));
    f.DrawTile(ex + 4, ey + 2, f.cell(ex + 4, ey + 2));
  } else if (y % 2 != 0) {
    f.DrawTile(ex, ey + 4, f.cell(ex, ey + 4));
    f.DrawTile(ex + 2, ey + 4, f.cell(ex + 2, ey + 4));
  }
  return {ex, ey};
}

}  // namespace

void TForm1::RestoreFloor(int x, int y) {
  auto [ex, ey] = RedrawOverhang(*this, x, y);
  DrawTile(ex, ey, cell(ex, ey));
  DrawTile(ex + 2, ey, cell(ex + 2, ey));
  DrawTile(ex, ey + 2, cell(ex, ey + 2));
  DrawTile(ex + 2, ey + 2, cell(ex + 2, ey + 2));
}

void TForm1::RemoveItem(int x, int y) {
  auto [ex, ey] = RedrawOverhang(*this, x, y);
  DrawTile(ex, ey, kCellFloor);
  DrawTile(ex + 2, ey, kCellFloor);
  DrawTile(ex, ey + 2, kCellFloor);
  DrawTile(ex + 2, ey + 2, kCellFloor);
  for (int a = 0; a < 4; ++a)
    for (int b = 0; b < 4; ++b) setCell(ex + a, ey + b, kCellFloor);
}

}  // namespace gorimon
