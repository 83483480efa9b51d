#include "host/window_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "host/exe_folder.h"

#ifndef GORIMON_MODULE_SUBDIR
#define GORIMON_MODULE_SUBDIR "../lib/gorimon"
#endif

namespace gorimon {

int RunWindowModule(const WindowOptions& options, Language language, void (*whileLoading)()) {
  std::shared_future<void> side;  // waited for by whoever needs it, and at the end
  if (whileLoading) side = std::async(std::launch::async, whileLoading).share();
  const std::function<void()> awaitSide = [side] {
    if (side.valid()) side.wait();
  };

  // Beside the executable in a build tree; in the library folder once
  // installed, found from the executable so a moved install still works.
  // Never through the library search path: nothing from the environment
  // picks the code that runs.
  const std::string exe = ExecutableFolder();
  if (exe.empty()) {
    std::fprintf(stderr, "gorimon: cannot find the window module: /proc/self/exe is unreadable\n");
    return 1;
  }
  const std::vector<std::string> candidates = {exe + "/" + kWindowModuleName,
                                               exe + "/" GORIMON_MODULE_SUBDIR "/" + kWindowModuleName};
  std::string errors;
  for (const std::string& path : candidates) {
    if (access(path.c_str(), F_OK) != 0) continue;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      errors += std::string("\n  ") + dlerror();
      continue;
    }
    // Never closed: SDL's threads and exit handlers live in it to the end.
    auto* entry = reinterpret_cast<WindowEntry*>(dlsym(module, kWindowEntryName));
    if (!entry) {
      errors += "\n  " + path + ": no " + kWindowEntryName;
      continue;
    }
    return entry(&options, language, &awaitSide);
  }
  if (errors.empty())
    std::fprintf(stderr, "gorimon: the window module %s is missing (looked in %s and %s); reinstall gorimon\n",
                 kWindowModuleName, exe.c_str(), (exe + "/" GORIMON_MODULE_SUBDIR).c_str());
  else
    std::fprintf(stderr, "gorimon: cannot load the window module:%s\n", errors.c_str());
  return 1;
}

}  // namespace gorimon
