// The replay script language: one event a line, `<ms> <verb> [<argument>]`.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/out_file.h"
#include "platform/form.h"

namespace gorimon {

// A line longer than this is a bad script: reading stops there, so an
// endless or huge line costs no more than this much memory.
constexpr size_t kMaxScriptLineBytes = 4096;
// The latest time a script may name: 2^32 - 1 ms, about 49.7 days.
constexpr int64_t kMaxScriptTimeMs = 4294967295;
// What every host reads of a script at most, the same in each: its bytes,
// and its lines that are not blank or comments. A pipe that never ends
// (`yes | gorimon --replay -`) stops there with a message, instead of
// filling the memory or the disk.
constexpr uint64_t kMaxScriptBytes = uint64_t(1) << 30;
constexpr size_t kMaxScriptLines = 10'000'000;

struct ScriptLimits {
  uint64_t maxBytes = UINT64_MAX;
  size_t maxLines = SIZE_MAX;
};
inline constexpr ScriptLimits kScriptLimits{kMaxScriptBytes, kMaxScriptLines};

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

// The next line of a script, its `end` included; none once the script is
// over or cannot be read on. How the hosts take a script in: one line at a
// time, never all of it at once.
using NextScriptLine = std::function<std::optional<ScriptLine>()>;

// Reads a script a line at a time, holding one block of its bytes and one
// line, however long the script. A fault ends it: next() gives nothing more
// and error() names the line.
class ScriptReader {
 public:
  explicit ScriptReader(ScriptSource read, ScriptLimits limits = {});
  ~ScriptReader();
  ScriptReader(const ScriptReader&) = delete;
  ScriptReader& operator=(const ScriptReader&) = delete;

  // The next line; none at the end of a good script (what follows `end` is
  // read to its end too, for it may hold only blanks and comments) or at
  // the first fault.
  std::optional<ScriptLine> next();
  bool failed() const { return failed_; }
  const ScriptError& error() const { return error_; }

 private:
  std::nullopt_t fail(int64_t lineNumber, std::string message);

  class Lines;
  std::unique_ptr<Lines> lines_;
  ScriptLimits limits_;
  ScriptError error_;
  std::string raw_;
  size_t count_ = 0;
  int64_t last_ = 0;
  bool ended_ = false, done_ = false, failed_ = false;
};

// A script's next line, seen before it is taken: watching waits for its
// instant. A script that stops early (its reason said by the source) ends
// there as if with `end`.
class ScriptLookahead {
 public:
  ScriptLookahead() = default;
  explicit ScriptLookahead(NextScriptLine next) : next_(std::move(next)) { pop(); }
  const ScriptLine& front() const { return line_; }
  void pop() {
    std::optional<ScriptLine> line = next_ ? next_() : std::nullopt;
    if (line) {
      line_ = std::move(*line);
    } else {
      line_.verb = ScriptLine::End;  // at the time of the last line
      line_.path.clear();
    }
  }

 private:
  NextScriptLine next_;
  ScriptLine line_{ScriptLine::End, 0, 0, {}, 0};
};

// Parses a whole script into memory; on the first fault returns false with
// its line. For tests and tools: the hosts read with ScriptReader.
bool ParseScript(const ScriptSource& read, std::vector<ScriptLine>* out, ScriptError* error, ScriptLimits limits = {});
bool ParseScript(std::istream& in, std::vector<ScriptLine>* out, ScriptError* error);

// A script file, checked whole before anything runs (a bad script runs
// nothing), then read again a line at a time as it runs: memory holds a
// block of it whatever its length. What comes through a pipe or a terminal
// cannot be read twice: as it is checked, it is kept in a temporary file
// that has no name (gone with the program), never in memory.
class ScriptFile {
 public:
  // kNamed: a file the user named, "-" for standard input; a pipe is waited
  // for as any program reading it would. kKept: a file the game keeps
  // itself (the best game), opened without waiting and refused unless it
  // is a regular file: something else put there must not stall the game.
  enum class Origin { kNamed, kKept };

  ScriptFile() = default;
  ~ScriptFile();
  ScriptFile(const ScriptFile&) = delete;
  ScriptFile& operator=(const ScriptFile&) = delete;

  // Opens and checks the script: 0, or the exit status with the message
  // written to `err`: 2 for a script that is bad or cannot be read, 1 for a
  // kept file that is no regular file or a pipe's script with no room on
  // the disk.
  int open(const std::string& path, std::ostream& err, Origin origin = Origin::kNamed);
  std::optional<FileId> id() const { return id_; }
  const std::string& shown() const { return shown_; }
  bool hasShots() const { return shots_ > 0; }

  // The checked script from its start, a line at a time, up to its `end`.
  // Should it no longer read as it did (changed meanwhile, a disk error),
  // it stops early with the reason written to `err`.
  NextScriptLine lines(std::ostream& err);

 private:
  ssize_t readAt(char* buf, size_t n, uint64_t at);
  int fd_ = -1;
  bool ownFd_ = false;
  uint64_t start_ = 0;  // where the script begins in fd_
  std::string shown_;
  size_t shots_ = 0;
  std::optional<FileId> id_;
};

// A line as a script writes it, newline included; ParseScript reads it back.
std::string FormatScriptLine(const ScriptLine& line);

}  // namespace gorimon
