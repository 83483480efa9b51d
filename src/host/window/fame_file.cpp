// The hall of fame beside the high score (host/window/high_score_file.h):
// the table and the recording of each entry, under the folder's one lock.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <ostream>

#include "host/window/high_score_file.h"
#include "host/window/kept_folder.h"

namespace gorimon {

namespace {

// Ten lines of a few dozen bytes: anything far larger is no table.
constexpr size_t kMaxFameBytes = 64 * 1024;
// A best game longer than this (hundreds of hours of play) is left out.
constexpr size_t kMaxKeptGameBytes = size_t{256} << 20;
constexpr const char* kDamagedMark = ".damaged-";

bool Exists(int dirFd, const std::string& name) {
  struct stat st;
  return fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// A file name no other entry has: when it ended, its score, this process.
std::string NewRecordingId(int dirFd, int64_t when, int score) {
  const std::string base = std::string(kFameRecordingPrefix) + std::to_string(when) + "-" + std::to_string(score) +
                           "-" + std::to_string(getpid());
  std::string id = base + ".txt";
  for (int n = 2; Exists(dirFd, id); ++n) id = base + "-" + std::to_string(n) + ".txt";
  return id;
}

}  // namespace

void HighScoreFile::warnFame(const std::string& message) {
  if (!std::exchange(fameWarned_, true)) warnings_ << "gorimon: " << message << "\n";
}

// A damaged table goes aside under a name of its own, never over another:
// what it held may still be read by a person. False when it cannot move.
bool HighScoreFile::setAside(int dirFd, const std::string& why) {
  char stamp[32] = "";
  const std::time_t now = std::time(nullptr);
  if (const std::tm* local = std::localtime(&now)) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", local);
  const std::string base = std::string(kFameName) + kDamagedMark + stamp;
  std::string aside = base;
  for (int n = 2;; ++n) {
    int moved = renameat2(dirFd, kFameName, dirFd, aside.c_str(), RENAME_NOREPLACE);
    if (moved != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
      moved = linkat(dirFd, kFameName, dirFd, aside.c_str(), 0);
      if (moved == 0) unlinkat(dirFd, kFameName, 0);
    }
    if (moved == 0) break;
    if (errno != EEXIST) {
      warnFame(dir_ + "/" + kFameName + " is no hall of fame (" + why + ") and cannot be moved aside: " +
               Reason(errno) + "; no game enters it");
      return false;
    }
    aside = base + "-" + std::to_string(n);
  }
  warnFame(dir_ + "/" + kFameName + " is no hall of fame (" + why + "): kept as " + dir_ + "/" + aside +
           ", and a new one begun");
  return true;
}

std::optional<std::vector<FameEntry>> HighScoreFile::readFame(int dirFd, bool upgrade) {
  std::string text, why;
  int error = 0;
  switch (ReadKeptFile(dirFd, kFameName, kMaxFameBytes, &text, &error)) {
    case Slurp::kMissing: return upgrade ? fameFromBestGame(dirFd) : std::vector<FameEntry>();
    case Slurp::kUnreadable:
      warnFame("cannot read the hall of fame in " + dir_ + "/" + kFameName + ": " + Reason(error));
      return std::nullopt;
    case Slurp::kNotAFile: why = "not a regular file"; break;
    case Slurp::kTooLarge: why = "far larger than a table of ten"; break;
    case Slurp::kText:
      if (std::optional<std::vector<FameEntry>> table = ParseFame(text, &why)) return table;
      break;
  }
  if (!setAside(dirFd, why)) return std::nullopt;
  return upgrade ? fameFromBestGame(dirFd) : std::vector<FameEntry>();
}

// No table yet: the best game kept by an earlier version is the first
// entry, so that upgrading loses nothing.
std::vector<FameEntry> HighScoreFile::fameFromBestGame(int dirFd) {
  std::string text, recording;
  int error = 0;
  const std::string scoreName = path_.substr(path_.rfind('/') + 1);
  if (ReadKeptFile(dirFd, scoreName, 64, &text, &error) != Slurp::kText) return {};
  const std::optional<int> score = ParseHighScore(text);
  if (!score || *score <= 0) return {};
  struct stat st;
  if (ReadKeptFile(dirFd, kBestGameName, kMaxKeptGameBytes, &recording, &error) != Slurp::kText ||
      fstatat(dirFd, kBestGameName, &st, 0) != 0)
    return {};
  FameEntry entry;
  entry.score = *score;
  entry.when = st.st_mtime;
  entry.name = name_;
  if (finder_) {
    if (const std::optional<EndedGameFacts> found = finder_(recording, *score)) {
      entry.day = found->day;
      entry.startMs = found->startMs;
      entry.lengthMs = found->lengthMs;
    }
  }
  entry.recording = NewRecordingId(dirFd, entry.when, entry.score);
  std::string fault;
  {
    SaveInProgress saving("a game of the hall of fame");
    if (!ReplaceFile(dirFd, dir_, entry.recording, recording, saving, &fault)) {
      warnFame("cannot keep the best game in the hall of fame in " + dir_ + ": " + fault);
      return {};
    }
  }
  std::vector<FameEntry> table{entry};
  SaveInProgress saving("the hall of fame");
  if (!ReplaceFile(dirFd, dir_, kFameName, FormatFame(table), saving, &fault)) {
    unlinkat(dirFd, entry.recording.c_str(), 0);
    warnFame("cannot save the hall of fame in " + dir_ + "/" + kFameName + ": " + fault);
    return {};
  }
  return table;
}

// Recordings no entry names: of entries that fell out, or of a writer that
// died between its recording and the table. While a damaged table lies
// aside, its recordings are left for a person to look at.
void HighScoreFile::sweepFame(int dirFd, const std::vector<FameEntry>& table) {
  const int copy = dup(dirFd);
  if (copy < 0) return;
  DIR* d = fdopendir(copy);
  if (!d) {
    close(copy);
    return;
  }
  std::vector<std::string> unnamed;
  bool damagedAside = false;
  const std::string fame(kFameName), prefix(kFameRecordingPrefix);
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.rfind(fame + kDamagedMark, 0) == 0) damagedAside = true;
    if (name.rfind(prefix, 0) != 0 || name.find(".tmp-") != std::string::npos || !IsRecordingId(name)) continue;
    if (std::none_of(table.begin(), table.end(), [&](const FameEntry& f) { return f.recording == name; }))
      unnamed.push_back(name);
  }
  closedir(d);
  if (damagedAside) return;
  for (const std::string& name : unnamed) unlinkat(dirFd, name.c_str(), 0);
}

