// libFuzzer target: the replay script parser must never crash, hang or read
// out of bounds, whatever bytes it is given, and what it accepts is sound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "host/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  std::vector<gorimon::ScriptLine> lines;
  gorimon::ScriptError error;
  if (!gorimon::ParseScript(in, &lines, &error)) {
    if (error.lineNumber < 1 || error.message.empty()) std::abort();
    return 0;
  }
  // Accepted: times never decrease, and exactly the last line is `end`.
  if (lines.empty() || lines.back().verb != gorimon::ScriptLine::End) std::abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].t < lines[i - 1].t) std::abort();
    if (i + 1 < lines.size() && lines[i].verb == gorimon::ScriptLine::End) std::abort();
    if (lines[i].verb == gorimon::ScriptLine::Key && (lines[i].value < 0 || lines[i].value > 255)) std::abort();
  }
  return 0;
}
