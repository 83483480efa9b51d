/*
 * Reads replay scripts: a buffered line reader pulls bytes through a ScriptSource callback, a word
 * parser turns each line into a ScriptLine, and ScriptReader hands the lines out one at a time,
 * stopping at the first error and keeping it. ParseScript collects every line into a vector.
 * ScriptFile checks a whole script once when opened, keeping what a pipe or terminal delivers in a
 * nameless temporary file, and lines() then reads it again from its start in a fresh pass.
 * FormatScriptLine writes a line back in the form the parser accepts.
 */
#include "host/script.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <iterator>
#include <ostream>
#include <utility>

#include "host/out_file.h"
#include "platform/form.h"

namespace gorimon {

namespace {

// A key's script name and its platform code; the tables are searched by name when parsing and by
// value when formatting.
struct Named {
  const char* name;
  int value;
};
// Names `key` accepts; any other typed key is given as a character code.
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

// CR counts as a blank so that the CR of a CR LF ending is dropped with the other blanks.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Words are runs of non-blanks, so leading, trailing and repeated blanks give no empty words; "
// 10\tkey  Enter\r" gives {"10", "key", "Enter"}.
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
    // Once v passes the limit it stops growing, so it cannot overflow: with limit 255, "99999"
    // goes 9, 99, 999 and then stays 999, giving kTooLarge.
    if (v <= limit) v = v * 10 + (c - '0');  // past the limit it only has to stay there
  }
  if (v > limit) return Number::kTooLarge;
  *out = v;
  return Number::kGood;
}

}  // namespace

// Reads a script a block at a time, a line at most kMaxScriptLineBytes long,
// and no more than a limit of bytes. Runs of empty lines are counted in one
// sweep, so that even billions of them pass quickly.
class ScriptReader::Lines {
 public:
  // kTooLarge means the source goes past maxBytes; kFailed means a read error, kept in error_.
  enum Result { kLine, kTooLong, kTooLarge, kEnd, kFailed };

  Lines(ScriptSource read, uint64_t maxBytes) : read_(std::move(read)), maxBytes_(maxBytes) {}

  // The next line that is not empty, without its newline.
  Result next(std::string* line) {
    line->clear();
    for (;;) {
      // At the source's end, when the limit was passed, the number is moved on to the line that
      // would have begun there.
      if (pos_ == end_ && !fill()) {
        if (tooLarge_) ++number_;  // the line that would begin here
        return ended();
      }
      size_t start = pos_;
      constexpr uint64_t kEight = 0x0A0A0A0A0A0A0A0Aull;  // eight newlines
      // Runs of newlines are skipped eight bytes at a time by comparing a 64-bit word; memcpy
      // reads the word without needing alignment, and the loop after it takes the last few bytes.
      for (uint64_t word; end_ - pos_ >= 8 && (std::memcpy(&word, &buf_[pos_], 8), word == kEight);) pos_ += 8;
      while (pos_ < end_ && buf_[pos_] == '\n') ++pos_;
      // Each newline skipped is one empty line; a run may span several buffers, which is why the
      // loop refills and carries on.
      number_ += static_cast<int64_t>(pos_ - start);
      if (pos_ < end_) break;
    }
    // The line begins here; number_ already counts every earlier line, empty ones included, so for
    // "a\n\nb" the line "b" gets number 3.
    ++number_;
    for (;;) {
      const char* from = buf_.data() + pos_;
      const void* newline = std::memchr(from, '\n', end_ - pos_);
      size_t n = newline ? static_cast<size_t>(static_cast<const char*>(newline) - from) : end_ - pos_;
      // Only the first kMaxScriptLineBytes bytes are kept, and pos_ is not moved; ScriptReader
      // stops at kTooLong, so reading never resumes mid-line.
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
      // With no newline in the buffer the line continues in the next block; at a clean end the
      // partial line is a line, but past the limit or on a read error that outcome is reported
      // instead.
      if (!fill()) return tooLarge_ || error_ ? ended() : kLine;  // the last line may have no newline
    }
  }
  int64_t number() const { return number_; }
  int error() const { return error_; }

 private:
  // Passing the limit is reported ahead of a read error, and either ahead of a plain end.
  Result ended() const { return tooLarge_ ? kTooLarge : error_ ? kFailed : kEnd; }

