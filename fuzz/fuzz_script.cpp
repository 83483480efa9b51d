// libFuzzer target: the replay script parser must never crash, hang or read
// out of bounds, whatever bytes it is given, and what it accepts is sound.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "host/script.h"

// Inputs must be able to go past the longest line a script may have, or the
// fuzzer never sees that limit at work.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    const char* arg = (*argv)[i];
    if (std::strncmp(arg, "-max_len=", 9) == 0 && std::strtoull(arg + 9, nullptr, 10) <= gorimon::kMaxScriptLineBytes) {
      std::fprintf(stderr, "fuzz_script: %s does not reach past the %zu-byte line limit\n", arg,
                   gorimon::kMaxScriptLineBytes);
      std::exit(1);
    }
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::istringstream in(text);
  std::vector<gorimon::ScriptLine> lines;
  gorimon::ScriptError error;
  if (!gorimon::ParseScript(in, &lines, &error)) {
    if (error.lineNumber < 1 || error.message.empty()) std::abort();
    return 0;
  }
  // Accepted: no line too long, times never decrease and stay in range, and
  // exactly the last line is `end`.
  for (size_t from = 0, to; from < text.size(); from = to + 1) {
    to = text.find('\n', from);
    if (to == std::string::npos) to = text.size();
    if (to - from > gorimon::kMaxScriptLineBytes) std::abort();
  }
  if (lines.empty() || lines.back().verb != gorimon::ScriptLine::End) std::abort();
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0 && lines[i].t < lines[i - 1].t) std::abort();
    if (lines[i].t > gorimon::kMaxScriptTimeMs) std::abort();
    if (i + 1 < lines.size() && lines[i].verb == gorimon::ScriptLine::End) std::abort();
    if (lines[i].verb == gorimon::ScriptLine::Key && (lines[i].value < 0 || lines[i].value > 255)) std::abort();
  }
  return 0;
}
