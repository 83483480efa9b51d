// Output files of a run (traces, recordings, shots): a stream buffer that
// reports the first write that fails, with its reason, the file identities
// that keep one output from overwriting the script or another output, and
// the opening that leaves a file alone until the run knows it may write it.
#pragma once

#include <sys/types.h>

#include <optional>
#include <streambuf>
#include <string>
#include <string_view>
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

// A file that no output may be, whatever name leads there: the game's own
// kept files (the high score, the kept recordings), with what each is.
struct GuardedFile {
  std::string path;
  std::string what;  // "the high score the game keeps"
};
// The guarded file that `id` is, or none.
const GuardedFile* GuardedFileAt(const std::optional<FileId>& id, const std::vector<GuardedFile>& guarded);

// An output file of a run. It is opened without being emptied, so that a
// run that finds it is also its script or another of its outputs can leave
// it as it was (and remove it again if the run made it). Once emptied it is
// written at its end, wherever that is: another program that empties it
// meanwhile (`: > FILE`, a log rotation's copy and truncate) leaves a file
// that starts again from there, not one with a hole of NUL bytes.
class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // "-" is standard output. False, with errno set, when it cannot be opened.
  bool open(const std::string& path);
  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  std::optional<FileId> id() const { return fd_ >= 0 ? IdOfFd(fd_) : std::nullopt; }
  // The run may write it: empties a regular file, and appends from then on.
  // False, with errno set, when it cannot.
  bool start();
  // The run is refused: a file made by open() goes again.
  void abandon();

 private:
  std::string path_;
  int fd_ = -1;
  bool made_ = false;
};

// Writes all of `text` to fd, going on after interrupted and partial
// writes: false, with errno set, when a write fails.
bool WriteAll(int fd, std::string_view text);

// A buffered stream buffer over a file descriptor it does not own. A write
// that fails throws std::system_error with its errno; a stream with
// exceptions(badbit) passes that on to whoever wrote, one without them goes
// bad, and error() keeps the reason.
class FdOutBuf : public std::streambuf {
 public:
  explicit FdOutBuf(int fd);
  int error() const { return error_; }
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
  int error_ = 0;
  std::vector<char> buf_;
};

}  // namespace gorimon
