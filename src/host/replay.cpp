#include "host/replay.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "form/view.h"
#include "platform/freetype/freetype_face.h"
#include "platform/png.h"

namespace gorimon {

namespace {

constexpr const char* kTimerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};

}  // namespace

ReplaySession::ReplaySession(platform::Font& font, platform::Sound& sound, std::ostream* trace) : trace_(trace) {
  platform::Services services{font, sound, keys_, scheduler_, 1024, 768};
  scheduler_.setNow(0);
  form_ = std::make_unique<TForm1>(services);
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

// One trace line, built in a fixed buffer: numbers through std::to_chars,
// keys and punctuation copied as literals, no temporary strings. A line is
// well under 1 KB; each piece checks its room first, so anything past the
// buffer would be cut, never overrun.
class TraceLine {
 public:
  template <size_t N>
  void text(const char (&s)[N]) {
    if (!room(N)) return;
    std::memcpy(p_, s, N - 1);  // a fixed size: a few moves, no call
    p_ += N - 1;
  }
  void text(const char* s, size_t n) {
    if (!room(n)) return;
    std::memcpy(p_, s, n);
    p_ += n;
  }
  void put(char c) {
    if (room(1)) *p_++ = c;
  }
  // Each value in its own type: 32-bit numbers take to_chars' shorter path.
  template <typename Int>
  void number(Int v) {
    if (v >= 0 && v < 10 && room(1)) {  // most of a line: flags, steps, directions
      *p_++ = static_cast<char>('0' + v);
      return;
    }
    p_ = std::to_chars(p_, end_, v).ptr;
  }
  template <size_t N, typename Int>
  void field(const char (&key)[N], Int v) {
    text(key);
    number(v);
  }
  template <size_t N, typename Array>
  void array(const char (&key)[N], const Array& a) {
    text(key);
    put('[');
    for (size_t i = 0; i < a.size(); ++i) {
      if (i) put(',');
      number(a[i]);
    }
    put(']');
  }
  const char* data() const { return buf_; }
  size_t size() const { return static_cast<size_t>(p_ - buf_); }

 private:
  bool room(size_t n) const { return static_cast<size_t>(end_ - p_) >= n; }

  char buf_[2048];
  char* p_ = buf_;
  char* const end_ = buf_ + sizeof buf_;
};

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
  TraceLine s;
  s.field("{\"t\":", scheduler_.now());
  s.text(",\"ev\":\"");
  s.text(ev, std::strlen(ev));
  s.put('"');
  s.field(",\"phase\":", f.phase);
  s.field(",\"paused\":", f.paused);
  s.field(",\"menuKeysOn\":", f.menuKeysOn);
  s.field(",\"day\":", f.day);
  s.field(",\"queueSize\":", f.queueSize);
  s.field(",\"score\":", f.score);
  s.field(",\"highScore\":", f.highScore);
  s.field(",\"ordersLeft\":", f.ordersLeft);
  s.field(",\"order\":", f.order);
  s.field(",\"collected\":", f.collected);
  s.field(",\"pickCount\":", f.pickCount);
  s.field(",\"toppingsPerOrder\":", f.toppingsPerOrder);
  s.field(",\"cookCount\":", f.cookCount);
  s.field(",\"outcome\":", f.outcome);
  s.field(",\"playerX\":", f.playerX);
  s.field(",\"playerY\":", f.playerY);
  s.field(",\"wantDX\":", f.wantDX);
  s.field(",\"wantDY\":", f.wantDY);
  s.field(",\"moveDX\":", f.moveDX);
  s.field(",\"moveDY\":", f.moveDY);
  s.field(",\"playerFrame\":", f.playerFrame);
  s.field(",\"cookFrame\":", f.cookFrame);
  s.field(",\"bannerStep\":", f.bannerStep);
  s.array(",\"cookX\":", f.cookX);
  s.array(",\"cookY\":", f.cookY);
  s.array(",\"cookDX\":", f.cookDX);
  s.array(",\"cookDY\":", f.cookDY);
  s.array(",\"cookGoalX\":", f.cookGoalX);
  s.array(",\"cookGoalY\":", f.cookGoalY);
  if (!items_.valid || items_.grid != f.grid) {
    items_.valid = true;
    items_.grid = f.grid;
    FindItems(f.grid.data(), f.grid.size(), items_.found, items_.seen);
  }
  const auto& found = items_.found;
  const auto& seen = items_.seen;
  s.text(",\"items\":[");
  for (int k = 0; k < 8; ++k) {
    if (k) s.put(',');
    if (!seen[k]) {
      s.text("null");
      continue;
    }
    s.put('[');
    s.number(found[k][0]);
    s.put(',');
    s.number(found[k][1]);
    s.put(']');
  }
  s.put(']');
  s.field(",\"label\":", f.Label1.Visible ? 1 : 0);
  s.text(",\"timers\":[");
  for (int i = 0; i < 4; ++i) {
    if (i) s.put(',');
    s.put(scheduler_.timer(i).enabled() ? '1' : '0');
  }
  s.put(']');
  s.field(",\"seed\":", f.randomState());
  s.text("}\n");
  trace_->write(s.data(), static_cast<std::streamsize>(s.size()));
}

int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err) {
  std::vector<ScriptLine> script;
  ScriptError error;
  {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (scriptPath != "-") {
      file.open(scriptPath, std::ios::binary);
      if (!file) {
        err << "gorimon: cannot open the replay script " << scriptPath << ": " << std::strerror(errno) << "\n";
        return 2;
      }
      in = &file;
    }
    if (!ParseScript(*in, &script, &error)) {
      err << "gorimon: " << (scriptPath == "-" ? "<stdin>" : scriptPath) << ":" << error.lineNumber << ": "
          << error.message << "\n";
      return 2;
    }
  }

  std::unique_ptr<platform::Font> font;
  try {
    font = platform::OpenSystemFont();
  } catch (const std::exception& e) {
    err << "gorimon: " << e.what() << "\n";
    return 1;
  }

  std::ofstream traceFile;
  std::ostream* trace = nullptr;
  if (tracePath == "-") {
    trace = &std::cout;
  } else if (!tracePath.empty()) {
    traceFile.open(tracePath, std::ios::binary);
    if (!traceFile) {
      err << "gorimon: cannot write the trace " << tracePath << ": " << std::strerror(errno) << "\n";
      return 1;
    }
    trace = &traceFile;
  }

  platform::SilentSound sound;
  ReplaySession session(*font, sound, trace);
  for (const ScriptLine& line : script) {
    session.advanceTo(line.t);
    switch (line.verb) {
      case ScriptLine::Key: session.key(static_cast<uint8_t>(line.value)); break;
      case ScriptLine::Down: session.keys().set(line.value, true); break;
      case ScriptLine::Up: session.keys().set(line.value, false); break;
      case ScriptLine::Focus: session.setFocus(line.value != 0); break;
      case ScriptLine::Shot: {
        std::string message;
        if (!platform::WritePng(session.view(), line.path, &message)) {
          err << "gorimon: line " << line.lineNumber << ": " << message << "\n";
          return 1;
        }
        break;
      }
      case ScriptLine::End: break;
    }
  }
  if (trace) trace->flush();
  if (trace && !*trace) {
    err << "gorimon: the trace could not be written\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
