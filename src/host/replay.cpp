#include "host/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>
#include <system_error>
#include <type_traits>

#include "form/view.h"
#include "host/out_file.h"
#include "platform/png.h"

namespace gorimon {

namespace {

constexpr const char* kTimerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};

}  // namespace

ReplaySession::ReplaySession(platform::Font& font, platform::Sound& sound, std::ostream* trace, Language language,
                             platform::Font* latinFont)
    : trace_(trace) {
  platform::Services services{font, sound, keys_, scheduler_, 1024, 768, latinFont};
  scheduler_.setNow(0);
  form_ = std::make_unique<TForm1>(services, language);
  writeTrace("start");
}

void ReplaySession::advanceTo(int64_t t) {
  while (auto due = scheduler_.nextDue()) {
    if (*due >= t) break;
    scheduler_.setNow(*due);
    int index = scheduler_.runOneDue(*due);
    writeTrace(kTimerNames[index]);
    if (afterHandler) afterHandler(kTimerNames[index]);
  }
  scheduler_.setNow(t);
}

void ReplaySession::runThrough(int64_t t) {
  advanceTo(t + 1);  // ticks due at t too
  scheduler_.setNow(t);
}

void ReplaySession::key(uint8_t code) {
  form_->Neryoku(code);
  writeTrace("key");
  if (afterHandler) afterHandler("key");
}

platform::Surface ReplaySession::view() {
  platform::Surface out(kViewWidth, kViewHeight);
  ComposeView(*form_, out);
  return out;
}

namespace {

// Trace lines are built in a fixed buffer by these writers, each taking the
// write position and returning the next: numbers through std::to_chars
// (small ones directly), keys and punctuation copied as literals, no
// temporary strings. The position lives in a register, not in memory, where
// every character written might (as far as the compiler knows) change it.
// No line comes near kTraceLineMax: its parts are fixed apart from numbers
// of at most 20 characters and the event name, which is cut at 16.
constexpr size_t kTraceLineMax = 4096;

template <size_t N>
char* Text(char* p, const char (&s)[N]) {
  std::memcpy(p, s, N - 1);  // a fixed size: a few moves, no call
  return p + N - 1;
}

// Most numbers of a line are flags, steps, directions and cells: one or two
// digits, maybe a sign.
template <typename Int>
[[gnu::always_inline]] inline char* Number(char* p, Int v) {
  if constexpr (std::is_signed_v<Int>) {
    if (v < 0 && v > -100) {
      *p++ = '-';
      v = -v;
    }
  }
  if (v >= 0 && v < 10) {
    *p++ = static_cast<char>('0' + v);
    return p;
  }
  if (v >= 0 && v < 100) {
    p[0] = static_cast<char>('0' + v / 10);
    p[1] = static_cast<char>('0' + v % 10);
    return p + 2;
  }
  return std::to_chars(p, p + 24, v).ptr;
}

template <size_t N, typename Int>
char* Field(char* p, const char (&key)[N], Int v) {
  return Number(Text(p, key), v);
}

// `key` ends in '[': the array's numbers follow, then ']'.
template <size_t N, typename Array>
char* List(char* p, const char (&key)[N], const Array& a) {
  p = Text(p, key);
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) *p++ = ',';
    p = Number(p, a[i]);
  }
  *p++ = ']';
  return p;
}

// Each item's position is the first cell, column by column, holding its
// top-left quarter code. The grid is stored column after column, so that is
// the first such cell in storage order; floor cells (codes below 8) are
// skipped eight at a time.
void FindItems(const uint8_t* g, size_t n, int found[8][2], bool seen[8]) {
  std::fill_n(seen, 8, false);
  for (size_t base = 0; base < n; base += 8) {
    const size_t end = std::min(base + 8, n);
    if (end == base + 8) {
      uint64_t word;
      std::memcpy(&word, g + base, 8);
      if ((word & 0xF8F8F8F8F8F8F8F8ull) == 0) continue;
    }
    for (size_t i = base; i < end; ++i) {
      int c = g[i];
      if (c >= 8 && c % 4 == 0 && c / 4 - 2 < 8 && !seen[c / 4 - 2]) {
        seen[c / 4 - 2] = true;
        found[c / 4 - 2][0] = static_cast<int>(i) / kGridRows;
        found[c / 4 - 2][1] = static_cast<int>(i) % kGridRows;
      }
    }
  }
}

}  // namespace

