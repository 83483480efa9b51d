/*
 * Finds the running executable's folder by reading the /proc/self/exe link and cutting its last
 * path part.
 */
#include "host/window/exe_folder.h"

#include <unistd.h>

#include <climits>

namespace gorimon {

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace gorimon
