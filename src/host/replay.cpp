#include "host/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <exception>
#include <future>
#include <mutex>
#include <thread>
#include <cassert>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>
#include <ostream>
#include <system_error>
#include <type_traits>
#include <vector>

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

// One trace line's values, taken when its handler has run and written out
// then, or later on the trace's own thread.
struct ReplaySession::TraceLine {
  int64_t t;
  char ev[kEventMax + 1];
  int32_t phase, paused, menuKeysOn, day, queueSize, score, highScore, ordersLeft, order, collected, pickCount,
      toppingsPerOrder, cookCount, outcome, playerX, playerY, wantDX, wantDY, moveDX, moveDY, playerFrame, cookFrame,
      bannerStep;
  std::array<int32_t, kCookSlots> cookX, cookY, cookDX, cookDY, cookGoalX, cookGoalY;
  int32_t items[8][2];
  bool itemSeen[8];
  bool label;
  bool timers[4];
  uint32_t seed;
};

namespace {

// Writes `l` as one line of JSON into `line`; returns the end.
char* Format(const ReplaySession::TraceLine& l, char* line) {
  char* p = Field(line, "{\"t\":", l.t);
  p = Text(p, ",\"ev\":\"");
  const size_t evLength = strnlen(l.ev, sizeof l.ev);
  std::memcpy(p, l.ev, evLength);
  p += evLength;
  p = Field(p, "\",\"phase\":", l.phase);
  p = Field(p, ",\"paused\":", l.paused);
  p = Field(p, ",\"menuKeysOn\":", l.menuKeysOn);
  p = Field(p, ",\"day\":", l.day);
  p = Field(p, ",\"queueSize\":", l.queueSize);
  p = Field(p, ",\"score\":", l.score);
  p = Field(p, ",\"highScore\":", l.highScore);
  p = Field(p, ",\"ordersLeft\":", l.ordersLeft);
  p = Field(p, ",\"order\":", l.order);
  p = Field(p, ",\"collected\":", l.collected);
  p = Field(p, ",\"pickCount\":", l.pickCount);
  p = Field(p, ",\"toppingsPerOrder\":", l.toppingsPerOrder);
  p = Field(p, ",\"cookCount\":", l.cookCount);
  p = Field(p, ",\"outcome\":", l.outcome);
  p = Field(p, ",\"playerX\":", l.playerX);
  p = Field(p, ",\"playerY\":", l.playerY);
  p = Field(p, ",\"wantDX\":", l.wantDX);
  p = Field(p, ",\"wantDY\":", l.wantDY);
  p = Field(p, ",\"moveDX\":", l.moveDX);
  p = Field(p, ",\"moveDY\":", l.moveDY);
  p = Field(p, ",\"playerFrame\":", l.playerFrame);
  p = Field(p, ",\"cookFrame\":", l.cookFrame);
  p = Field(p, ",\"bannerStep\":", l.bannerStep);
  p = List(p, ",\"cookX\":[", l.cookX);
  p = List(p, ",\"cookY\":[", l.cookY);
  p = List(p, ",\"cookDX\":[", l.cookDX);
  p = List(p, ",\"cookDY\":[", l.cookDY);
  p = List(p, ",\"cookGoalX\":[", l.cookGoalX);
  p = List(p, ",\"cookGoalY\":[", l.cookGoalY);
  p = Text(p, ",\"items\":[");
  for (int k = 0; k < 8; ++k) {
    if (k) *p++ = ',';
    if (!l.itemSeen[k]) {
      p = Text(p, "null");
      continue;
    }
    *p++ = '[';
    p = Number(p, l.items[k][0]);
    *p++ = ',';
    p = Number(p, l.items[k][1]);
    *p++ = ']';
  }
  p = Field(p, "],\"label\":", l.label ? 1 : 0);
  p = Text(p, ",\"timers\":[");
  for (int i = 0; i < 4; ++i) {
    if (i) *p++ = ',';
    *p++ = l.timers[i] ? '1' : '0';
  }
  p = Field(p, "],\"seed\":", l.seed);
  return Text(p, "}\n");
}

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHaveThreads = false;
#else
constexpr bool kHaveThreads = true;
#endif

}  // namespace

