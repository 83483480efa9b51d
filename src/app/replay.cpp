/*
 * Reads a replay script and plays it against the game with no window. ParseScript turns lines of
 * the form 'TIME VERB [ARG]' into ScriptLine records, checking that times never fall and that one
 * 'end' closes the script. RunReplay feeds those lines in order to a ReplaySession, which owns the
 * form, a key state and a scheduler whose clock moves only when told. Before each line the session
 * runs every timer due earlier, so timer ticks and inputs interleave by their virtual times. After
 * each tick or typed key, writeTrace can write one JSON line of the form's state, and shot lines
 * save the composed view as a PNG.
 */
#include "app/replay.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/view.h"
#include "platform/png.h"

namespace gorimon {

namespace {

constexpr const char* kTimerNames[] = {"Timer1", "Timer2", "Timer3", "Timer4"};
constexpr int64_t kMaxTime = int64_t(1) << 53;  // beyond any game, still exact in JSON

struct Named {
  const char* name;
  int value;
};
constexpr Named kTypedKeys[] = {{"Enter", 13}, {"Space", 32}, {"Esc", 27}};
// Only these eight names are held keys; down and up lines accept nothing else, not even numbers.
constexpr Named kHeldKeys[] = {{"Left", platform::kVkLeft}, {"Right", platform::kVkRight},
                               {"Up", platform::kVkUp},     {"Down", platform::kVkDown},
                               {"KP2", platform::kVkNumpad2}, {"KP4", platform::kVkNumpad4},
                               {"KP6", platform::kVkNumpad6}, {"KP8", platform::kVkNumpad8}};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Splits on spaces, tabs and CRs, dropping empty words, so a CRLF line and runs of blanks parse
// like single spaces.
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
  // Eighteen digits at most keep v below 10^18, within int64_t, so the loop cannot overflow before
  // the limit check.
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
  // At most 40 bytes are shown, then '...'; a byte outside printable ASCII, such as 0x07, appears
  // as \x07.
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
    // Blank and '#' lines are skipped even after 'end', and still count toward line numbers; w[0]
    // is never empty, so w[0][0] exists.
    if (w.empty() || w[0][0] == '#') continue;
    if (ended) return fail("nothing may follow 'end'");
    ScriptLine line{};
    line.lineNumber = number;
    if (!ParseNumber(w[0], kMaxTime, &line.t)) return fail("the time " + Shown(w[0]) + " is not a whole number of ms");
    // Equal times are allowed, so several lines may share one millisecond.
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
    // w.size() is at least 2 here, so the unsigned subtraction cannot wrap.
    if (w.size() - 2 < wantArgs) return fail("'" + verb + "' needs an argument");
    if (w.size() - 2 > wantArgs) return fail("too many arguments to '" + verb + "'");
    const std::string arg = wantArgs ? w[2] : std::string();
    switch (line.verb) {
      case ScriptLine::Key: {
        int64_t code;
        // A named key is tried first; otherwise any code from 0 to 255, e.g. '65'.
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
      case ScriptLine::End:
        ended = true;
        break;
    }
    out->push_back(std::move(line));
  }
  // getline stops on end of input as well as on failure; only bad() marks a read error.
  if (in.bad()) return fail("the script could not be read");
  if (!ended) {
    // The missing 'end' is reported one past the last line read.
    ++number;
    return fail("the script has no 'end' line");
  }
  return true;
}

ReplaySession::ReplaySession(platform::Font& font, platform::Sound& sound, std::ostream* trace) : trace_(trace) {
  platform::Services services{font, sound, keys_, scheduler_, 1024, 768};
  // The clock reads 0 before the form is built, so whatever it schedules while constructed counts
  // from 0; the 'start' trace line then records the initial state.
  scheduler_.setNow(0);
  form_ = std::make_unique<TForm1>(services);
  writeTrace("start");
}

void ReplaySession::advanceTo(int64_t t) {
  // Runs timers due strictly before t, earliest first, setting the clock to each one's due time
  // before its handler; a timer due exactly at t waits, so an input stamped t is applied before
  // it.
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
  // The second call also runs timers due exactly at t, since times are whole ms; the clock is then
  // set back to t. E.g. a tick due at 100: advanceTo(100) leaves it, advanceTo(101) runs it, and
  // now() reads 100.
  advanceTo(t);
  advanceTo(t + 1);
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

void Append(std::string& s, const char* key, int64_t v) {
  s += ",\"";
  s += key;
  s += "\":";
  s += std::to_string(v);
}

template <typename Array>
void AppendArray(std::string& s, const char* key, const Array& a) {
  s += ",\"";
  s += key;
  s += "\":[";
  for (size_t i = 0; i < a.size(); ++i) {
    if (i) s += ',';
    s += std::to_string(a[i]);
  }
  s += ']';
}

}  // namespace

void ReplaySession::writeTrace(const char* ev) {
  if (!trace_) return;
  const TForm1& f = *form_;
  // Builds one JSON object per line with its fields in a fixed order, stamped with the scheduler's
  // time.
  std::string s = "{\"t\":" + std::to_string(scheduler_.now()) + ",\"ev\":\"" + ev + "\"";
  Append(s, "phase", f.phase);
  Append(s, "paused", f.paused);
  Append(s, "menuKeysOn", f.menuKeysOn);
  Append(s, "day", f.day);
  Append(s, "queueSize", f.queueSize);
  Append(s, "score", f.score);
  Append(s, "highScore", f.highScore);
  Append(s, "ordersLeft", f.ordersLeft);
  Append(s, "order", f.order);
  Append(s, "collected", f.collected);
  Append(s, "pickCount", f.pickCount);
  Append(s, "toppingsPerOrder", f.toppingsPerOrder);
  Append(s, "cookCount", f.cookCount);
  Append(s, "outcome", f.outcome);
  Append(s, "playerX", f.playerX);
  Append(s, "playerY", f.playerY);
  Append(s, "wantDX", f.wantDX);
  Append(s, "wantDY", f.wantDY);
  Append(s, "moveDX", f.moveDX);
  Append(s, "moveDY", f.moveDY);
  Append(s, "playerFrame", f.playerFrame);
  Append(s, "cookFrame", f.cookFrame);
  Append(s, "bannerStep", f.bannerStep);
  AppendArray(s, "cookX", f.cookX);
  AppendArray(s, "cookY", f.cookY);
  AppendArray(s, "cookDX", f.cookDX);
  AppendArray(s, "cookDY", f.cookDY);
  AppendArray(s, "cookGoalX", f.cookGoalX);
  AppendArray(s, "cookGoalY", f.cookGoalY);
  // An item's position is the first cell (column by column) holding its
  // top-left quarter code, which is its top-left cell.
  int found[8][2];
  bool seen[8] = {};
  for (int x = 0; x < kGridColumns; ++x)
    for (int y = 0; y < kGridRows; ++y) {
      int c = f.cell(x, y);
      // Codes 8 to 36 that are multiples of 4 map to items 0 to 7; e.g. code 12 gives item 1.
      // Entries of found are read only where seen is set; other items print null.
      if (c >= 8 && c % 4 == 0 && c / 4 - 2 < 8 && !seen[c / 4 - 2]) {
        seen[c / 4 - 2] = true;
        found[c / 4 - 2][0] = x;
        found[c / 4 - 2][1] = y;
      }
    }
  s += ",\"items\":[";
  for (int k = 0; k < 8; ++k) {
    if (k) s += ',';
    s += seen[k] ? "[" + std::to_string(found[k][0]) + "," + std::to_string(found[k][1]) + "]" : "null";
  }
  s += ']';
  Append(s, "label", f.Label1.Visible ? 1 : 0);
  s += ",\"timers\":[";
  for (int i = 0; i < 4; ++i) {
    if (i) s += ',';
    s += scheduler_.timer(i).enabled() ? '1' : '0';
  }
  s += ']';
  Append(s, "seed", f.randomState());
  s += "}\n";
  *trace_ << s;
}

// Returns 2 when the script cannot be opened or parsed and 1 for a font, trace, PNG or write
// failure, 0 otherwise.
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
    // The whole script is parsed before the font is opened or anything played, so a bad line stops
    // the run with no partial trace.
    if (!ParseScript(*in, &script, &error)) {
      err << "gorimon: " << (scriptPath == "-" ? "<stdin>" : scriptPath) << ":" << error.lineNumber << ": "
          << error.message << "\n";
      return 2;
    }
  }

  std::unique_ptr<platform::Font> font;
  try {
    font = platform::Font::open();
  } catch (const std::exception& e) {
    err << "gorimon: " << e.what() << "\n";
    return 1;
  }

  std::ofstream traceFile;
  std::ostream* trace = nullptr;
  // '-' writes the trace to stdout; an empty path leaves trace null and writeTrace does nothing.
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
    // Timers due before the line's time run first, then its input is applied at that time.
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
  // Checked after the flush, since a write failure in buffered output may only show then.
  if (trace && !*trace) {
    err << "gorimon: the trace could not be written\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
