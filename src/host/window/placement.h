// Where the window opens and how large: the game centres its form on the
// screen; a larger --scale keeps that centre, as far as the screen allows.
#pragma once

namespace gorimon {

struct Area {
  int x = 0, y = 0, w = 0, h = 0;
};

struct Placement {
  int scale;
  Area window;  // the picture area, in screen pixels
};

// `form` is the form's outer frame as the game placed it, `usable` the part
// of the screen free of panels. The scale asked for shrinks to the largest
// that fits, and the window is moved onto the usable area if it would hang
// off it.
Placement PlaceWindow(int askedScale, const Area& form, const Area& usable);

}  // namespace gorimon
