/*
 * Maps SDL keyboard scancodes and keysyms to the game's virtual keys, typed characters and the
 * host's own commands, and tracks a gamepad for host/pad.h. The keyboard functions keep no state:
 * each looks one key up and returns -1, false or nullopt when the key is not its own. PadInput
 * holds state between events. It is updated by button and axis and read through its getters, and
 * reset returns it to no buttons held with the stick at centre.
 */
#include "host/window/input.h"

#include <algorithm>

#include "host/pad.h"

namespace gorimon {

int VirtualKeyOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_LEFT: return platform::kVkLeft;
    case SDL_SCANCODE_RIGHT: return platform::kVkRight;
    case SDL_SCANCODE_UP: return platform::kVkUp;
    case SDL_SCANCODE_DOWN: return platform::kVkDown;
    case SDL_SCANCODE_KP_2: return platform::kVkNumpad2;
    case SDL_SCANCODE_KP_4: return platform::kVkNumpad4;
    case SDL_SCANCODE_KP_6: return platform::kVkNumpad6;
    case SDL_SCANCODE_KP_8: return platform::kVkNumpad8;
    // Any other key gives -1, which callers take as "not an arrow".
    default: return -1;
  }
}

HeldKey HeldKeyOf(SDL_Scancode sc) {
  switch (sc) {
    // Alias 1 marks the W A S D name of an arrow and 0 the arrow or keypad key itself. Every other
    // key falls through to VirtualKeyOf, so an unmapped key gives {-1, 0}.
    case SDL_SCANCODE_W: return {platform::kVkUp, 1};
    case SDL_SCANCODE_A: return {platform::kVkLeft, 1};
    case SDL_SCANCODE_S: return {platform::kVkDown, 1};
    case SDL_SCANCODE_D: return {platform::kVkRight, 1};
    default: return {VirtualKeyOf(sc), 0};
  }
}

int TypedCharOf(SDL_Scancode sc) {
  switch (sc) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_RETURN2:
    case SDL_SCANCODE_KP_ENTER: return platform::kKeyEnter;
    case SDL_SCANCODE_SPACE: return platform::kKeySpace;
    case SDL_SCANCODE_ESCAPE: return platform::kKeyEsc;
    default: return -1;
  }
}

bool IsFullscreenToggle(SDL_Scancode sc, Uint16 mod) {
  if (sc == SDL_SCANCODE_F11) return true;
  // KMOD_ALT covers either Alt key. It pairs with the main Return or the keypad Enter.
  return (mod & KMOD_ALT) && (sc == SDL_SCANCODE_RETURN || sc == SDL_SCANCODE_KP_ENTER);
}

// Compared by keysym, so this is the key that shows Q in the current layout. Ctrl+Alt+Q is
// excluded.
bool IsQuit(const SDL_Keysym& k) { return k.sym == SDLK_q && (k.mod & KMOD_CTRL) && !(k.mod & KMOD_ALT); }

std::optional<LiveCommand> CommandOf(const SDL_Keysym& k) {
  // Shift does not block a command here, so a shifted = still reaches the Louder case below.
  if (k.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return std::nullopt;  // the desktop's
  // The scancode switch runs first, so a key it matches never reaches the keysym switch, even if
  // that key's symbol has another meaning there.
  switch (k.scancode) {  // by position: the digits' row and Tab wherever they are
    case SDL_SCANCODE_F1: return LiveCommand::Help;
    case SDL_SCANCODE_1: return LiveCommand::Speed1;
    case SDL_SCANCODE_2: return LiveCommand::Speed2;
    case SDL_SCANCODE_3: return LiveCommand::Speed4;
    case SDL_SCANCODE_4: return LiveCommand::Speed8;
    case SDL_SCANCODE_TAB: return LiveCommand::NextGame;
    case SDL_SCANCODE_KP_MINUS: return LiveCommand::Quieter;
    case SDL_SCANCODE_KP_PLUS: return LiveCommand::Louder;
    default: break;
  }
  switch (k.sym) {  // by what the key says
    case SDLK_m: return LiveCommand::ToggleMute;
    case SDLK_MINUS: return LiveCommand::Quieter;
    case SDLK_PLUS:
    case SDLK_EQUALS: return LiveCommand::Louder;  // + is shifted = on many keyboards
    case SDLK_LEFTBRACKET: return LiveCommand::Slower;
    case SDLK_RIGHTBRACKET: return LiveCommand::Faster;
    case SDLK_n: return LiveCommand::NextGame;
    default: return std::nullopt;
  }
}

// Integer division picks the whole factor. For example, 1920 x 1080 gives min(3, 2) = 2, and a 600
// x 400 area gives 0, which is raised to 1.
int FitScale(int w, int h) { return std::max(1, std::min(w / 640, h / 480)); }

void PadInput::button(SDL_GameControllerButton b, bool down) {
  struct Map {
    SDL_GameControllerButton sdl;
    int standard;
  };
  static constexpr Map kButtons[] = {
      {SDL_CONTROLLER_BUTTON_A, Pad::kA},           {SDL_CONTROLLER_BUTTON_B, Pad::kB},
      {SDL_CONTROLLER_BUTTON_X, Pad::kX},           {SDL_CONTROLLER_BUTTON_Y, Pad::kY},
      {SDL_CONTROLLER_BUTTON_BACK, Pad::kBack},     {SDL_CONTROLLER_BUTTON_START, Pad::kStart},
      {SDL_CONTROLLER_BUTTON_DPAD_UP, Pad::kUp},    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Pad::kDown},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Pad::kLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Pad::kRight},
  };
  for (const Map& m : kButtons) {
    if (m.sdl != b) continue;
    // The bit index is the Pad constant. Setting or clearing it makes repeated down or up events
    // harmless. A button missing from the table changes nothing.
    const uint32_t bit = uint32_t(1) << m.standard;
    buttons_ = down ? buttons_ | bit : buttons_ & ~bit;
  }
}

void PadInput::axis(SDL_GameControllerAxis a, int value) {
  // Scales the raw axis so that 32767 gives 1.0. SDL's lowest value, -32768, comes out slightly
  // below -1. Axes other than the left stick are ignored.
  const double v = value / 32767.0;
  if (a == SDL_CONTROLLER_AXIS_LEFTX) x_ = v;
  if (a == SDL_CONTROLLER_AXIS_LEFTY) y_ = v;
}

}  // namespace gorimon
