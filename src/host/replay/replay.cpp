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

int RunScript(GameSession& session, const std::vector<ScriptLine>& script, const ShotWriter& shot, std::ostream& err) {
  for (const ScriptLine& line : script) {
    session.advanceTo(line.t);
    if (line.verb != ScriptLine::Shot) {
      session.deliver(line);
      continue;
    }
    std::string message;
    if (!shot(session.view(), line.path, &message)) {
      err << "gorimon: line " << line.lineNumber << ": " << message << "\n";
      return 1;
    }
  }
  return 0;
}

namespace {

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
  if (!ReadScriptFile(scriptPath, &script, &scriptId, err)) return 2;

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
  if (OutputsCollide(script, scriptId, traceFile.id(), traceShown, err)) {
    traceFile.abandon();
    return 2;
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
    if (int status = RunScript(session, script, writePng, err)) return status;
    if (trace) trace->flush();
  } catch (const std::system_error& e) {
    err << "gorimon: cannot write the trace " << traceShown << ": " << e.code().message() << "\n";
    return 1;
  }
  return 0;
}

}  // namespace gorimon
