// The window host lives in a module of its own, loaded only when a window is
// wanted: SDL brings some fifty shared libraries that replay mode, --help
// and --version never use, and loading them took more time than a whole
// replay of a day.
#pragma once

#include "host/window_host.h"

namespace gorimon {

// The module's one entry point, looked up by this name.
using WindowEntry = int(const WindowOptions*, Language);
inline constexpr char kWindowEntryName[] = "gorimon_run_window";
inline constexpr char kWindowModuleName[] = "gorimon-window.so";

// Loads the module and runs the window; the status is RunWindow's, or 1 with
// a message when the module cannot be loaded. `whileLoading` runs on a
// thread of its own while the module and its libraries load, and ends
// before the window starts.
int RunWindowModule(const WindowOptions& options, Language language, void (*whileLoading)() = nullptr);

}  // namespace gorimon
