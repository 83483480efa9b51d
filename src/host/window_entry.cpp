// The window module's entry point (see window_module.h).
#include <cstdio>
#include <exception>

#include "host/window_module.h"

extern "C" __attribute__((visibility("default"))) int gorimon_run_window(
    const gorimon::WindowOptions* options, gorimon::Language language, const std::function<void()>* beforeFonts) {
  // An exception must not cross into the loader's caller by surprise: end
  // here as main would.
  try {
    return gorimon::RunWindow(*options, language, beforeFonts ? *beforeFonts : std::function<void()>());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gorimon: %s\n", e.what());
    return 1;
  }
}
