// Output files of replay mode: a trace stream that fails at the first write
// that fails, with its reason, and the file identities that keep one output
// from overwriting the script or another output.
#pragma once

#include <sys/types.h>

#include <optional>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

namespace gorimon {

// The same device and inode are the same file, whatever path or link leads
// there. Only regular files have one here: two names for one terminal or
// pipe are no danger.
struct FileId {
  dev_t dev;
  ino_t ino;
  bool operator==(const FileId&) const = default;
};
std::optional<FileId> IdOfPath(const std::string& path);
std::optional<FileId> IdOfFd(int fd);

// A buffered stream buffer over a file descriptor it does not own. A write
// that fails throws std::system_error with its errno; a stream with
// exceptions(badbit) passes that on to whoever wrote.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd);
  ~FdOutBuf() override;  // flushes what is left, quietly: call pubsync() first to see errors
  FdOutBuf(const FdOutBuf&) = delete;
  FdOutBuf& operator=(const FdOutBuf&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* s, std::streamsize n) override;
  int sync() override;

 private:
  void drain();  // writes the buffer out, or throws
  int fd_;
  std::vector<char> buf_;
};

}  // namespace gorimon
