#include "host/script.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "host/out_file.h"
#include "platform/form.h"

namespace gorimon {

namespace {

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

constexpr std::pair<const char*, ScriptLine::Verb> kVerbs[] = {{"key", ScriptLine::Key},   {"down", ScriptLine::Down},
                                                               {"up", ScriptLine::Up},     {"focus", ScriptLine::Focus},
                                                               {"shot", ScriptLine::Shot}, {"end", ScriptLine::End}};
constexpr const char* kLoneCarriageReturn =
    "the lines end in a carriage return (CR) alone; end each line with LF or CR LF";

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

enum class Number { kGood, kNotWhole, kTooLarge };

// Whole decimal number within [0, limit]; no sign, no other characters.
Number ParseNumber(const std::string& s, int64_t limit, int64_t* out) {
  if (s.empty()) return Number::kNotWhole;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return Number::kNotWhole;
    if (v <= limit) v = v * 10 + (c - '0');  // past the limit it only has to stay there
  }
  if (v > limit) return Number::kTooLarge;
  *out = v;
  return Number::kGood;
}

// Reads a script a block at a time, a line at most kMaxScriptLineBytes long.
// Runs of empty lines are counted in one sweep, so that even billions of
// them pass quickly.
class LineReader {
 public:
  enum Result { kLine, kTooLong, kEnd, kFailed };

  explicit LineReader(const ScriptSource& read) : read_(read) {}

  // The next line that is not empty, without its newline.
  Result next(std::string* line) {
    line->clear();
    for (;;) {
      if (pos_ == end_ && !fill()) return error_ ? kFailed : kEnd;
      size_t start = pos_;
      constexpr uint64_t kEight = 0x0A0A0A0A0A0A0A0Aull;  // eight newlines
      for (uint64_t word; end_ - pos_ >= 8 && (std::memcpy(&word, &buf_[pos_], 8), word == kEight);) pos_ += 8;
      while (pos_ < end_ && buf_[pos_] == '\n') ++pos_;
      number_ += static_cast<int64_t>(pos_ - start);
      if (pos_ < end_) break;
    }
    ++number_;
    for (;;) {
      const char* from = buf_.data() + pos_;
      const void* newline = std::memchr(from, '\n', end_ - pos_);
      size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - from) : end_ - pos_;
      if (line->size() + n > kMaxScriptLineBytes) {
        line->append(from, kMaxScriptLineBytes - line->size());  // its start, for the message
        return kTooLong;
      }
      line->append(from, n);
      pos_ += n;
      if (newline) {
        ++pos_;
        return kLine;
      }
      if (!fill()) return error_ ? kFailed : kLine;  // the last line has no newline
    }
  }
  int64_t number() const { return number_; }
  int error() const { return error_; }

 private:
  // Never reads again after the end: a terminal would wait for more.
  bool fill() {
    pos_ = end_ = 0;
    while (!done_) {
      ssize_t got = read_(buf_.data(), buf_.size());
      if (got > 0) {
        end_ = static_cast<size_t>(got);
        return true;
      }
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = errno;
      done_ = true;
    }
    return false;
  }

  const ScriptSource& read_;
  std::vector<char> buf_ = std::vector<char>(size_t(1) << 16);
  size_t pos_ = 0, end_ = 0;
  int64_t number_ = 0;
  int error_ = 0;
  bool done_ = false;
};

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

// A carriage return with more words after it: the script's lines end in CR
// alone (CR LF ends a line as LF does, its CR a blank).
bool LoneCarriageReturn(const std::string& line) {
  const size_t cr = line.find('\r');
  return cr != std::string::npos && line.find_first_not_of(" \t\r", cr) != std::string::npos;
}

// Why a line that is not a script line came to be one, when its bytes say:
// a byte order mark, or UTF-16 text. Empty when they do not.
std::string NotPlainText(const std::string& line, int64_t number) {
  if (number == 1 && line.compare(0, 3, "\xEF\xBB\xBF") == 0)
    return "the script starts with a byte order mark; save it as plain text without one";
  if (line.find('\0') != std::string::npos)
    return "the line holds a NUL byte; a script is plain text (ASCII or UTF-8), not UTF-16";
  return {};
}

}  // namespace

