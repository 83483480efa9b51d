#include "host/replay/replay.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <ostream>
#include <system_error>
#include <vector>

#include "host/out_file.h"
#include "platform/png.h"

namespace gorimon {

namespace {

// One line at its instant: 1 when its shot cannot be written.
int RunLine(GameSession& session, const ScriptLine& line, const ShotWriter& shot, std::ostream& err) {
  session.advanceTo(line.t);
  if (line.verb != ScriptLine::Shot) {
    session.deliver(line);
    return 0;
  }
  std::string message;
  if (!shot(session.view(), line.path, &message)) {
    err << "gorimon: line " << line.lineNumber << ": " << message << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int RunScript(GameSession& session, const NextScriptLine& next, const ShotWriter& shot, std::ostream& err) {
  while (std::optional<ScriptLine> line = next()) {
    if (int status = RunLine(session, *line, shot, err)) return status;
    if (line->verb == ScriptLine::End) return 0;
  }
  return 1;  // the script stopped before its end: the source said why
}

int RunScript(GameSession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot, std::ostream& err) {
  for (const ScriptLine& line : script)
    if (int status = RunLine(session, line, shot, err)) return status;
  return 0;
}

namespace {

// Nothing may write over the script or a file the game keeps, and a shot
// may not write over the trace: 2 when some output names one of them (1
// when the script cannot be read again to look), with the message.
int OutputsCollide(ScriptFile& script, std::optional<FileId> traceId, const std::string& traceShown,
                   const std::vector<GuardedFile>& guarded, std::ostream& err) {
  if (traceId && traceId == script.id()) {
    err << "gorimon: the trace " << traceShown << " is the replay script: it would be overwritten\n";
    return 2;
  }
  if (const GuardedFile* g = GuardedFileAt(traceId, guarded)) {
    err << "gorimon: the trace " << traceShown << " is " << g->what << " (" << g->path
        << "): it would be overwritten\n";
    return 2;
  }
  if (!script.hasShots()) return 0;
  NextScriptLine lines = script.lines(err);
  for (;;) {
    std::optional<ScriptLine> line = lines();
    if (!line) return 1;
    if (line->verb == ScriptLine::End) return 0;
    if (line->verb != ScriptLine::Shot) continue;
    std::optional<FileId> shot = IdOfPath(line->path);
    if (!shot) continue;
    if (shot == script.id()) {
      err << "gorimon: line " << line->lineNumber << ": the shot " << line->path
          << " is the replay script: it would be overwritten\n";
      return 2;
    }
    if (shot == traceId) {
      err << "gorimon: line " << line->lineNumber << ": the shot " << line->path << " is also the trace " << traceShown
          << "\n";
      return 2;
    }
    if (const GuardedFile* g = GuardedFileAt(shot, guarded)) {
      err << "gorimon: line " << line->lineNumber << ": the shot " << line->path << " is " << g->what
          << ": it would be overwritten\n";
      return 2;
    }
  }
}

}  // namespace

int RunReplay(const std::string& scriptPath, const std::string& tracePath, std::ostream& err,
              const FontOpener& openFont, Language language, const std::vector<GuardedFile>& guarded) {
  // Checked whole before anything runs, then read again as it runs.
  ScriptFile script;
  if (int status = script.open(scriptPath, err)) return status;

  std::string fontError;
  std::unique_ptr<platform::Font> font = openFont(platform::Script::Japanese, &fontError), latinFont;
  if (font && language == Language::English) latinFont = openFont(platform::Script::Latin, &fontError);
  if (!font || (language == Language::English && !latinFont)) {
    err << "gorimon: " << fontError << "\n";
    return 1;
  }

  // The trace is emptied only once it is known to be no other file of the run.
  const std::string traceShown = tracePath == "-" ? "(standard output)" : tracePath;
  OutputFile traceFile;
  if (!tracePath.empty() && !traceFile.open(tracePath)) {
    err << "gorimon: cannot write the trace " << tracePath << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  if (int status = OutputsCollide(script, traceFile.id(), traceShown, guarded, err)) {
    traceFile.abandon();
    return status;
  }
  if (!traceFile.start()) {
    err << "gorimon: cannot write the trace " << tracePath << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  const int traceFd = traceFile.isOpen() ? traceFile.fd() : -1;

  FdOutBuf traceBuf(traceFd);
  std::ostream traceStream(&traceBuf);
  traceStream.exceptions(std::ios::badbit);  // a failed write ends the run there
  std::ostream* trace = traceFd >= 0 ? &traceStream : nullptr;
  try {
    platform::SilentSound sound;
    GameSession session(*font, sound, trace, language, latinFont.get());
    auto writePng = [](const platform::Surface& view, const std::string& path, std::string* message) {
      return platform::WritePng(view, path, message);
    };
    if (int status = RunScript(session, script.lines(err), writePng, err)) return status;
    if (trace) trace->flush();
  } catch (const std::system_error& e) {
    err << "gorimon: cannot write the trace " << traceShown << ": " << e.code().message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