  // Never reads again after the end: a terminal would wait for more. Past
  // the limit, one byte more says whether the script goes on.
  bool fill() {
    // `left` is what the limit still allows; once it is 0, one byte is asked for, and a byte
    // arriving means the script goes on past maxBytes (with maxBytes 10 and 10 read, read_ is
    // asked for 1 byte).
    pos_ = end_ = 0;
    while (!done_) {
      const uint64_t left = maxBytes_ - std::min(total_, maxBytes_);
      ssize_t got = read_(buf_.data(), left == 0 ? 1 : static_cast<size_t>(std::min<uint64_t>(left, buf_.size())));
      if (got > 0 && left == 0) {
        tooLarge_ = done_ = true;
        return false;
      }
      if (got > 0) {
        end_ = static_cast<size_t>(got);
        total_ += end_;
        return true;
      }
      // EINTR is retried; any other failure is kept in error_, and a failure or a 0 return sets
      // done_ so read_ is never called again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) error_ = errno;
      done_ = true;
    }
    return false;
  }

  ScriptSource read_;
  uint64_t maxBytes_;
  std::vector<char> buf_ = std::vector<char>(size_t(1) << 16);
  size_t pos_ = 0, end_ = 0;
  uint64_t total_ = 0;
  // The number of the last line handed out, counted from 1 with empty lines included.
  int64_t number_ = 0;
  int error_ = 0;
  bool done_ = false, tooLarge_ = false;
};

namespace {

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
  // A CR followed by nothing but blanks is the CR of CR LF; "10 key Enter\r20 end" has a word
  // after its CR and counts.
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
  // The time is bounded to [0, kMaxScriptTimeMs]; a negative time fails as not whole, since the
  // sign is not a digit.
  switch (ParseNumber(w[0], kMaxScriptTimeMs, &line->t)) {
    case Number::kGood: break;
    case Number::kNotWhole:
      // A line whose first word is a verb gets a hint that the time was left out.
      if (verbNamed(w[0]) != std::end(kVerbs))
        return "the line starts with " + Shown(w[0]) + ": the time in ms comes first";
      return "the time " + Shown(w[0]) + " is not a whole number of ms";
    case Number::kTooLarge:
      return "the time " + Shown(w[0]) + " is out of range (at most " + std::to_string(kMaxScriptTimeMs) +
             " ms, about 49.7 days)";
  }
  // Equal times pass; only a time earlier than the line before fails, so several lines may share
  // one instant.
  if (line->t < last) return "the time " + w[0] + " is earlier than the line before (" + std::to_string(last) + ")";
  if (w.size() < 2) return "a verb must follow the time";
  const std::string& verb = w[1];
  const auto* known = verbNamed(verb);
  if (known == std::end(kVerbs)) return "unknown verb " + Shown(verb);
  line->verb = known->second;
  // `end` takes no argument and every other verb exactly one; w holds at least two words here, so
  // w.size() - 2 cannot wrap.
  const size_t wantArgs = line->verb == ScriptLine::End ? 0 : 1;
  if (w.size() - 2 < wantArgs) return "'" + verb + "' needs an argument";
  if (w.size() - 2 > wantArgs) return "too many arguments to '" + verb + "'";
  const std::string arg = wantArgs ? w[2] : std::string();
  switch (line->verb) {
    case ScriptLine::Key: {
      int64_t code;
      // A named key wins; otherwise a code from 0 to 255 is taken as it stands, so "65" gives 65.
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
      // 1 for on, 0 for off.
      line->value = arg == "on";
      break;
    case ScriptLine::Shot:
      // At least one byte must come before ".png", so the bare name ".png" fails.
      if (arg.size() < 5 || arg.compare(arg.size() - 4, 4, ".png") != 0)
        return "the shot path " + Shown(arg) + " must end in .png";
      line->path = arg;
      break;
    case ScriptLine::End: break;
  }
  return {};
}

}  // namespace

ScriptReader::ScriptReader(ScriptSource read, ScriptLimits limits)
    : lines_(std::make_unique<Lines>(std::move(read), limits.maxBytes)), limits_(limits) {}

ScriptReader::~ScriptReader() = default;

// Keeps the first error and stops the reader; returning nullopt lets callers write `return
// fail(...)`.
std::nullopt_t ScriptReader::fail(int64_t lineNumber, std::string message) {
  error_.lineNumber = lineNumber;
  error_.message = std::move(message);
  failed_ = done_ = true;
  return std::nullopt;
}

