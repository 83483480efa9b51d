// Fixed lines of text the screens draw: menus and the pause notice.
#pragma once

#include "form/tform1.h"
#include "state/text_sizes.h"

namespace gorimon {

struct MenuLine {
  TextId text;
  int x, y;
  platform::Colour colour;
  int size;
};

// Shadow lines come first in each table, then the face one pixel away.
template <size_t N>
void DrawLines(TForm1& f, const MenuLine (&lines)[N]) {
  for (const MenuLine& l : lines) f.DrawText(l.x, l.y, l.size, l.colour, f.Text(l.text));
}

}  // namespace gorimon
