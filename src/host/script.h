// The replay script language: one event a line, `<ms> <verb> [<argument>]`.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"

namespace gorimon {

// A line longer than this is a bad script: reading stops there, so an
// endless or huge line costs no more than this much memory.
constexpr size_t kMaxScriptLineBytes = 4096;
// The latest time a script may name: 2^32 - 1 ms, about 49.7 days.
constexpr int64_t kMaxScriptTimeMs = 4294967295;

// The held keys a script can name (Left, Right, Up, Down, KP2, KP4, KP6, KP8).
inline constexpr int kScriptHeldKeys[] = {platform::kVkLeft,    platform::kVkRight,   platform::kVkUp,
                                          platform::kVkDown,    platform::kVkNumpad2, platform::kVkNumpad4,
                                          platform::kVkNumpad6, platform::kVkNumpad8};

struct ScriptLine {
  enum Verb { Key, Down, Up, Focus, Shot, End } verb;
  int64_t t = 0;
  int value = 0;     // key code, virtual key, or focus on (1) / off (0)
  std::string path;  // shot
  int64_t lineNumber = 0;
};

struct ScriptError {
  int64_t lineNumber = 0;
  std::string message;
  int readError = 0;  // an errno value when the script could not be read; no line then
};

// Where a script's bytes come from: fills buf with up to n bytes and returns
// how many, 0 at the end, or -1 with errno set.
using ScriptSource = std::function<ssize_t(char* buf, size_t n)>;

// Parses a whole script; on the first fault returns false with its line.
// `maxLines`: a script with more lines than that (blank lines and comments
// not counted) is refused as too large.
bool ParseScript(const ScriptSource& read, std::vector<ScriptLine>* out, ScriptError* error,
                 size_t maxLines = SIZE_MAX);
bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error);

// Reads and parses the script file at `path` ("-": standard input); false
// with the message written to `err`. `id` is the script's file identity.
struct FileId;
bool ReadScriptFile(const std::string& path, std::vector<ScriptLine>* script, std::optional<FileId>* id,
                    std::ostream& err);

// A line as a script writes it, newline included; ParseScript reads it back.
std::string FormatScriptLine(const ScriptLine& line);

}  // namespace gorimon
