// The folder where the window keeps its files (the high score, the kept
// recordings, the hall of fame): made private to the user, locked for one
// writer at a time, each file replaced in one step.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "host/window/signals.h"

namespace gorimon {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

std::string Reason(int error);
std::string FolderOf(const std::string& path);

// Puts `text` in dir/name in one step: a temporary file beside it, flushed
// to the disk, then renamed over it, so the file always holds the old text
// or the new one. Leftovers of writers that died are removed first.
// `saving` learns when the new text is in place.
bool ReplaceFile(int dirFd, const std::string& dir, const std::string& name, std::string_view text,
                 SaveInProgress& saving, std::string* error);

// A file of the folder read whole, if it is a regular file of at most
// `limit` bytes; opened without blocking, in case a pipe stands in its place.
enum class Slurp { kText, kMissing, kNotAFile, kTooLarge, kUnreadable };
Slurp ReadKeptFile(int dirFd, const std::string& name, size_t limit, std::string* text, int* error);

// The folder, made if missing, locked for one writer at a time: every
// writer compares with what is stored now and sweeps leftovers only under
// it. The lock is held only while another game writes (the system drops it
// if that game dies), so waiting for it, however busy the disk, is right.
class LockedFolder {
 public:
  // False with the message in `error`.
  bool lock(const std::string& dir, std::string* error);
  int fd() const { return fd_->get(); }

 private:
  std::unique_ptr<Fd> fd_;
};

}  // namespace gorimon