// Formatting and writing the trace on a thread of its own: the game's thread
// only copies each line's values, and hands them over a batch at a time.
// What writing throws comes back to the game's thread at the next hand-over
// or flush, so a failed trace ends the run as it would have, with every
// line before the failure written.
class ReplaySession::TraceThread {
 public:
  explicit TraceThread(std::ostream& out) : out_(out), thread_([this] { run(); }) { filling_.reserve(kBatch); }
  ~TraceThread() {  // writes what is left, quietly: flush() first to see errors
    try {
      if (!filling_.empty()) handOver();
    } catch (...) {
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  TraceThread(const TraceThread&) = delete;
  TraceThread& operator=(const TraceThread&) = delete;

  void add(const TraceLine& line) {
    filling_.push_back(line);
    if (filling_.size() == kBatch) handOver();
  }
  // Returns once every line so far is written.
  void flush() {
    if (!filling_.empty()) handOver();
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return error_ || (!handed_ && !writing_); });
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static constexpr size_t kBatch = 256;

  void handOver() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return error_ || !handed_; });
    if (error_) std::rethrow_exception(error_);
    waiting_.swap(filling_);
    handed_ = true;
    lock.unlock();
    changed_.notify_all();
    filling_.clear();
  }

  void run() {
    std::vector<TraceLine> lines;
    lines.reserve(kBatch);
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return handed_ || stop_; });
      if (!handed_) return;
      lines.swap(waiting_);
      handed_ = false;
      writing_ = true;
      lock.unlock();
      changed_.notify_all();
      std::exception_ptr error;
      try {
        char text[kTraceLineMax];
        for (const TraceLine& line : lines) out_.write(text, Format(line, text) - text);
      } catch (...) {
        error = std::current_exception();
      }
      lines.clear();
      lock.lock();
      writing_ = false;
      changed_.notify_all();
      if (error) {
        error_ = error;
        return;
      }
    }
  }

  std::ostream& out_;
  std::vector<TraceLine> filling_;  // the game's thread's alone
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TraceLine> waiting_;  // handed over, not yet taken
  bool handed_ = false, writing_ = false, stop_ = false;
  std::exception_ptr error_;
  std::thread thread_;  // last: it starts once the rest is made
};

ReplaySession::~ReplaySession() = default;

void ReplaySession::writeTraceOnThread() {
  if (kHaveThreads && trace_ && !traceThread_) traceThread_ = std::make_unique<TraceThread>(*trace_);
}

void ReplaySession::flushTrace() {
  if (traceThread_) traceThread_->flush();
}

void ReplaySession::writeTrace(const char* ev) {
  if (!trace_) return;
  const TForm1& f = *form_;
  TraceLine l;
  l.t = scheduler_.now();
  const size_t evLength = strnlen(ev, kEventMax);
  std::memcpy(l.ev, ev, evLength);
  l.ev[evLength] = 0;
  l.phase = f.phase;
  l.paused = f.paused;
  l.menuKeysOn = f.menuKeysOn;
  l.day = f.day;
  l.queueSize = f.queueSize;
  l.score = f.score;
  l.highScore = f.highScore;
  l.ordersLeft = f.ordersLeft;
  l.order = f.order;
  l.collected = f.collected;
  l.pickCount = f.pickCount;
  l.toppingsPerOrder = f.toppingsPerOrder;
  l.cookCount = f.cookCount;
  l.outcome = f.outcome;
  l.playerX = f.playerX;
  l.playerY = f.playerY;
  l.wantDX = f.wantDX;
  l.wantDY = f.wantDY;
  l.moveDX = f.moveDX;
  l.moveDY = f.moveDY;
  l.playerFrame = f.playerFrame;
  l.cookFrame = f.cookFrame;
  l.bannerStep = f.bannerStep;
  l.cookX = f.cookX;
  l.cookY = f.cookY;
  l.cookDX = f.cookDX;
  l.cookDY = f.cookDY;
  l.cookGoalX = f.cookGoalX;
  l.cookGoalY = f.cookGoalY;
  assert(!items_.valid || items_.gridWrites != f.gridWrites || items_.grid == f.grid);
  if (!items_.valid || items_.gridWrites != f.gridWrites) {
    items_.valid = true;
    items_.gridWrites = f.gridWrites;
#ifndef NDEBUG
    items_.grid = f.grid;
#endif
    FindItems(f.grid.data(), f.grid.size(), items_.found, items_.seen);
  }
  std::memcpy(l.items, items_.found, sizeof l.items);
  std::memcpy(l.itemSeen, items_.seen, sizeof l.itemSeen);
  l.label = f.Label1.Visible;
  for (int i = 0; i < 4; ++i) l.timers[i] = scheduler_.timer(i).enabled();
  l.seed = f.randomState();
  if (traceThread_) {
    traceThread_->add(l);
    return;
  }
  char line[kTraceLineMax];
  trace_->write(line, Format(l, line) - line);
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
        session.flushTrace();  // a trace that fails ends the run before the shot, as it always did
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
  // Finding the fonts (fontconfig reads its whole configuration) and
  // reading the script go side by side.
  struct Fonts {
    std::unique_ptr<platform::Font> main, latin;
    std::string error;
  };
  auto openFonts = [&openFont, language] {
    Fonts f;
    f.main = openFont(platform::Script::Japanese, &f.error);
    if (f.main && language == Language::English) f.latin = openFont(platform::Script::Latin, &f.error);
    return f;
  };
  std::future<Fonts> opening;
  if (kHaveThreads) opening = std::async(std::launch::async, openFonts);

  std::vector<ScriptLine> script;
  std::optional<FileId> scriptId;
  if (!ReadScript(scriptPath, &script, &scriptId, err)) return 2;

  Fonts fonts = kHaveThreads ? opening.get() : openFonts();
  std::unique_ptr<platform::Font> font = std::move(fonts.main), latinFont = std::move(fonts.latin);
  if (!font || (language == Language::English && !latinFont)) {
    err << "gorimon: " << fonts.error << "\n";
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
    session.writeTraceOnThread();
    if (int status = RunScript(session, script, writePng, err)) return status;
    session.flushTrace();
    if (trace) trace->flush();
  } catch (const std::system_error& e) {
    err << "gorimon: cannot write the trace " << traceShown << ": " << e.code().message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
