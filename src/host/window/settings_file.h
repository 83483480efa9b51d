// The window's settings, in a file a person can edit (host/settings.h):
// $XDG_CONFIG_HOME/gorimon/settings.ini (~/.config by default).
#pragma once

#include <iosfwd>
#include <string>

#include "host/settings.h"

namespace gorimon {

class SettingsFile {
 public:
  // Warnings, one line each, go to `warnings`.
  SettingsFile(std::string path, std::ostream& warnings);

  // Where the file lives for this user; empty when neither XDG_CONFIG_HOME
  // nor a home folder is known.
  static std::string DefaultPath();

  // The settings kept, over the defaults. A missing file is the defaults;
  // one that cannot be read, is no settings file or holds a bad value is
  // one warning and the defaults (for that value).
  Settings load();
  // Writes `s` if it differs from what was loaded or saved last: the text
  // as it was with the values changed, in a temporary file renamed over the
  // old one, so the file always holds the old settings or the new. A
  // failure costs only the keeping: one warning, however many fail.
  void save(const Settings& s);

 private:
  std::string path_;
  std::ostream& warnings_;
  std::string text_;  // the file as last read or written
  Settings kept_;
  bool warned_ = false;
};

}  // namespace gorimon