void ReplaySession::writeTrace(const char* ev) {
  if (!trace_) return;
  const TForm1& f = *form_;
  char line[kTraceLineMax];
  char* p = Field(line, "{\"t\":", scheduler_.now());
  p = Text(p, ",\"ev\":\"");
  const size_t evLength = strnlen(ev, 16);
  std::memcpy(p, ev, evLength);
  p += evLength;
  p = Field(p, "\",\"phase\":", f.phase);
  p = Field(p, ",\"paused\":", f.paused);
  p = Field(p, ",\"menuKeysOn\":", f.menuKeysOn);
  p = Field(p, ",\"day\":", f.day);
  p = Field(p, ",\"queueSize\":", f.queueSize);
  p = Field(p, ",\"score\":", f.score);
  p = Field(p, ",\"highScore\":", f.highScore);
  p = Field(p, ",\"ordersLeft\":", f.ordersLeft);
  p = Field(p, ",\"order\":", f.order);
  p = Field(p, ",\"collected\":", f.collected);
  p = Field(p, ",\"pickCount\":", f.pickCount);
  p = Field(p, ",\"toppingsPerOrder\":", f.toppingsPerOrder);
  p = Field(p, ",\"cookCount\":", f.cookCount);
  p = Field(p, ",\"outcome\":", f.outcome);
  p = Field(p, ",\"playerX\":", f.playerX);
  p = Field(p, ",\"playerY\":", f.playerY);
  p = Field(p, ",\"wantDX\":", f.wantDX);
  p = Field(p, ",\"wantDY\":", f.wantDY);
  p = Field(p, ",\"moveDX\":", f.moveDX);
  p = Field(p, ",\"moveDY\":", f.moveDY);
  p = Field(p, ",\"playerFrame\":", f.playerFrame);
  p = Field(p, ",\"cookFrame\":", f.cookFrame);
  p = Field(p, ",\"bannerStep\":", f.bannerStep);
  p = List(p, ",\"cookX\":[", f.cookX);
  p = List(p, ",\"cookY\":[", f.cookY);
  p = List(p, ",\"cookDX\":[", f.cookDX);
  p = List(p, ",\"cookDY\":[", f.cookDY);
  p = List(p, ",\"cookGoalX\":[", f.cookGoalX);
  p = List(p, ",\"cookGoalY\":[", f.cookGoalY);
  assert(!items_.valid || items_.gridWrites != f.gridWrites || items_.grid == f.grid);
  if (!items_.valid || items_.gridWrites != f.gridWrites) {
    items_.valid = true;
    items_.gridWrites = f.gridWrites;
#ifndef NDEBUG
    items_.grid = f.grid;
#endif
    FindItems(f.grid.data(), f.grid.size(), items_.found, items_.seen);
  }
  p = Text(p, ",\"items\":[");
  for (int k = 0; k < 8; ++k) {
    if (k) *p++ = ',';
    if (!items_.seen[k]) {
      p = Text(p, "null");
      continue;
    }
    *p++ = '[';
    p = Number(p, items_.found[k][0]);
    *p++ = ',';
    p = Number(p, items_.found[k][1]);
    *p++ = ']';
  }
  p = Field(p, "],\"label\":", f.Label1.Visible ? 1 : 0);
  p = Text(p, ",\"timers\":[");
  for (int i = 0; i < 4; ++i) {
    if (i) *p++ = ',';
    *p++ = scheduler_.timer(i).enabled() ? '1' : '0';
  }
  p = Field(p, "],\"seed\":", f.randomState());
  p = Text(p, "}\n");
  trace_->write(line, p - line);
}

