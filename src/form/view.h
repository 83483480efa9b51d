// What the window shows: the 640 x 480 display with the floating label on
// top. Both hosts present exactly this, so shots match the window.
#pragma once

#include "form/tform1.h"

namespace gorimon {

void ComposeView(TForm1& form, platform::Surface& out);

}  // namespace gorimon
