/*
 * Opens the recording and trace named in the options, writes what is new in them as the game runs,
 * and at the end gives pipe readers what they still have to take. open must run first. For each
 * output it chooses between a PipeOutput (for an output with no id) and direct writes to the
 * descriptor, and builds the trace's ostream over whichever it chose. flush and finish report at
 * most one problem per output through its failed flag, and write no more to it once that flag is
 * set.
 */
#include "host/window/outputs.h"

#include "host/window/high_score_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ostream>

namespace gorimon {

namespace {

// Reads errno at the moment of the call, so it must come straight after the failing open or start.
// The 1 it returns is the exit status.
int Fail(const std::string& what) {
  std::fprintf(stderr, "gorimon: %s: %s\n", what.c_str(), std::strerror(errno));
  return 1;
}

// Takes the error number as an argument, so both errno and a pipe's stored error can be reported.
void Dropped(const char* what, const std::string& shown, int error) {
  std::fprintf(stderr, "gorimon: cannot write the %s %s: %s; the game goes on without it\n", what, shown.c_str(),
               std::strerror(error));
}

// A regular file is written as it always was: its writes never wait on
// another program.
std::unique_ptr<PipeOutput> PipeFor(const OutputFile& file, const std::string& path) {
  if (!file.isOpen() || file.id()) return nullptr;
  // "-" is passed as shared, so PipeOutput opens a descriptor of its own instead of changing the
  // flags of standard output.
  return std::make_unique<PipeOutput>(file.fd(), path == "-");
}

}  // namespace

LiveOutputs::LiveOutputs() = default;
LiveOutputs::~LiveOutputs() = default;

int LiveOutputs::open(const Options& options) {
  recordShown_ = options.record == "-" ? "(standard output)" : options.record;
  traceShown_ = options.trace == "-" ? "(standard output)" : options.trace;
  if (!options.record.empty() && !record_.open(options.record))
    return Fail("cannot write the recording " + recordShown_);
  if (!options.trace.empty() && !trace_.open(options.trace)) return Fail("cannot write the trace " + traceShown_);
  // Both outputs have the same nonzero id, so they are one file. Both are abandoned and the run
  // ends with status 2.
  if (record_.id() && record_.id() == trace_.id()) {
    std::fprintf(stderr, "gorimon: the trace %s is also the recording: one would overwrite the other\n",
                 traceShown_.c_str());
    record_.abandon();
    trace_.abandon();
    return 2;
  }
  // This check comes after both opens and before either start, and also ends the run with status
  // 2.
  if (OutputsAreKeptFiles({{&record_, "the recording " + recordShown_}, {&trace_, "the trace " + traceShown_}}))
    return 2;
  if (!record_.start()) return Fail("cannot write the recording " + recordShown_);
  if (!trace_.start()) return Fail("cannot write the trace " + traceShown_);
  recordPipe_ = PipeFor(record_, options.record);
  tracePipe_ = PipeFor(trace_, options.trace);
  // With no trace named, neither branch runs and trace() returns null.
  if (tracePipe_) {
    traceStream_ = std::make_unique<std::ostream>(tracePipe_.get());
  } else if (trace_.isOpen()) {
    traceBuf_ = std::make_unique<FdOutBuf>(trace_.fd());
    traceStream_ = std::make_unique<std::ostream>(traceBuf_.get());
  }
  return 0;
}

void LiveOutputs::check(const PipeOutput& pipe, const char* what, const std::string& shown, bool* failed) {
  // Returns at once if this output was already reported or its pipe is still fine, so each output
  // warns once.
  if (*failed || pipe.state() == PipeOutput::State::kOk) return;
  *failed = true;
  if (pipe.state() == PipeOutput::State::kFailed)
    Dropped(what, shown, pipe.error());
  else
    std::fprintf(stderr, "gorimon: the reader of the %s %s is not keeping up; the game goes on without it\n", what,
                 shown.c_str());
}

void LiveOutputs::flush(Recorder& recorder) {
  if (recordPipe_) {
    recordPipe_->put(recorder.unwritten());
    check(*recordPipe_, "recording", recordShown_, &recordFailed_);
  } else if (record_.isOpen() && !recordFailed_ && !WriteAll(record_.fd(), recorder.unwritten())) {
    recordFailed_ = true;
    Dropped("recording", recordShown_, errno);
  }
  // Called on every path, including when the recording failed or was never opened.
  recorder.written();
  if (traceStream_ && !traceFailed_) {
    traceStream_->flush();
    if (tracePipe_) {
      check(*tracePipe_, "trace", traceShown_, &traceFailed_);
    } else if (traceStream_->bad()) {
      traceFailed_ = true;
      Dropped("trace", traceShown_, traceBuf_->error());
    }
  }
}

// Only pipes are drained. Direct writes were completed in flush.
void LiveOutputs::finish(int idleMs) {
  if (recordPipe_) {
    recordPipe_->drain(idleMs);
    check(*recordPipe_, "recording", recordShown_, &recordFailed_);
  }
  if (tracePipe_) {
    tracePipe_->drain(idleMs);
    check(*tracePipe_, "trace", traceShown_, &traceFailed_);
  }
}

}  // namespace gorimon
