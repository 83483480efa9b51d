// What a window run writes as it goes: the recording of its inputs
// (--record) and its trace (--trace). A write that fails costs only that
// output, with one warning; the game goes on. An output that is no regular
// file never makes the game wait for its reader (host/window/pipe_output.h).
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "host/options.h"
#include "host/out_file.h"
#include "host/recorder.h"
#include "host/window/pipe_output.h"

namespace gorimon {

class LiveOutputs {
 public:
  LiveOutputs();
  ~LiveOutputs();
  LiveOutputs(const LiveOutputs&) = delete;
  LiveOutputs& operator=(const LiveOutputs&) = delete;

  // The files named, opened before the window: 0, or the exit status (and
  // the message written) when the run cannot go on.
  int open(const Options& options);
  std::ostream* trace() { return traceStream_.get(); }

  // Writes what is new in the recording, and the trace's buffer.
  void flush(Recorder& recorder);
  // After the last flush: what the readers of pipes have not taken yet is
  // given to them, as long as they take something every `idleMs` (0: what
  // they take at once, when a signal asked the game to end within a second).
  void finish(int idleMs);
  static constexpr int kDrainIdleMs = 500;

 private:
  void check(const PipeOutput& pipe, const char* what, const std::string& shown, bool* failed);

  OutputFile record_, trace_;
  std::string recordShown_, traceShown_;
  std::unique_ptr<PipeOutput> recordPipe_, tracePipe_;  // outputs that are no regular files
  std::unique_ptr<FdOutBuf> traceBuf_;                 // a regular file's
  std::unique_ptr<std::ostream> traceStream_;
  bool recordFailed_ = false, traceFailed_ = false;
};

}  // namespace gorimon