std::optional<ScriptLine> ScriptReader::next() {
  while (!done_) {
    Lines::Result got = lines_->next(&raw_);
    const int64_t number = lines_->number();
    switch (got) {
      case Lines::kTooLong:
        // A long line holding a CR with words after it is more likely lines ended by CR alone, so
        // that message is given instead.
        if (LoneCarriageReturn(raw_)) return fail(number, kLoneCarriageReturn);
        return fail(number, "the line is longer than " + std::to_string(kMaxScriptLineBytes) + " bytes");
      case Lines::kTooLarge: {
        // The limit is shown in MB only when it is a whole number of MB: 8 << 20 gives "8 MB",
        // 8000000 gives "8000000 bytes".
        const uint64_t mb = limits_.maxBytes >> 20;
        return fail(number, "the script goes on past " +
                                (mb << 20 == limits_.maxBytes ? std::to_string(mb) + " MB"
                                                              : std::to_string(limits_.maxBytes) + " bytes") +
                                ", more than gorimon reads");
      }
      case Lines::kFailed:
        error_.readError = lines_->error();
        // A read error has no line number: 0 is stored and readError set, so callers print it as a
        // read failure.
        return fail(0, std::string("the script could not be read: ") + std::strerror(lines_->error()));
      case Lines::kEnd:
        done_ = true;
        // The error points at the line after the last; done_ is set first, and fail() sets it
        // again.
        if (!ended_) fail(number + 1, "the script has no 'end' line");
        return std::nullopt;
      case Lines::kLine: break;
    }
    // Tested on the raw line, before SplitWords treats the CR as a blank.
    if (LoneCarriageReturn(raw_)) return fail(number, kLoneCarriageReturn);
    std::vector<std::string> w = SplitWords(raw_);
    // Blank and comment lines are skipped before the `end` check, so they may follow `end`; w[0]
    // is never empty, so w[0][0] exists.
    if (w.empty() || w[0][0] == '#') continue;
    if (ended_) return fail(number, "nothing may follow 'end'");
    ScriptLine line{};
    line.lineNumber = number;
    // When the bytes show the text is not plain ASCII or UTF-8, that reason replaces the parse
    // message.
    if (std::string message = ParseWords(w, last_, &line); !message.empty()) {
      std::string why = NotPlainText(raw_, number);
      return fail(number, why.empty() ? message : why);
    }
    // Tested before counting, so exactly maxLines lines pass and the next one fails.
    if (count_ == limits_.maxLines)
      return fail(number, "the script has more than " + std::to_string(limits_.maxLines) +
                              " lines (blanks and comments not counted), more than gorimon reads");
    ++count_;
    last_ = line.t;
    // After `end` any further line fails, and reaching the source's end is then no error.
    ended_ = line.verb == ScriptLine::End;
    return line;
  }
  return std::nullopt;
}

// On failure `out` keeps the lines before the error and `error` says why.
bool ParseScript(const ScriptSource& read, std::vector<ScriptLine>* out, ScriptError* error, ScriptLimits limits) {
  out->clear();
  ScriptReader reader(read, limits);
  while (std::optional<ScriptLine> line = reader.next()) out->push_back(std::move(*line));
  if (!reader.failed()) return true;
  *error = reader.error();
  return false;
}

bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error) {
  return ParseScript(
      [&in](char* buf, size_t n) -> ssize_t {
        // A short read at end of stream still reports its gcount; -1 with EIO only when nothing
        // was read and the stream is bad.
        in.read(buf, static_cast<std::streamsize>(n));
        if (in.gcount() == 0 && in.bad()) {
          errno = EIO;
          return -1;
        }
        return in.gcount();
      },
      out, error);
}

namespace {

bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    // A write of 0 bytes counts as failure so the loop cannot spin.
    if (w <= 0) return false;
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// A file with no name, for what a pipe brings: on disk, gone with the
// program however it ends. -1 with errno set when none can be made.
int NamelessFile() {
  const char* tmp = std::getenv("TMPDIR");
  // TMPDIR is used only when it is an absolute path.
  const std::string dir = tmp && tmp[0] == '/' ? tmp : "/tmp";
  int fd = -1;
#ifdef O_TMPFILE
  // O_TMPFILE makes a file with no name; where the file system refuses it, the mkostemp path below
  // is taken.
  fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
#endif
  std::string name = dir + "/gorimon-script-XXXXXX";  // where O_TMPFILE is not known
  fd = mkostemp(name.data(), O_CLOEXEC);
  // Unlinked at once: the data stays reachable through fd until it is closed.
  if (fd >= 0) unlink(name.c_str());
  return fd;
}

}  // namespace

ScriptFile::~ScriptFile() {
  // Standard input is never owned, so it is not closed.
  if (ownFd_) close(fd_);
}

