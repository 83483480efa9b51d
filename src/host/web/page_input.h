// How the page host turns the browser's keys into what the game understands,
// with the same map as the window host: held arrows by virtual-key code,
// typed Enter, Space and Esc (gamepads: host/pad.h). No browser calls here.
#pragma once

#include <optional>
#include <string_view>

#include "host/live_game.h"
#include "platform/form.h"

namespace gorimon {

// KeyboardEvent.code of an arrow or keypad key (whatever NumLock says), or -1.
int PageVirtualKey(std::string_view code);
// The same, and W A S D (by position) as the arrows: the virtual key and
// which of its names (LiveGame::hold), or -1.
struct PageHeld {
  int vk;
  int alias;
};
PageHeld PageHeldKey(std::string_view code);
// Enter (either one), Space, Esc as typed characters, or -1.
int PageTypedChar(std::string_view code);
// F11 and Alt+Enter switch fullscreen and never reach the game.
bool PageFullscreenToggle(std::string_view code, bool alt);
// The page's own keys, as the window's: F1 the card, M and - + the sound (by
// what the key says: KeyboardEvent.key), while watching 1-4 and [ ] the
// speed and N the next game. With Ctrl, Alt or Meta they are the browser's
// (Ctrl and - zooms out).
std::optional<LiveCommand> PageCommand(std::string_view code, std::string_view key, bool modified);

}  // namespace gorimon
