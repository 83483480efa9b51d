/*
 * Maps a browser KeyboardEvent's code and key strings to the game's inputs: held direction keys,
 * typed characters, the fullscreen toggle and live commands. Each function answers -1 or nullopt
 * for a string it does not know, which OnKey uses to fall through to the next mapping.
 */
#include "host/web/page_input.h"

namespace gorimon {

int PageVirtualKey(std::string_view code) {
  struct Key {
    std::string_view code;
    int vk;
  };
  static constexpr Key kKeys[] = {
      {"ArrowLeft", platform::kVkLeft},  {"ArrowRight", platform::kVkRight}, {"ArrowUp", platform::kVkUp},
      {"ArrowDown", platform::kVkDown},  {"Numpad2", platform::kVkNumpad2},  {"Numpad4", platform::kVkNumpad4},
      {"Numpad6", platform::kVkNumpad6}, {"Numpad8", platform::kVkNumpad8},
  };
  for (const Key& k : kKeys)
    if (k.code == code) return k.vk;
  return -1;
}

PageHeld PageHeldKey(std::string_view code) {
  // W, A, S and D give the arrows' virtual keys marked with alias 1; the arrows and numpad keys
  // come back with 0.
  if (code == "KeyW") return {platform::kVkUp, 1};
  if (code == "KeyA") return {platform::kVkLeft, 1};
  if (code == "KeyS") return {platform::kVkDown, 1};
  if (code == "KeyD") return {platform::kVkRight, 1};
  return {PageVirtualKey(code), 0};
}

int PageTypedChar(std::string_view code) {
  // Both Enter keys type a carriage return, 13.
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Space") return 32;
  if (code == "Escape") return 27;
  return -1;
}

bool PageFullscreenToggle(std::string_view code, bool alt) {
  return code == "F11" || (alt && (code == "Enter" || code == "NumpadEnter"));
}

std::optional<LiveCommand> PageCommand(std::string_view code, std::string_view key, bool modified) {
  // Any Ctrl, Alt or Meta held means no command at all.
  if (modified) return std::nullopt;
  struct ByCode {
    std::string_view code;
    LiveCommand c;
  };
  static constexpr ByCode kCodes[] = {
      {"F1", LiveCommand::Help},          {"Digit1", LiveCommand::Speed1},          {"Digit2", LiveCommand::Speed2},
      {"Digit3", LiveCommand::Speed4},    {"Digit4", LiveCommand::Speed8},          {"NumpadAdd", LiveCommand::Louder},
      {"NumpadSubtract", LiveCommand::Quieter},
  };
  // Codes name the physical key, so the digit row picks speeds in any layout; letters and signs go
  // by key, the character the layout types.
  for (const ByCode& k : kCodes)
    if (k.code == code) return k.c;
  if (key == "m" || key == "M") return LiveCommand::ToggleMute;
  if (key == "-") return LiveCommand::Quieter;
  if (key == "+" || key == "=") return LiveCommand::Louder;
  if (key == "[") return LiveCommand::Slower;
  if (key == "]") return LiveCommand::Faster;
  if (key == "n" || key == "N") return LiveCommand::NextGame;
  return std::nullopt;
}

}  // namespace gorimon
