// How the page host turns the browser's keys into what the game understands,
// with the same map as the window host: held arrows by virtual-key code,
// typed Enter, Space and Esc (gamepads: host/pad.h). No browser calls here.
#pragma once

#include <string_view>

#include "platform/form.h"

namespace gorimon {

// KeyboardEvent.code of an arrow or keypad key (whatever NumLock says), or -1.
int PageVirtualKey(std::string_view code);
// Enter (either one), Space, Esc as typed characters, or -1.
int PageTypedChar(std::string_view code);
// F11 and Alt+Enter switch fullscreen and never reach the game.
bool PageFullscreenToggle(std::string_view code, bool alt);

}  // namespace gorimon
