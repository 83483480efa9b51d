#include "host/window/high_score_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>
#include <utility>

#include "host/out_file.h"
#include "host/window/signals.h"

namespace gorimon {

namespace {

class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

struct Stored {
  enum Kind { kMissing, kScore, kNotAScore, kUnreadable } kind;
  int score = 0;
  int error = 0;
};

Stored Parse(std::string_view text) {
  std::optional<int> score = ParseHighScore(text);
  return score ? Stored{Stored::kScore, *score} : Stored{Stored::kNotAScore};
}

Stored Read(const std::string& path) {
  // Non-blocking, so that a pipe put in the file's place cannot stall us.
  Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0)  // no file, or not even its folder: nothing saved yet
    return errno == ENOENT || errno == ENOTDIR ? Stored{Stored::kMissing} : Stored{Stored::kUnreadable, 0, errno};
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {Stored::kNotAScore};
  char buf[32];  // a score is a handful of digits: a full buffer is no score
  size_t n = 0;
  while (n < sizeof buf) {
    ssize_t r = read(fd.get(), buf + n, sizeof buf - n);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return {Stored::kUnreadable, 0, errno};
    if (r == 0) break;
    n += static_cast<size_t>(r);
  }
  if (n == sizeof buf) return {Stored::kNotAScore};
  return Parse(std::string_view(buf, n));
}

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

std::string Reason(int error) { return std::strerror(error); }

// Puts `text` in dir/name in one step: a temporary file beside it, flushed
// to the disk, then renamed over it, so the file always holds the old text
// or the new one. Leftovers of writers that died are removed first.
// `saving` learns when the new text is in place.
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

// The folder of the high score, made if missing, locked for one writer at
// a time: every writer compares with what is stored now and sweeps
// leftovers only under it. The lock is held only while another game writes
// (the system drops it if that game dies), so waiting for it, however busy
// the disk, is right.
class LockedFolder {
 public:
  // False with the message in `error`.
  bool lock(const std::string& dir, std::string* error) {
    if (!MakeFolders(dir)) return *error = "cannot create the folder " + dir + ": " + Reason(errno), false;
    fd_ = std::make_unique<Fd>(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd_->get() < 0) return *error = "cannot open the folder " + dir + ": " + Reason(errno), false;
    while (flock(fd_->get(), LOCK_EX) != 0)
      if (errno != EINTR) return *error = "cannot lock the folder " + dir + ": " + Reason(errno), false;
    return true;
  }
  int fd() const { return fd_->get(); }

 private:
  std::unique_ptr<Fd> fd_;
};

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

HighScoreFile::HighScoreFile(std::string path, std::ostream& warnings)
    : path_(std::move(path)), dir_(path_.empty() ? std::string() : FolderOf(path_)), warnings_(warnings) {}

std::string HighScoreFile::DefaultPath() {
  std::string base;
  // A relative XDG_STATE_HOME is invalid and to be ignored.
  if (const char* state = std::getenv("XDG_STATE_HOME"); state && state[0] == '/') {
    base = state;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (home && home[0] == '/') base = std::string(home) + "/.local/state";
  }
  return base.empty() ? std::string() : base + "/gorimon/high-score";
}

int HighScoreFile::load() {
  if (path_.empty()) {
    warnOnce("no home folder is known (HOME is not set): the high score lasts until you quit");
    return 0;
  }
  Stored s = Read(path_);
  stored_ = s.kind == Stored::kScore ? s.score : 0;
  if (s.kind == Stored::kUnreadable)
    warnings_ << "gorimon: cannot read the high score in " << path_ << ": " << Reason(s.error) << "; starting from 0\n";
  if (s.kind == Stored::kNotAScore)
    warnings_ << "gorimon: " << path_ << " holds no high score (a whole number from 0 to " << kMaxHighScore
              << "); starting from 0\n";
  return stored_;
}

std::vector<GuardedFile> HighScoreFile::KeptFiles() {
  const std::string path = DefaultPath();
  if (path.empty()) return {};
  const std::string dir = FolderOf(path) + "/";
  return {{path, "the high score the game keeps"},
          {dir + kBestGameName, "the recording of the best game, which the game keeps"},
          {dir + kLastGameName, "the recording of the last game, which the game keeps"}};
}

bool HighScoreFile::save(int score) {
  score = std::min(score, kMaxHighScore);  // what load accepts
  if (path_.empty() || score <= stored_) return false;
  LockedFolder folder;
  {
    SaveInProgress saving("the high score");
    std::string error;
    if (!folder.lock(dir_, &error)) return warnOnce(error), false;
    Stored now = Read(path_);
    if (now.kind == Stored::kScore && now.score >= score) {
      stored_ = now.score;
      return false;
    }
    if (!ReplaceFile(folder.fd(), dir_, path_.substr(path_.rfind('/') + 1), std::to_string(score) + "\n", saving,
                     &error))
      return warnOnce("cannot save the high score in " + path_ + ": " + error), false;
    stored_ = score;
  }
  // The game that set it, in the same step: no other game can store a
  // score (and its recording) between the two.
  if (bestRecording_) {
    SaveInProgress saving("the recording of the best game");
    std::string error;
    if (!ReplaceFile(folder.fd(), dir_, bestName_, bestRecording_(), saving, &error)) warnKeep(bestName_, error);
  }
  return true;
}

void HighScoreFile::keepBestWith(std::string name, std::function<std::string()> recording) {
  bestName_ = std::move(name);
  bestRecording_ = std::move(recording);
}

bool HighScoreFile::keep(const std::string& name, std::string_view text) {
  if (path_.empty()) return false;
  SaveInProgress saving(name == kLastGameName   ? "the recording of the last game"
                        : name == kBestGameName ? "the recording of the best game"
                                                : "a recording");
  LockedFolder folder;
  std::string error;
  if (folder.lock(dir_, &error) && ReplaceFile(folder.fd(), dir_, name, text, saving, &error)) return true;
  warnKeep(name, error);
  return false;
}

void HighScoreFile::warnKeep(const std::string& name, const std::string& error) {
  if (!std::exchange(keepWarned_, true))
    warnings_ << "gorimon: cannot keep " << dir_ << "/" << name << ": " << error << "\n";
}

bool OutputsAreKeptFiles(std::initializer_list<std::pair<OutputFile*, std::string>> outputs) {
  const std::vector<GuardedFile> kept = HighScoreFile::KeptFiles();
  for (const auto& [file, shown] : outputs) {
    const GuardedFile* g = GuardedFileAt(file->id(), kept);
    if (!g) continue;
    std::fprintf(stderr, "gorimon: %s is %s (%s): it would be overwritten\n", shown.c_str(), g->what.c_str(),
                 g->path.c_str());
    for (const auto& output : outputs) output.first->abandon();
    return true;
  }
  return false;
}

void HighScoreFile::warnOnce(const std::string& message) {
  if (std::exchange(warned_, true)) return;
  warnings_ << "gorimon: " << message << "\n";
}

}  // namespace gorimon
