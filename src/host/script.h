// The replay script language: one event a line, `<ms> <verb> [<argument>]`.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

namespace gorimon {

struct ScriptLine {
  enum Verb { Key, Down, Up, Focus, Shot, End } verb;
  int64_t t = 0;
  int value = 0;     // key code, virtual key, or focus on (1) / off (0)
  std::string path;  // shot
  int lineNumber = 0;
};

struct ScriptError {
  int lineNumber = 0;
  std::string message;
};

// Parses a whole script; on the first fault returns false with its line.
bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error);

}  // namespace gorimon
