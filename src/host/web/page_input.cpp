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

int PageTypedChar(std::string_view code) {
  if (code == "Enter" || code == "NumpadEnter") return 13;
  if (code == "Space") return 32;
  if (code == "Escape") return 27;
  return -1;
}

bool PageFullscreenToggle(std::string_view code, bool alt) {
  return code == "F11" || (alt && (code == "Enter" || code == "NumpadEnter"));
}

}  // namespace gorimon
