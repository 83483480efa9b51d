// An output of the live game that is no regular file (a pipe, a terminal,
// a socket): its reader sets the pace, and a reader that stops must not
// stop the game. What the reader has not taken yet waits in memory, up to a
// bound; a reader that falls that far behind loses the output, and the game
// plays on.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

namespace gorimon {

class PipeOutput : public std::streambuf {
 public:
  // A trace of a busy day is some tens of kilobytes a second: minutes of a
  // reader's pause, in a few megabytes.
  static constexpr size_t kLimit = size_t(4) << 20;

  enum class State { kOk, kFailed, kBehind };

  // `fd` is written without ever waiting. `shared`: its open file may be
  // another program's too (standard output), whose flags are not ours to
  // change: the output is opened again for the game alone where the system
  // allows, and otherwise written a pipe's atomic size at a time, only when
  // the system says there is room.
  PipeOutput(int fd, bool shared, size_t limit = kLimit);
  ~PipeOutput() override;
  PipeOutput(const PipeOutput&) = delete;
  PipeOutput& operator=(const PipeOutput&) = delete;

  // Queues `text` and writes what the reader takes now.
  void put(std::string_view text);
  // At the end: writes the rest, waiting for the reader as long as it takes
  // something every idleMs. False when it did not.
  bool drain(int idleMs);

  State state() const { return state_; }
  int error() const { return error_; }  // kFailed's reason
  size_t queued() const { return queue_.size() - head_; }

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  void take();  // the stream's buffer into the queue
  void push();  // as much of the queue as the reader takes now
  long writeSome(const char* data, size_t size);
  void stop(State why, int error);

  int fd_;
  bool ownFd_ = false;
  bool guarded_ = false;  // written only as far as poll() says there is room
  size_t limit_;
  std::string queue_;
  size_t head_ = 0;  // what of the queue is written
  std::vector<char> buf_;
  State state_ = State::kOk;
  int error_ = 0;
};

}  // namespace gorimon
