#include "host/script.h"

#include <cstdio>
#include <istream>
#include <iterator>

#include "platform/form.h"

namespace gorimon {

namespace {

constexpr int64_t kMaxTime = int64_t(1) << 53;  // beyond any game, still exact in JSON

struct Named {
  const char* name;
  int value;
};
constexpr Named kTypedKeys[] = {
    {"Enter", platform::kKeyEnter}, {"Space", platform::kKeySpace}, {"Esc", platform::kKeyEsc}};
constexpr Named kHeldKeys[] = {{"Left", platform::kVkLeft},   {"Right", platform::kVkRight},
                               {"Up", platform::kVkUp},       {"Down", platform::kVkDown},
                               {"KP2", platform::kVkNumpad2}, {"KP4", platform::kVkNumpad4},
                               {"KP6", platform::kVkNumpad6}, {"KP8", platform::kVkNumpad8}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string> SplitWords(const std::string& line) {
  std::vector<std::string> words;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !IsBlank(line[j])) ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// Whole decimal number within [0, limit]; no sign, no other characters.
bool ParseNumber(const std::string& s, int64_t limit, int64_t* out) {
  if (s.empty() || s.size() > 18) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > limit) return false;
  *out = v;
  return true;
}

bool Lookup(const Named* table, size_t n, const std::string& word, int* out) {
  for (size_t i = 0; i < n; ++i)
    if (word == table[i].name) {
      *out = table[i].value;
      return true;
    }
  return false;
}

// Quotes a word for an error message, keeping odd bytes readable.
std::string Shown(const std::string& word) {
  std::string s = "'";
  for (unsigned char c : word.substr(0, 40)) {
    if (c >= 0x20 && c < 0x7F) {
      s += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    }
  }
  return s + (word.size() > 40 ? "...'" : "'");
}

}  // namespace

bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error) {
  out->clear();
  std::string raw;
  int number = 0;
  int64_t last = 0;
  bool ended = false;
  auto fail = [&](const std::string& message) {
    error->lineNumber = number;
    error->message = message;
    return false;
  };
  while (std::getline(in, raw)) {
    ++number;
    std::vector<std::string> w = SplitWords(raw);
    if (w.empty() || w[0][0] == '#') continue;
    if (ended) return fail("nothing may follow 'end'");
    ScriptLine line{};
    line.lineNumber = number;
    if (!ParseNumber(w[0], kMaxTime, &line.t)) return fail("the time " + Shown(w[0]) + " is not a whole number of ms");
    if (line.t < last) return fail("the time " + w[0] + " is earlier than the line before");
    last = line.t;
    if (w.size() < 2) return fail("a verb must follow the time");
    const std::string& verb = w[1];
    size_t wantArgs = verb == "end" ? 0 : 1;
    if (verb == "key") {
      line.verb = ScriptLine::Key;
    } else if (verb == "down") {
      line.verb = ScriptLine::Down;
    } else if (verb == "up") {
      line.verb = ScriptLine::Up;
    } else if (verb == "focus") {
      line.verb = ScriptLine::Focus;
    } else if (verb == "shot") {
      line.verb = ScriptLine::Shot;
    } else if (verb == "end") {
      line.verb = ScriptLine::End;
    } else {
      return fail("unknown verb " + Shown(verb));
    }
    if (w.size() - 2 < wantArgs) return fail("'" + verb + "' needs an argument");
    if (w.size() - 2 > wantArgs) return fail("too many arguments to '" + verb + "'");
    const std::string arg = wantArgs ? w[2] : std::string();
    switch (line.verb) {
      case ScriptLine::Key: {
        int64_t code;
        if (!Lookup(kTypedKeys, std::size(kTypedKeys), arg, &line.value)) {
          if (!ParseNumber(arg, 255, &code)) return fail("unknown key " + Shown(arg));
          line.value = static_cast<int>(code);
        }
        break;
      }
      case ScriptLine::Down:
      case ScriptLine::Up:
        if (!Lookup(kHeldKeys, std::size(kHeldKeys), arg, &line.value)) return fail("unknown key " + Shown(arg));
        break;
      case ScriptLine::Focus:
        if (arg != "on" && arg != "off") return fail("focus takes 'on' or 'off', not " + Shown(arg));
        line.value = arg == "on";
        break;
      case ScriptLine::Shot:
        if (arg.size() < 5 || arg.compare(arg.size() - 4, 4, ".png") != 0)
          return fail("the shot path " + Shown(arg) + " must end in .png");
        line.path = arg;
        break;
      case ScriptLine::End: ended = true; break;
    }
    out->push_back(std::move(line));
  }
  if (in.bad()) return fail("the script could not be read");
  if (!ended) {
    ++number;
    return fail("the script has no 'end' line");
  }
  return true;
}

}  // namespace gorimon
