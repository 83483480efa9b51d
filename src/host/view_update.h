// What the window shows (the display surface with the floating label on
// top), kept up to date by redrawing only what changed since the last frame,
// so that a host sends only those rectangles to the screen: a tick that moves
// four faces sends four small pictures, not 640 x 480 pixels.
#pragma once

#include <string>
#include <vector>

#include "form/tform1.h"
#include "platform/surface.h"

namespace gorimon {

class ViewUpdate {
 public:
  // `opaque`: the view's pixels carry 0xFF in their top byte, so that the
  // view is also an RGBA picture (R, G, B, opaque in memory), what a browser
  // canvas takes as it is.
  explicit ViewUpdate(bool opaque = false) : opaque_(opaque) {}

  // Brings view() up to date with the form and returns the rectangles that
  // changed (none: nothing to present); `whole` redraws all of it. Clears
  // the display surface's damage.
  const std::vector<platform::Rect>& update(TForm1& form, bool whole = false);
  const platform::Surface& view() const { return view_; }

  // The damaged tiles of a surface within width x height, as rectangles: a
  // run of tiles in a tile row, grown down while the rows below repeat it.
  static std::vector<platform::Rect> Damage(const platform::Surface& s, int width, int height);

 private:
  struct LabelState {
    platform::Rect box{0, 0, 0, 0};  // empty when hidden
    std::string caption;
    platform::Colour colour = 0;
    bool operator==(const LabelState& o) const {
      return box.left == o.box.left && box.top == o.box.top && box.right == o.box.right &&
             box.bottom == o.box.bottom && caption == o.caption && colour == o.colour;
    }
  };
  static LabelState Label(TForm1& form);

  bool opaque_;
  platform::Surface view_{kViewWidth, kViewHeight};
  LabelState label_;
  std::vector<platform::Rect> rects_;
};

}  // namespace gorimon
