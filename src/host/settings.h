// The player's settings, kept between runs as text a person can read and
// edit: `key = value` lines, comments from a '#', blank lines. The window
// keeps them in a file (host/window/settings_file.h), the page its sound in
// the browser's storage; both read and write them through here, so a value
// means the same in each.
//
// A setting is one row of kSettingKeys: its name, the comment written above
// it in a new file, and how its value is read and written. A new setting
// (a player's name, say) is a field of Settings and a row there.
//
// Reading takes what it can: a line that is no setting, or a value out of
// range, leaves that setting at its default and is told in one warning for
// the whole text; a name it does not know is someone else's and is kept.
// Writing keeps the text as the person left it (comments, order, names it
// does not know) and changes only the values, adding the settings it lacks.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "state/texts.h"

namespace gorimon {

// How loud the cues are: a volume in percent, in steps the keys move it by,
// and a mute that keeps the volume for when the sound comes back.
struct SoundLevel {
  static constexpr int kStep = 10;
  bool muted = false;
  int volume = 100;  // 0..100
  // What is heard, 0..100.
  int heard() const { return muted ? 0 : volume; }
  // The samples' factor: the square of what is heard, so that each step
  // sounds about as much quieter as the one before.
  double gain() const { return heard() * heard() / 10000.0; }
  bool operator==(const SoundLevel&) const = default;
};

enum class SoundChange { ToggleMute, Louder, Quieter };
// A change from a key or a button: louder and quieter move the volume a
// step (and bring a muted sound back).
SoundLevel Changed(SoundLevel level, SoundChange change);

struct Settings {
  Language language = Language::Japanese;
  int scale = 1;  // the window's picture, 1..8 times
  bool fullscreen = false;
  SoundLevel sound;
  std::string name;  // the player's name on the boards (host/player_name.h); empty: none chosen
  bool operator==(const Settings&) const = default;
};

struct SettingKey {
  std::string_view name;
  const char* comment;  // above it in a new file
  // False when the value is none this setting takes.
  bool (*read)(std::string_view value, Settings& s);
  std::string (*write)(const Settings& s);
  const char* takes;  // what the value may be, for the warning
};
extern const SettingKey kSettingKeys[6];

// Reads the settings from `text` over the defaults; a warning (one line,
// without the file's name) when something could not be read, else empty.
Settings ReadSettings(std::string_view text, std::string* warning);

// `old` with the values of `keys` (every setting when empty) set to those of
// `settings`, the missing ones added; a new file's text when `old` is empty.
std::string WriteSettings(const Settings& settings, std::string_view old = {},
                          std::initializer_list<std::string_view> keys = {});

// Text longer than this is no settings file.
constexpr size_t kMaxSettingsBytes = 64 * 1024;

}  // namespace gorimon