namespace {

// One line's words as a script line (all but its number), its time no
// earlier than `last`; the message when they are not one.
std::string ParseWords(const std::vector<std::string>& w, int64_t last, ScriptLine* line) {
  auto verbNamed = [&](const std::string& word) {
    return std::find_if(std::begin(kVerbs), std::end(kVerbs), [&](const auto& v) { return word == v.first; });
  };
  switch (ParseNumber(w[0], kMaxScriptTimeMs, &line->t)) {
    case Number::kGood: break;
    case Number::kNotWhole:
      if (verbNamed(w[0]) != std::end(kVerbs))
        return "the line starts with " + Shown(w[0]) + ": the time in ms comes first";
      return "the time " + Shown(w[0]) + " is not a whole number of ms";
    case Number::kTooLarge:
      return "the time " + Shown(w[0]) + " is out of range (at most " + std::to_string(kMaxScriptTimeMs) +
             " ms, about 49.7 days)";
  }
  if (line->t < last) return "the time " + w[0] + " is earlier than the line before (" + std::to_string(last) + ")";
  if (w.size() < 2) return "a verb must follow the time";
  const std::string& verb = w[1];
  const auto* known = verbNamed(verb);
  if (known == std::end(kVerbs)) return "unknown verb " + Shown(verb);
  line->verb = known->second;
  const size_t wantArgs = line->verb == ScriptLine::End ? 0 : 1;
  if (w.size() - 2 < wantArgs) return "'" + verb + "' needs an argument";
  if (w.size() - 2 > wantArgs) return "too many arguments to '" + verb + "'";
  const std::string arg = wantArgs ? w[2] : std::string();
  switch (line->verb) {
    case ScriptLine::Key: {
      int64_t code;
      if (!Lookup(kTypedKeys, std::size(kTypedKeys), arg, &line->value)) {
        if (ParseNumber(arg, 255, &code) != Number::kGood)
          return "unknown key " + Shown(arg) + " (Enter, Space, Esc, or a character code 0 to 255)";
        line->value = static_cast<int>(code);
      }
      break;
    }
    case ScriptLine::Down:
    case ScriptLine::Up:
      if (!Lookup(kHeldKeys, std::size(kHeldKeys), arg, &line->value))
        return "unknown key " + Shown(arg) + " (Left, Right, Up, Down, KP2, KP4, KP6 or KP8)";
      break;
    case ScriptLine::Focus:
      if (arg != "on" && arg != "off") return "focus takes 'on' or 'off', not " + Shown(arg);
      line->value = arg == "on";
      break;
    case ScriptLine::Shot:
      if (arg.size() < 5 || arg.compare(arg.size() - 4, 4, ".png") != 0)
        return "the shot path " + Shown(arg) + " must end in .png";
      line->path = arg;
      break;
    case ScriptLine::End: break;
  }
  return {};
}

}  // namespace

bool ParseScript(const ScriptSource& read, std::vector<ScriptLine>* out, ScriptError* error, size_t maxLines) {
  out->clear();
  LineReader reader(read);
  std::string raw;
  int64_t number = 0;
  int64_t last = 0;
  bool ended = false;
  auto fail = [&](const std::string& message) {
    error->lineNumber = number;
    error->message = message;
    return false;
  };
  for (;;) {
    LineReader::Result got = reader.next(&raw);
    number = reader.number();
    if (got == LineReader::kTooLong) {
      if (LoneCarriageReturn(raw)) return fail(kLoneCarriageReturn);
      return fail("the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
    }
    if (got == LineReader::kFailed) {
      error->lineNumber = 0;
      error->readError = reader.error();
      error->message = std::string("the script could not be read: ") + std::strerror(reader.error());
      return false;
    }
    if (got == LineReader::kEnd) break;
    if (LoneCarriageReturn(raw)) return fail(kLoneCarriageReturn);
    std::vector<std::string> w = SplitWords(raw);
    if (w.empty() || w[0][0] == '#') continue;
    if (ended) return fail("nothing may follow 'end'");
    ScriptLine line{};
    line.lineNumber = number;
    if (std::string message = ParseWords(w, last, &line); !message.empty()) {
      std::string why = NotPlainText(raw, number);
      return fail(why.empty() ? message : why);
    }
    last = line.t;
    ended = line.verb == ScriptLine::End;
    if (out->size() == maxLines)
      return fail("the script has more than " + std::to_string(maxLines) +
                  " lines, more than this program holds; gorimon --replay reads it");
    out->push_back(std::move(line));
  }
  if (!ended) {
    ++number;
    return fail("the script has no 'end' line");
  }
  return true;
}

bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error) {
  return ParseScript(
      [&in](char* buf, size_t n) -> ssize_t {
        in.read(buf, static_cast<std::streamsize>(n));
        if (in.gcount() == 0 && in.bad()) {
          errno = EIO;
          return -1;
        }
        return in.gcount();
      },
      out, error);
}

bool ReadScriptFile(const std::string& path, std::vector<ScriptLine>* script, std::optional<FileId>* id,
                    std::ostream& err) {
  const std::string shown = path == "-" ? "<stdin>" : path;
  int fd = 0;
  if (path != "-") {
    fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
      err << "gorimon: cannot open the replay script " << path << ": " << std::strerror(errno) << "\n";
      return false;
    }
  }
  *id = IdOfFd(fd);
  ScriptError error;
  bool ok = ParseScript([fd](char* buf, size_t n) { return read(fd, buf, n); }, script, &error);
  if (fd != 0) close(fd);
  if (ok) return true;
  if (error.readError)
    err << "gorimon: cannot read the replay script " << shown << ": " << std::strerror(error.readError) << "\n";
  else
    err << "gorimon: " << shown << ":" << error.lineNumber << ": " << error.message << "\n";
  return false;
}

std::string FormatScriptLine(const ScriptLine& line) {
  std::string out = std::to_string(line.t);
  for (const auto& [name, verb] : kVerbs)
    if (verb == line.verb) out.append(" ").append(name);
  auto named = [&](const Named* table, size_t n) {
    for (size_t i = 0; i < n; ++i)
      if (table[i].value == line.value) return std::string(table[i].name);
    return std::to_string(line.value);
  };
  switch (line.verb) {
    case ScriptLine::Key: out.append(" ").append(named(kTypedKeys, std::size(kTypedKeys))); break;
    case ScriptLine::Down:
    case ScriptLine::Up: out.append(" ").append(named(kHeldKeys, std::size(kHeldKeys))); break;
    case ScriptLine::Focus: out.append(line.value ? " on" : " off"); break;
    case ScriptLine::Shot: out.append(" ").append(line.path); break;
    case ScriptLine::End: break;
  }
  out.push_back('\n');
  return out;
}

}  // namespace gorimon
