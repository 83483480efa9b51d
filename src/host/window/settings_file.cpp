/*
 * Reads and writes the user's settings file. load() reads it without blocking, parses it with
 * ReadSettings, and keeps both the text and the values. save() builds new text with WriteSettings
 * over that kept text, and writes only when the values differ from the kept ones. Writing goes
 * through a temporary file renamed over the old one, and each problem becomes a line on the
 * warnings stream.
 */
#include "host/window/settings_file.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <utility>

#include "host/out_file.h"

namespace gorimon {

namespace {

enum class Got { kText, kMissing, kNotAFile, kUnreadable };

// The whole file, if it is a regular file of a settings file's size; opened
// without blocking, in case a pipe stands in its place.
Got ReadText(const std::string& path, std::string* text, int* error) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    *error = errno;
    // A missing file, or a non-folder in the path, means the defaults with no warning.
    return errno == ENOENT || errno == ENOTDIR ? Got::kMissing : Got::kUnreadable;
  }
  struct stat st;
  Got got = Got::kText;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) got = Got::kNotAFile;
  char buf[4096];
  // Reading stops once the text is past kMaxSettingsBytes, so at most that plus one buffer is
  // read; a failed fstat or a non-regular file skips the loop.
  while (got == Got::kText && text->size() <= kMaxSettingsBytes) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = errno;
      got = Got::kUnreadable;
    }
    if (n <= 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  close(fd);
  return got;
}

// Creates each prefix that ends before a '/', then dir itself, with mode 0700: for /a/b that is
// /a, then /a/b. Folders that already exist are accepted.
bool MakeFolders(const std::string& dir) {
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    if (mkdir(dir.substr(0, i).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

// `text` in `path` in one step: a temporary file beside it, flushed, then
// renamed over it.
bool Replace(const std::string& path, const std::string& text, std::string* error) {
  const std::string dir = path.substr(0, path.rfind('/'));
  if (!MakeFolders(dir)) return *error = "cannot create " + dir + ": " + std::strerror(errno), false;
  std::string temp = path + ".tmp-XXXXXX";
  const int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return *error = std::strerror(errno), false;
  // fsync makes the contents reach the disk before the rename, and errno is saved before close can
  // change it.
  bool ok = WriteAll(fd, text) && fsync(fd) == 0;
  int e = errno;
  if (close(fd) != 0 && ok) ok = false, e = errno;
  if (ok && rename(temp.c_str(), path.c_str()) != 0) ok = false, e = errno;
  // On any failure the temporary file is removed, and the old settings file stays as it was.
  if (!ok) {
    unlink(temp.c_str());
    *error = std::strerror(e);
  }
  return ok;
}

}  // namespace

SettingsFile::SettingsFile(std::string path, std::ostream& warnings) : path_(std::move(path)), warnings_(warnings) {}

// Tries an absolute XDG_CONFIG_HOME first, then an absolute HOME, then the home folder from the
// password entry.
std::string SettingsFile::DefaultPath() {
  std::string base;
  // A relative XDG_CONFIG_HOME is invalid and to be ignored.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') {
      const passwd* pw = getpwuid(getuid());
      home = pw ? pw->pw_dir : nullptr;
    }
    if (home && home[0] == '/') base = std::string(home) + "/.config";
  }
  return base.empty() ? std::string() : base + "/gorimon/settings.ini";
}

Settings SettingsFile::load() {
  // Reset first, so a file that cannot be read leaves only defaults and no old text behind.
  kept_ = Settings();
  text_.clear();
  if (path_.empty()) return kept_;
  int error = 0;
  std::string text;
  switch (ReadText(path_, &text, &error)) {
    case Got::kMissing: return kept_;
    case Got::kUnreadable:
      warnings_ << "gorimon: cannot read the settings in " << path_ << ": " << std::strerror(error)
                << "; using the defaults\n";
      return kept_;
    case Got::kNotAFile:
      warnings_ << "gorimon: " << path_ << " is not a file; using the default settings\n";
      return kept_;
    case Got::kText: break;
  }
  std::string warning;
  kept_ = ReadSettings(text, &warning);
  if (!warning.empty()) warnings_ << "gorimon: " << path_ << ": " << warning << "\n";
  text_ = std::move(text);
  return kept_;
}

void SettingsFile::save(const Settings& s) {
  if (path_.empty() || s == kept_) return;
  std::string text = WriteSettings(s, text_);
  std::string error;
  if (!Replace(path_, text, &error)) {
    // Only the first failure warns; kept_ and text_ stay unchanged, so the next save tries again.
    if (!std::exchange(warned_, true))
      warnings_ << "gorimon: cannot keep the settings in " << path_ << ": " << error << "\n";
    return;
  }
  text_ = std::move(text);
  kept_ = s;
}

}  // namespace gorimon
