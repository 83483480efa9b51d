/*
 * Composes the window's picture: the top-left 640 x 480 of Image1, with Label1 drawn over it when
 * it is visible, in the face FontFor picks.
 */
#include "form/view.h"

namespace gorimon {

void ComposeView(TForm1& form, platform::Surface& out) {
  // A surface of the wrong size is replaced, so callers may pass an empty one.
  if (out.width() != kViewWidth || out.height() != kViewHeight) out = platform::Surface(kViewWidth, kViewHeight);
  out.blit(form.Image1.canvas, {0, 0, kViewWidth, kViewHeight}, {0, 0, kViewWidth, kViewHeight}, platform::Rop::Copy);
  const platform::Label& l = form.Label1;
  if (l.Visible) form.FontFor(l.Caption).drawPixels(out, l.Left, l.Top, l.PixelHeight, true, l.TextColour, l.Caption);
}

}  // namespace gorimon