// Returns 0, 2 when the script cannot be opened or is not a valid script, and 1 for other failures
// such as a non-regular kept file or no temporary file.
int ScriptFile::open(const std::string& path, std::ostream& err, Origin origin) {
  shown_ = path == "-" ? "<stdin>" : path;
  int fd = 0;
  if (path != "-") {
    // A kept file is opened without waiting: a pipe put in its place must
    // not stall the game (for a regular file the flag changes nothing).
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (origin == Origin::kKept ? O_NONBLOCK : 0));
    if (fd < 0) {
      err << "gorimon: cannot open the replay script " << path << ": " << std::strerror(errno) << "\n";
      return 2;
    }
    fd_ = fd;
    ownFd_ = true;
  }
  // Standard input that tells nothing of itself (Node's) is read as a pipe.
  struct stat st;
  // A failed fstat on standard input is let through and the input read as a pipe; on an opened
  // file it is an error.
  if (fstat(fd, &st) != 0 && fd != 0) {
    err << "gorimon: cannot read the replay script " << shown_ << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (origin == Origin::kKept && !regular) {
    err << "gorimon: " << path << " is not a regular file, as a kept recording always is; it is left alone\n";
    return 1;
  }
  id_ = IdOfFd(fd);
  // Offsets used later are relative to start_, so standard input already read into is checked and
  // reread from its current position.
  if (regular) {
    // Read where it stands (standard input may have been read from), and
    // again from there.
    off_t at = lseek(fd, 0, SEEK_CUR);
    start_ = at > 0 ? static_cast<uint64_t>(at) : 0;
    fd_ = fd;
  }
  int spool = -1, spoolError = 0;
  // Input that cannot be reread goes to a nameless file as it is checked, so lines() can later
  // read it with pread.
  if (!regular) {
    spool = NamelessFile();
    if (spool < 0) {
      err << "gorimon: cannot read the replay script " << shown_
          << ": no temporary file to keep it in while it is checked: " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  uint64_t at = start_;
  ScriptReader reader(
      [&](char* buf, size_t n) -> ssize_t {
        // pread leaves the file offset where it was, so the reread starts at the same point.
        if (regular) {
          ssize_t got = pread(fd, buf, n, static_cast<off_t>(at));
          if (got > 0) at += static_cast<uint64_t>(got);
          return got;
        }
        ssize_t got = read(fd, buf, n);
        // A failed spool write becomes EIO so the reader stops with kFailed; spoolError keeps the
        // real cause for the message.
        if (got > 0 && !WriteAll(spool, buf, static_cast<size_t>(got))) {
          spoolError = errno;
          errno = EIO;
          return -1;
        }
        return got;
      },
      kScriptLimits);
  // Shots are counted for hasShots(); reading stops at the first error.
  while (std::optional<ScriptLine> line = reader.next())
    if (line->verb == ScriptLine::Shot) ++shots_;
  // After checking, fd_ becomes the spool and start_ 0, even when checking failed; an opened pipe
  // is closed here.
  if (!regular) {
    if (ownFd_) close(fd_);
    fd_ = spool;
    ownFd_ = true;
    start_ = 0;
  }
  if (!reader.failed()) return 0;
  const ScriptError& error = reader.error();
  // A spool failure is reported ahead of a read error or a parse message.
  if (spoolError) {
    err << "gorimon: cannot keep the replay script " << shown_
        << " in a temporary file while it is checked: " << std::strerror(spoolError) << "\n";
    return 1;
  }
  if (error.readError)
    err << "gorimon: cannot read the replay script " << shown_ << ": " << std::strerror(error.readError) << "\n";
  else
    err << "gorimon: " << shown_ << ":" << error.lineNumber << ": " << error.message << "\n";
  return 2;
}

ssize_t ScriptFile::readAt(char* buf, size_t n, uint64_t at) {
  return pread(fd_, buf, n, static_cast<off_t>(start_ + at));
}

NextScriptLine ScriptFile::lines(std::ostream& err) {
  // Each call to lines() starts a separate pass at offset 0 with its own reader; the returned
  // function keeps `this` and `err` by reference, so both must outlive it.
  struct Pass {
    std::unique_ptr<ScriptReader> reader;
    uint64_t at = 0;
    bool over = false;
  };
  auto pass = std::make_shared<Pass>();
  pass->reader = std::make_unique<ScriptReader>(
      [this, pass = pass.get()](char* buf, size_t n) -> ssize_t {
        ssize_t got = readAt(buf, n, pass->at);
        if (got > 0) pass->at += static_cast<uint64_t>(got);
        return got;
      },
      kScriptLimits);
  return [this, pass, &err]() -> std::optional<ScriptLine> {
    if (pass->over) return std::nullopt;
    std::optional<ScriptLine> line = pass->reader->next();
    // After the `end` line or a failure, `over` is set and later calls return nothing without
    // reading.
    if (line && line->verb != ScriptLine::End) return line;
    pass->over = true;
    if (line) return line;
    const ScriptError& error = pass->reader->error();
    if (error.readError)
      err << "gorimon: cannot read the replay script " << shown_ << " again: " << std::strerror(error.readError)
          << "\n";
    else
      err << "gorimon: " << shown_ << ":" << error.lineNumber << ": the script changed after it was checked: "
          << (error.message.empty() ? "it ends before its 'end' line" : error.message) << "\n";
    return std::nullopt;
  };
}

// Inverse of ParseWords: {t 250, Down, kVkLeft} gives "250 down Left\n"; a key value absent from
// the table is written as its number, which `key` accepts again.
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
