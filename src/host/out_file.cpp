/*
 * Identifies output files, opens them without emptying, and buffers writes to a descriptor. A
 * caller opens an OutputFile, compares its id() with the script's and with GuardedFileAt, then
 * either calls start() to empty it and switch to appending, or abandon() to remove a file that
 * open() created. FdOutBuf fills a 64 KiB buffer and drain() sends it through WriteAll, throwing
 * std::system_error when a write fails.
 */
#include "host/out_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace gorimon {

namespace {

std::optional<FileId> IdOf(int status, const struct stat& st) {
  // A failed stat or anything but a regular file (terminal, pipe, directory) gets no id, so such
  // files never match one another or a guarded file.
  if (status != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

}  // namespace

std::optional<FileId> IdOfPath(const std::string& path) {
  struct stat st;
  int status = stat(path.c_str(), &st);
  return IdOf(status, st);
}

std::optional<FileId> IdOfFd(int fd) {
  struct stat st;
  int status = fstat(fd, &st);
  return IdOf(status, st);
}

const GuardedFile* GuardedFileAt(const std::optional<FileId>& id, const std::vector<GuardedFile>& guarded) {
  if (!id) return nullptr;
  // Each guarded path is stat'ed afresh on every call; a guarded file that does not exist has no
  // id and cannot match.
  for (const GuardedFile& g : guarded)
    if (IdOfPath(g.path) == id) return &g;
  return nullptr;
}

OutputFile::~OutputFile() {
  // Descriptors 0 to 2 are the standard streams, which open("-") borrows as 1 and which are never
  // closed here.
  if (fd_ > 2) close(fd_);
}

bool OutputFile::open(const std::string& path) {
  path_ = path;
  if (path == "-") {
    fd_ = 1;
    return true;
  }
  struct stat st;
  // made_ is true only when nothing, not even a dangling link, was at the path before O_CREAT;
  // abandon() removes the file only then. Without O_TRUNC the old contents stay until start().
  made_ = lstat(path.c_str(), &st) != 0;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  return fd_ >= 0;
}

// Standard output keeps the flags the shell gave it: its open file may be
// shared with other programs (`{ gorimon ...; echo; } >FILE`).
bool OutputFile::start() {
  // Standard output and anything without a FileId (pipes, terminals) are neither emptied nor
  // switched to appending.
  if (fd_ <= 1 || !IdOfFd(fd_)) return true;
  if (ftruncate(fd_, 0) != 0) return false;
  const int flags = fcntl(fd_, F_GETFL);
  return flags >= 0 && fcntl(fd_, F_SETFL, flags | O_APPEND) == 0;
}

void OutputFile::abandon() {
  if (made_) unlink(path_.c_str());
  made_ = false;
}

FdOutBuf::FdOutBuf(int fd) : fd_(fd), buf_(size_t(1) << 16) { setp(buf_.data(), buf_.data() + buf_.size()); }

FdOutBuf::~FdOutBuf() {
  try {
    drain();
  } catch (const std::system_error&) {
  }
}

bool WriteAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes for a non-empty request would otherwise loop forever.
    if (n == 0) errno = EIO;  // no progress: give up rather than spin
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void FdOutBuf::drain() {
  const bool ok = WriteAll(fd_, std::string_view(pbase(), static_cast<size_t>(pptr() - pbase())));
  // The put area is reset even on failure, so the next write starts at the buffer's beginning.
  setp(buf_.data(), buf_.data() + buf_.size());  // what could not go is dropped
  // error_ keeps the errno for error() after a stream has caught the exception and gone bad.
  if (!ok) throw std::system_error(error_ = errno, std::generic_category());
}

FdOutBuf::int_type FdOutBuf::overflow(int_type c) {
  drain();
  // overflow(eof) only flushes; nothing is stored.
  if (!traits_type::eq_int_type(c, traits_type::eof())) {
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
  }
  return traits_type::not_eof(c);
}

std::streamsize FdOutBuf::xsputn(const char* s, std::streamsize n) {
  std::streamsize done = 0;
  while (done < n) {
    // The buffer is drained only when full, so a long write goes out in 64 KiB pieces.
    if (pptr() == epptr()) drain();
    std::streamsize room = std::min<std::streamsize>(n - done, epptr() - pptr());
    std::memcpy(pptr(), s + done, static_cast<size_t>(room));
    pbump(static_cast<int>(room));
    done += room;
  }
  // Always n: a failure throws instead of returning a short count.
  return n;
}

int FdOutBuf::sync() {
  drain();
  return 0;
}

}  // namespace gorimon