void HighScoreFile::beginFame(int dirFd) {
  if (Exists(dirFd, kFameName)) return;
  SaveInProgress saving("the hall of fame");
  std::string error;
  if (!ReplaceFile(dirFd, dir_, kFameName, FormatFame({}), saving, &error))
    warnFame("cannot save the hall of fame in " + dir_ + "/" + kFameName + ": " + error);
}

void HighScoreFile::enterFame(const EndedGame& game) {
  if (path_.empty() || game.score <= 0) return;
  LockedFolder folder;
  std::string error;
  if (!folder.lock(dir_, &error)) return warnFame(error);
  // No upgrade here: the best game kept now may be this very game's.
  std::optional<std::vector<FameEntry>> table = readFame(folder.fd(), false);
  if (!table || FameRank(*table, std::min(game.score, kMaxHighScore)) == 0) return;
  FameEntry entry{std::min(game.score, kMaxHighScore), game.day, static_cast<int64_t>(std::time(nullptr)),
                  game.lengthMs, game.startMs, "", name_};
  entry.recording = NewRecordingId(folder.fd(), entry.when, entry.score);
  {
    SaveInProgress saving("a game of the hall of fame");
    if (!ReplaceFile(folder.fd(), dir_, entry.recording, game.recording(), saving, &error))
      return warnFame("cannot keep a game in the hall of fame in " + dir_ + ": " + error);
  }
  std::vector<std::string> dropped;
  EnterFame(*table, entry, &dropped);
  {
    SaveInProgress saving("the hall of fame");
    if (!ReplaceFile(folder.fd(), dir_, kFameName, FormatFame(*table), saving, &error)) {
      unlinkat(folder.fd(), entry.recording.c_str(), 0);
      return warnFame("cannot save the hall of fame in " + dir_ + "/" + kFameName + ": " + error);
    }
  }
  for (const std::string& id : dropped) unlinkat(folder.fd(), id.c_str(), 0);
  sweepFame(folder.fd(), *table);
}

std::optional<std::vector<FameEntry>> HighScoreFile::fame() {
  if (path_.empty()) return std::vector<FameEntry>();
  struct stat st;
  if (stat(dir_.c_str(), &st) != 0) return std::vector<FameEntry>();  // nothing kept yet: nothing to make
  LockedFolder folder;
  std::string error;
  if (!folder.lock(dir_, &error)) return warnFame(error), std::nullopt;
  return readFame(folder.fd(), true);
}

}  // namespace gorimon
