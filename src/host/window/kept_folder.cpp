#include "host/window/kept_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "host/out_file.h"

namespace gorimon {

namespace {

// Creates the folder and any missing parents, private to the user as the
// XDG rules ask.
bool MakeFolders(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) return false;
  if (!S_ISDIR(st.st_mode)) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

// Temporary files of writers that died before their rename. A writer holds
// a lock on its temporary file until it is renamed or removed (the system
// drops it when the writer dies): a file nobody holds is a leftover, one
// that is held belongs to a writer still at work and is left alone.
void RemoveLeftovers(int dirFd, const std::string& prefix) {
  int copy = dup(dirFd);
  if (copy < 0) return;
  DIR* d = fdopendir(copy);
  if (!d) {
    close(copy);
    return;
  }
  while (dirent* e = readdir(d)) {
    if (std::strncmp(e->d_name, prefix.c_str(), prefix.size()) != 0) continue;
    Fd fd(openat(dirFd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (fd.get() >= 0 && flock(fd.get(), LOCK_EX | LOCK_NB) != 0) continue;  // its writer is at work
    unlinkat(dirFd, e->d_name, 0);  // a leftover (or a link, which no writer makes)
  }
  closedir(d);
}

}  // namespace

Fd::~Fd() {
  if (fd_ >= 0) close(fd_);
}

std::string Reason(int error) { return std::strerror(error); }

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool ReplaceFile(int dirFd, const std::string& dir, const std::string& name, std::string_view text,
                 SaveInProgress& saving, std::string* error) {
  const std::string leftover = name + ".tmp-";
  RemoveLeftovers(dirFd, leftover);
  std::string temp = dir + "/" + leftover + "XXXXXX";
  Fd fd(mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) return *error = Reason(errno), false;
  while (flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
  }
  // fsync reports what the disk could not take; the lock stays on until the
  // file has its name.
  bool ok = WriteAll(fd.get(), text) && fsync(fd.get()) == 0;
  int e = errno;
  if (ok && rename(temp.c_str(), (dir + "/" + name).c_str()) != 0) {
    ok = false;
    e = errno;
  }
  if (!ok) {
    unlink(temp.c_str());
    return *error = Reason(e), false;
  }
  saving.stored();
  fsync(dirFd);  // so the rename itself outlives a crash
  return true;
}

Slurp ReadKeptFile(int dirFd, const std::string& name, size_t limit, std::string* text, int* error) {
  text->clear();
  Fd fd(openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    *error = errno;
    return errno == ENOENT || errno == ENOTDIR ? Slurp::kMissing : Slurp::kUnreadable;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return Slurp::kNotAFile;
  if (static_cast<uint64_t>(st.st_size) > limit) return Slurp::kTooLarge;
  char buf[65536];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return *error = errno, Slurp::kUnreadable;
    if (n == 0) return Slurp::kText;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > limit) return Slurp::kTooLarge;
  }
}

bool LockedFolder::lock(const std::string& dir, std::string* error) {
  if (!MakeFolders(dir)) return *error = "cannot create the folder " + dir + ": " + Reason(errno), false;
  fd_ = std::make_unique<Fd>(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd_->get() < 0) return *error = "cannot open the folder " + dir + ": " + Reason(errno), false;
  while (flock(fd_->get(), LOCK_EX) != 0)
    if (errno != EINTR) return *error = "cannot lock the folder " + dir + ": " + Reason(errno), false;
  return true;
}

}  // namespace gorimon
