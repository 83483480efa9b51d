// What the X11 window needs beyond what SDL sets: a frame without a maximise
// button, and a title that older tools read right. Under any other video
// driver both do nothing.
#pragma once

struct SDL_Window;

namespace gorimon {

// A resizable frame with a minimise button but no maximise button: SDL has
// no flag for that, so ask the window manager through the Motif hints.
void DropMaximiseButton(SDL_Window* window);

// SDL writes the UTF-8 caption's bytes into WM_NAME as if they were Latin-1;
// this puts the title there, and in WM_ICON_NAME, as the X conventions say
// (COMPOUND_TEXT when Latin-1 cannot hold it). Call after SDL set its own.
void SetLegacyTitle(SDL_Window* window, const char* utf8);

}  // namespace gorimon