int RunScript(ReplaySession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot,
              std::ostream& err) {
  for (const ScriptLine& line : script) {
    session.advanceTo(line.t);
    switch (line.verb) {
      case ScriptLine::Key: session.key(static_cast<uint8_t>(line.value)); break;
      case ScriptLine::Down: session.keys().set(line.value, true); break;
      case ScriptLine::Up: session.keys().set(line.value, false); break;
      case ScriptLine::Focus: session.setFocus(line.value != 0); break;
      case ScriptLine::Shot: {
        std::string message;
        if (!shot(session.view(), line.path, &message)) {
          err << "gorimon: line " << line.lineNumber << ": " << message << "\n";
          return 1;
        }
        break;
      }
      case ScriptLine::End: break;
    }
  }
  return 0;
}

namespace {

// Reads and parses the script; false with the message written.
bool ReadScript(const std::string& path, std::vector<ScriptLine>* script, std::optional<FileId>* id,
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

// Nothing may write over the script, and a shot may not write over the
// trace: true when some output names the script or the trace.
bool OutputsCollide(const std::vector<ScriptLine>& script, std::optional<FileId> scriptId,
                    std::optional<FileId> traceId, const std::string& traceShown, std::ostream& err) {
  if (traceId && traceId == scriptId) {
    err << "gorimon: the trace " << traceShown << " is the replay script: it would be overwritten\n";
    return true;
  }
  for (const ScriptLine& line : script) {
    if (line.verb != ScriptLine::Shot) continue;
    std::optional<FileId> shot = IdOfPath(line.path);
    if (!shot) continue;
    if (shot == scriptId) {
      err << "gorimon: line " << line.lineNumber << ": the shot " << line.path
          << " is the replay script: it would be overwritten\n";
      return true;
    }
    if (shot == traceId) {
      err << "gorimon: line " << line.lineNumber << ": the shot " << line.path << " is also the trace " << traceShown
          << "\n";
      return true;
    }
  }
  return false;
}

}  // namespace

int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language) {
  std::vector<ScriptLine> script;
  std::optional<FileId> scriptId;
  if (!ReadScript(scriptPath, &script, &scriptId, err)) return 2;

  std::string fontError;
  std::unique_ptr<platform::Font> font = openFont(platform::Script::Japanese, &fontError);
  std::unique_ptr<platform::Font> latinFont;
  if (font && language == Language::English) latinFont = openFont(platform::Script::Latin, &fontError);
  if (!font || (language == Language::English && !latinFont)) {
    err << "gorimon: " << fontError << "\n";
    return 1;
  }

  // The trace file is opened, not emptied, until it is known to be no other
  // file of the run; if it is, a file made just now goes again.
  const std::string traceShown = tracePath == "-" ? "(standard output)" : tracePath;
  int traceFd = -1;
  bool madeTrace = false;
  if (tracePath == "-") {
    traceFd = 1;
  } else if (!tracePath.empty()) {
    struct stat st;
    madeTrace = lstat(tracePath.c_str(), &st) != 0;
    traceFd = open(tracePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (traceFd < 0) {
      err << "gorimon: cannot write the trace " << tracePath << ": " << std::strerror(errno) << "\n";
      return 1;
    }
  }
  struct TraceFile {
    int fd;
    ~TraceFile() {
      if (fd > 1) close(fd);
    }
  } traceFile{traceFd};
  if (OutputsCollide(script, scriptId, traceFd >= 0 ? IdOfFd(traceFd) : std::nullopt, traceShown, err)) {
    if (madeTrace) unlink(tracePath.c_str());
    return 2;
  }
  if (traceFd > 1 && IdOfFd(traceFd) && ftruncate(traceFd, 0) != 0) {
    err << "gorimon: cannot write the trace " << tracePath << ": " << std::strerror(errno) << "\n";
    return 1;
  }

  FdOutBuf traceBuf(traceFd);
  std::ostream traceStream(&traceBuf);
  traceStream.exceptions(std::ios::badbit);  // a failed write ends the run there
  std::ostream* trace = traceFd >= 0 ? &traceStream : nullptr;
  try {
    platform::SilentSound sound;
    ReplaySession session(*font, sound, trace, language, latinFont.get());
    auto writePng = [](const platform::Surface& view, const std::string& path, std::string* message) {
      return platform::WritePng(view, path, message);
    };
    if (int status = RunScript(session, script, writePng, err)) return status;
    if (trace) trace->flush();
  } catch (const std::system_error& e) {
    err << "gorimon: cannot write the trace " << traceShown << ": " << e.code().message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
