#include "host/replay.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "form/view.h"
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
  std::string s = "{\"t\":";
  s += std::to_string(scheduler_.now());
  s += ",\"ev\":\"";
  s += ev;
  s += '"';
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
      if (c >= 8 && c % 4 == 0 && c / 4 - 2 < 8 && !seen[c / 4 - 2]) {
        seen[c / 4 - 2] = true;
        found[c / 4 - 2][0] = x;
        found[c / 4 - 2][1] = y;
      }
    }
  s += ",\"items\":[";
  for (int k = 0; k < 8; ++k) {
    if (k) s += ',';
    if (!seen[k]) {
      s += "null";
      continue;
    }
    s += '[';
    s += std::to_string(found[k][0]);
    s += ',';
    s += std::to_string(found[k][1]);
    s += ']';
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

int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language) {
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

  std::string fontError;
  std::unique_ptr<platform::Font> font = openFont(platform::Script::Japanese, &fontError);
  std::unique_ptr<platform::Font> latinFont;
  if (font && language == Language::English) latinFont = openFont(platform::Script::Latin, &fontError);
  if (!font || (language == Language::English && !latinFont)) {
    err << "gorimon: " << fontError << "\n";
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
  ReplaySession session(*font, sound, trace, language, latinFont.get());
  auto writePng = [](const platform::Surface& view, const std::string& path, std::string* message) {
    return platform::WritePng(view, path, message);
  };
  if (int status = RunScript(session, script, writePng, err)) return status;
  if (trace) trace->flush();
  if (trace && !*trace) {
    err << "gorimon: the trace could not be written\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
