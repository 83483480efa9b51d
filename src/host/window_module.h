// The window host lives in a module of its own, loaded only when a window is
// wanted: SDL brings some fifty shared libraries that replay mode, --help
// and --version never use, and loading them took more time than a whole
// replay of a day.
#pragma once

#include <functional>

#include "host/window_host.h"

namespace gorimon {

// The module's one entry point, looked up by this name: RunWindow.
using WindowEntry = int(const WindowOptions*, Language, const std::function<void()>* beforeFonts);
inline constexpr char kWindowEntryName[] = "gorimon_run_window";
inline constexpr char kWindowModuleName[] = "gorimon-window.so";

// Loads the module and runs the window; the status is RunWindow's, or 1 with
// a message when the module cannot be loaded. `whileLoading` starts on a
// thread of its own before the module loads; the window host's font finder
// waits for it, while SDL starts.
int RunWindowModule(const WindowOptions& options, Language language, void (*whileLoading)() = nullptr);

}  // namespace gorimon
