/*
 * A streambuf that writes to a pipe, FIFO, terminal or other non-regular output without making the
 * game wait. Bytes gather in a 64 KiB put area. take moves them into queue_, and push writes as
 * much of queue_ as the descriptor accepts at once. When more than limit_ bytes are left waiting,
 * or a write fails, stop discards the queue, and from then on put and take drop new output. drain,
 * at the end, keeps pushing as long as the reader takes something within idleMs each time.
 */
#include "host/window/pipe_output.h"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>

namespace gorimon {

PipeOutput::PipeOutput(int fd, bool shared, size_t limit) : fd_(fd), limit_(limit), buf_(size_t(1) << 16) {
  setp(buf_.data(), buf_.data() + buf_.size());
  if (!shared) {
    const int flags = fcntl(fd_, F_GETFL);
    // If O_NONBLOCK cannot be set, guarded_ makes every write poll first and stay within PIPE_BUF.
    guarded_ = flags < 0 || fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0;
    return;
  }
  // A pipe, a FIFO or a terminal opened again through /proc is the same
  // object with an open file of our own. A socket cannot be.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  // A shared descriptor gets an open file of its own, so setting O_NONBLOCK here leaves the other
  // holders' descriptor alone. If that open fails, guarded_ is set instead.
  const int own = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (own >= 0) {
    fd_ = own;
    ownFd_ = true;
  } else {
    guarded_ = true;
  }
}

PipeOutput::~PipeOutput() {
  // Closes only the descriptor it opened itself, never the one it was given.
  if (ownFd_) close(fd_);
}

long PipeOutput::writeSome(const char* data, size_t size) {
  if (guarded_) {
    // Room for PIPE_BUF bytes is what poll() promises a pipe's writer.
    pollfd p{fd_, POLLOUT, 0};
    const int r = poll(&p, 1, 0);
    if (r < 0) return -1;
    // Not ready: reports EAGAIN, so push stops for now instead of blocking.
    if (r == 0) {
      errno = EAGAIN;
      return -1;
    }
    size = std::min<size_t>(size, PIPE_BUF);
  }
  return write(fd_, data, size);
}

void PipeOutput::stop(State why, int error) {
  state_ = why;
  error_ = error;
  // Swapping with an empty string releases the queue's memory, not just its contents.
  std::string().swap(queue_);
  head_ = 0;
}

void PipeOutput::push() {
  while (state_ == State::kOk && head_ < queue_.size()) {
    const long n = writeSome(queue_.data() + head_, queue_.size() - head_);
    if (n > 0) {
      head_ += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    // A write of 0 bytes counts as failure, reported as EIO.
    stop(State::kFailed, n == 0 ? EIO : errno);
    return;
  }
  if (head_ == queue_.size()) {
    queue_.clear();
    head_ = 0;
  } else if (head_ >= queue_.size() / 2) {
    // Compacts only once half the queue is written. For example, with 100 bytes and head_ at 60,
    // the 60 written bytes are erased.
    queue_.erase(0, head_);  // each byte moves at most once on average
    head_ = 0;
  }
  if (state_ == State::kOk && queued() > limit_) stop(State::kBehind, 0);
}

void PipeOutput::take() {
  // The put area is reset even after a stop, so overflow always has room for its character.
  if (state_ == State::kOk) queue_.append(pbase(), static_cast<size_t>(pptr() - pbase()));
  setp(buf_.data(), buf_.data() + buf_.size());
}

void PipeOutput::put(std::string_view text) {
  if (state_ != State::kOk) return;
  take();
  queue_.append(text);
  push();
}

PipeOutput::int_type PipeOutput::overflow(int_type c) {
  take();
  push();
  if (state_ != State::kOk) return traits_type::eof();
  // An eof argument only flushes and stores no character.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

int PipeOutput::sync() {
  take();
  push();
  // Returns -1, which lets std::ostream::flush set badbit, once the output has stopped.
  return state_ == State::kOk ? 0 : -1;
}

bool PipeOutput::drain(int idleMs) {
  take();
  push();
  while (state_ == State::kOk && queued() > 0) {
    pollfd p{fd_, POLLOUT, 0};
    // Each wait lasts up to idleMs, and any progress starts a new wait. With 0, draining ends as
    // soon as the reader is not ready.
    const int r = poll(&p, 1, idleMs);
    if (r < 0 && errno == EINTR) continue;
    if (r == 0) {
      stop(State::kBehind, 0);
      break;
    }
    push();
  }
  return state_ == State::kOk;
}

}  // namespace gorimon
