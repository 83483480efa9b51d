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
#include "host/window/kept_folder.h"
#include "host/window/signals.h"

namespace gorimon {

namespace {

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
  // Before this run can replace the best game: a best game kept by an
  // earlier version goes into the hall of fame now.
  if (stored_ > 0 && !std::exchange(fameLooked_, true)) fame();
  return stored_;
}

std::vector<GuardedFile> HighScoreFile::KeptFiles() {
  const std::string path = DefaultPath();
  if (path.empty()) return {};
  const std::string dir = FolderOf(path) + "/";
  std::vector<GuardedFile> kept{{path, "the high score the game keeps"},
                                 {dir + kBestGameName, "the recording of the best game, which the game keeps"},
                                 {dir + kLastGameName, "the recording of the last game, which the game keeps"},
                                 {dir + kFameName, "the hall of fame the game keeps"}};
  // The recordings the table names as it is now; read, never changed here.
  std::string text, error;
  int fd = open((dir + kFameName).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0) {
    struct stat st;
    char buf[4096];
    ssize_t n = 0;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
      while (text.size() < 65536 && ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR)))
        if (n > 0) text.append(buf, static_cast<size_t>(n));
    close(fd);
  }
  if (const std::optional<std::vector<FameEntry>> table = ParseFame(text, &error))
    for (const FameEntry& e : *table) kept.push_back({dir + e.recording, "a recording of the hall of fame the game keeps"});
  return kept;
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
    // A best game with no table beside it is an earlier version's, to be
    // taken into the hall of fame: this one's never is.
    beginFame(folder.fd());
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
