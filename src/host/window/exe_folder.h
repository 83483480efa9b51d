// The folder of the running executable, where a build keeps its sounds and
// the window module, and from which an install's other folders are found.
#pragma once

#include <string>

namespace gorimon {

// Empty when /proc/self/exe cannot be read.
std::string ExecutableFolder();

}  // namespace gorimon
