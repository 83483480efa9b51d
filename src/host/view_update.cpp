/*
 * Keeps a copy of the form's canvas with the label drawn over it, and refreshes only the tiles the
 * canvas marked as damaged since the last call. Damage turns the canvas's per-row tile masks into
 * rectangles. update copies those rectangles into the view and, when the label changed, also adds
 * its old and new boxes. It draws the label last so that it stays on top, then clears both
 * surfaces' damage so the next call starts afresh.
 */
#include "host/view_update.h"

#include <algorithm>

namespace gorimon {

namespace {

bool Empty(const platform::Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

bool Overlap(const platform::Rect& a, const platform::Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A rectangle lying wholly outside the view becomes {0,0,0,0}, which Empty drops and which
// compares equal to a hidden label's box.
platform::Rect ClipToView(platform::Rect r) {
  r = {std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, kViewWidth), std::min(r.bottom, kViewHeight)};
  return Empty(r) ? platform::Rect{0, 0, 0, 0} : r;
}

}  // namespace

// Each bit of a row's mask is one tile column, and each run of set bits becomes one rectangle that
// grows down while the next row has a run with the same left and right; with tiles of t pixels,
// bits 1 and 2 set in rows 0 and 1 give one rectangle from x t to 3t and y 0 to 2t.
std::vector<platform::Rect> ViewUpdate::Damage(const platform::Surface& s, int width, int height) {
  constexpr int t = platform::Surface::kTileSize;
  const std::vector<uint64_t>& rows = s.damage();
  std::vector<platform::Rect> rects;
  std::vector<size_t> open, reaching;  // rectangles down to the row above, and to this one
  for (int row = 0; row < int(rows.size()) && row * t < height; ++row) {
    const uint64_t bits = rows[static_cast<size_t>(row)];
    const int y0 = row * t, y1 = std::min(y0 + t, height);
    for (int c = 0; c < 64;) {
      if (!(bits >> c & 1)) {
        ++c;
        continue;
      }
      int end = c;
      while (end < 64 && (bits >> end & 1)) ++end;
      // A run reaching the mask's last bit extends to the surface's width, and both ends are then
      // clipped to width.
      const int x0 = c * t, x1 = std::min(end == 64 ? s.width() : end * t, width);
      c = end;
      if (x0 >= x1) continue;
      auto above = std::find_if(open.begin(), open.end(),
                                [&](size_t i) { return rects[i].left == x0 && rects[i].right == x1; });
      if (above != open.end()) {
        rects[*above].bottom = y1;
        reaching.push_back(*above);
      } else {
        reaching.push_back(rects.size());
        rects.push_back({x0, y0, x1, y1});
      }
    }
    // Rectangles not continued in this row leave open and keep the bottom they have.
    open.swap(reaching);
    reaching.clear();
  }
  return rects;
}

// The label's cell box, with room for ink that leans out of it.
ViewUpdate::LabelState ViewUpdate::Label(TForm1& form) {
  const platform::Label& l = form.Label1;
  if (!l.Visible) return {};
  platform::Font& font = form.FontFor(l.Caption);
  // For a label 16 pixels high, the box reaches 6 pixels beyond the text on every side.
  const int margin = l.PixelHeight / 4 + 2;
  const int w = font.measurePixels(l.PixelHeight, true, l.Caption), h = font.lineHeight(l.PixelHeight);
  return {ClipToView({l.Left - margin, l.Top - margin, l.Left + w + margin, l.Top + h + margin}), l.Caption,
          l.TextColour};
}

const std::vector<platform::Rect>& ViewUpdate::update(TForm1& form, bool whole) {
  platform::Surface& canvas = form.Image1.canvas;
  rects_ = whole ? std::vector<platform::Rect>{{0, 0, kViewWidth, kViewHeight}} : Damage(canvas, kViewWidth, kViewHeight);
  canvas.clearDamage();
  const LabelState label = Label(form);
  bool drawLabel = false;
  if (!(label == label_)) {
    rects_.push_back(label_.box);  // where it was: the picture under it comes back
    rects_.push_back(label.box);
    label_ = label;
    drawLabel = true;
  } else if (!Empty(label.box) &&
             std::any_of(rects_.begin(), rects_.end(), [&](const platform::Rect& r) { return Overlap(r, label.box); })) {
    rects_.push_back(label.box);  // drawn afresh over what changed under it
    drawLabel = true;
  }
  // A hidden label's box is empty and is removed here, so it copies nothing.
  rects_.erase(std::remove_if(rects_.begin(), rects_.end(), Empty), rects_.end());
  for (const platform::Rect& r : rects_) view_.blit(canvas, r, r, platform::Rop::Copy);
  const platform::Label& l = form.Label1;
  if (l.Visible && drawLabel)
    form.FontFor(l.Caption).drawPixels(view_, l.Left, l.Top, l.PixelHeight, true, l.TextColour, l.Caption);
  // The top byte is set after the label is drawn, so label pixels inside these rectangles get it
  // too.
  if (opaque_)
    for (const platform::Rect& r : rects_)
      for (int y = r.top; y < r.bottom; ++y) {
        platform::Colour* p = view_.pixels() + static_cast<size_t>(y) * kViewWidth;
        for (int x = r.left; x < r.right; ++x) p[x] |= 0xFF000000u;
      }
  view_.clearDamage();
  return rects_;
}

}  // namespace gorimon
