// Picture primitives: tiles, items, customers and masked faces, placed by
// grid position (pixel = 8 * grid + 16).
#include "form/tform1.h"

namespace gorimon {

namespace {

constexpr int Px(int grid) { return grid * 8 + 16; }

platform::Rect ToRect(const SpriteRect& r) { return {r.Left, r.Top, r.Right, r.Bottom}; }

}  // namespace

void TForm1::DrawTile(int x, int y, int tile) {
  int sx = 16 * (tile / 2), sy = 16 * (tile % 2);
  Image1.canvas.copyBlock<16, 16>(Image2.canvas, sx, sy, Px(x), Px(y));
}

void TForm1::DrawItemImage(int x, int y, int picture) {
  Image1.canvas.blit(Image2.canvas, {32 * picture, 0, 32 * picture + 32, 32}, {Px(x), Px(y), Px(x) + 32, Px(y) + 32},
                     platform::Rop::Copy);
}

void TForm1::DrawGuestImage(int x, int y, int picture) {
  Image1.canvas.blit(Image2.canvas, {32 * picture, 32, 32 * picture + 32, 64}, {Px(x), Px(y), Px(x) + 32, Px(y) + 32},
                     platform::Rop::Copy);
}

// Mask with AND (black silhouette, background kept), then the face with XOR:
// the picture is black outside the silhouette, so only the face lands. The
// source rectangles carry the mirroring, so mask and face always agree.
static void DrawMasked(TForm1& f, platform::Rect d, int facing, int frame, int character) {
  platform::Surface& s = f.Image1.canvas;
  s.blit(f.Image3.canvas, ToRect(f.spriteRects[static_cast<size_t>(facing * 2 + frame)]), d, platform::Rop::And);
  s.blit(f.Image3.canvas, ToRect(f.spriteRects[static_cast<size_t>(8 + facing * 6 + frame * 3 + character)]), d,
         platform::Rop::Xor);
}

void TForm1::DrawFace(int x, int y, int facing, int frame, int character) {
  DrawMasked(*this, {Px(x), Px(y), Px(x) + 32, Px(y) + 32}, facing, frame, character);
}

void TForm1::DrawBigFace(int x, int y, int facing, int frame, int character) {
  DrawMasked(*this, {Px(x), Px(y), Px(x) + 64, Px(y) + 64}, facing, frame, character);
}

}  // namespace gorimon
