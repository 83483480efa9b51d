/*
 * Reads and writes the player's settings as editable `name = value` text, and moves the sound
 * level by a key's step. Text is split into Line records, whose name() and value() trim blanks and
 * skip comments. ReadSettings passes each value to its kSettingKeys row's read function, working
 * on a copy of the settings. WriteSettings rewrites only the value part of matching lines with
 * each row's write function, and appends the rows it did not find. Both treat text that holds a
 * NUL byte or exceeds kMaxSettingsBytes as no file at all.
 */
#include "host/settings.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "host/player_name.h"

namespace gorimon {

// Louder rounds up to the next multiple of kStep and Quieter down to the one below, so 35 goes to
// 40 or 30, and 40 goes to 50 or 30; 100 made louder is clamped back to 100.
SoundLevel Changed(SoundLevel level, SoundChange change) {
  switch (change) {
    case SoundChange::ToggleMute: level.muted = !level.muted; break;
    case SoundChange::Louder:
    case SoundChange::Quieter: {
      // From a volume between steps, the next step in that direction.
      const int step = SoundLevel::kStep, v = level.volume;
      const int next = change == SoundChange::Louder ? (v / step + 1) * step : (v - 1) / step * step;
      // Quieter from 0 stays 0, and either direction unmutes even when the volume does not move.
      level.volume = std::clamp(v == 0 && change == SoundChange::Quieter ? 0 : next, 0, 100);
      level.muted = false;
      break;
    }
  }
  return level;
}

namespace {

// Strips spaces, tabs and carriage returns at both ends, so a file saved with CRLF line ends reads
// like one with plain newlines.
std::string_view Trim(std::string_view s) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

// Only these exact lowercase words count; "Yes" or "y" gives nullopt, which the caller reports as
// a bad value.
std::optional<bool> ReadYesNo(std::string_view v) {
  for (std::string_view yes : {"yes", "true", "on", "1"})
    if (v == yes) return true;
  for (std::string_view no : {"no", "false", "off", "0"})
    if (v == no) return false;
  return std::nullopt;
}

// from_chars must consume the whole value, so "5x" and "+5" are rejected, as is any number outside
// low..high or too large for int.
std::optional<int> ReadNumber(std::string_view v, int low, int high) {
  int n = 0;
  const auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
  if (error != std::errc() || end != v.data() + v.size() || n < low || n > high) return std::nullopt;
  return n;
}

const char* YesNo(bool b) { return b ? "yes" : "no"; }

// A line as the person wrote it: a setting's name and value, or anything else
// (blank, a comment, a line that is no setting).
struct Line {
  std::string text;
  // Empty for a blank line, a comment line or a line without '='; callers use an empty name to
  // tell settings from other lines.
  std::string_view name() const {
    const std::string_view t = Trim(text);
    const size_t eq = t.find('=');
    if (t.empty() || t[0] == '#' || eq == std::string_view::npos) return {};
    return Trim(t.substr(0, eq));
  }
  std::string_view value() const {
    std::string_view t = Trim(text);
    t = t.substr(t.find('=') + 1);
    // A '#' with no space before it stays in the value, so `name = A#1` reads as A#1.
    if (const size_t hash = t.find(" #"); hash != std::string_view::npos) t = t.substr(0, hash);  // a comment after it
    return Trim(t);
  }
};

// Splits on '\n' and drops it; a final newline adds no empty line, and a '\r' stays in the text
// for Trim to remove.
std::vector<Line> Lines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.push_back({std::string(text.substr(0, nl))});
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
  }
  return lines;
}

bool Damaged(std::string_view text) {
  return text.size() > kMaxSettingsBytes || text.find('\0') != std::string_view::npos;
}

const SettingKey* KeyNamed(std::string_view name) {
  for (const SettingKey& k : kSettingKeys)
    if (k.name == name) return &k;
  return nullptr;
}

}  // namespace

// Rows are matched by exact name, and WriteSettings appends missing ones in this order; each read
// changes its field only when it accepts the value, and returns whether it did.
const SettingKey kSettingKeys[6] = {
    {"language", "The game's texts: ja (Japanese, as designed) or en (English).",
     [](std::string_view v, Settings& s) {
       const std::optional<Language> l = LanguageFromTag(v);
       if (l) s.language = *l;
       return l.has_value();
     },
     [](const Settings& s) { return std::string(LanguageTag(s.language)); }, "ja or en"},
    {"scale", "The window's picture enlarged this many times, 1 to 8.",
     [](std::string_view v, Settings& s) {
       const std::optional<int> n = ReadNumber(v, 1, 8);
       if (n) s.scale = *n;
       return n.has_value();
     },
     [](const Settings& s) { return std::to_string(s.scale); }, "a whole number from 1 to 8"},
    {"fullscreen", "Start in fullscreen: yes or no (F11 switches it).",
     [](std::string_view v, Settings& s) {
       const std::optional<bool> b = ReadYesNo(v);
       if (b) s.fullscreen = *b;
       return b.has_value();
     },
     [](const Settings& s) { return std::string(YesNo(s.fullscreen)); }, "yes or no"},
    {"muted", "The sound off: yes or no (M switches it).",
     [](std::string_view v, Settings& s) {
       const std::optional<bool> b = ReadYesNo(v);
       if (b) s.sound.muted = *b;
       return b.has_value();
     },
     [](const Settings& s) { return std::string(YesNo(s.sound.muted)); }, "yes or no"},
    {"volume", "How loud, in percent: 0 to 100 (- and + move it by 10).",
     [](std::string_view v, Settings& s) {
       const std::optional<int> n = ReadNumber(v, 0, 100);
       if (n) s.sound.volume = *n;
       return n.has_value();
     },
     [](const Settings& s) { return std::to_string(s.sound.volume); }, "a whole number from 0 to 100"},
    {"name", "Your name in the hall of fame and on a board: 1 to 16 characters (empty: the account's).",
     [](std::string_view v, Settings& s) {
       std::string why;
       // An empty value clears the name and counts as read; any other value goes to
       // NormalisePlayerName, whose result decides whether the line is accepted.
       if (v.empty()) return s.name.clear(), true;
       return NormalisePlayerName(std::string(v), &s.name, &why);
     },
     [](const Settings& s) { return s.name; }, "1 to 16 printable characters"},
};

Settings ReadSettings(std::string_view text, std::string* warning) {
  Settings s;
  warning->clear();
  if (Damaged(text)) {
    *warning = "this is no settings file (binary or too long); using the defaults";
    return s;
  }
  // Only the first problem is spelled out, and bad counts them all, so three bad lines give the
  // first one's text followed by " (and 2 more)".
  std::string first;
  int bad = 0, number = 0;
  for (const Line& line : Lines(text)) {
    ++number;
    const std::string_view t = Trim(line.text);
    if (t.empty() || t[0] == '#') continue;
    const std::string_view name = line.name();
    if (name.empty()) {
      if (bad++ == 0) first = "line " + std::to_string(number) + " is no 'name = value' setting";
      continue;
    }
    const SettingKey* key = KeyNamed(name);
    if (!key) continue;  // a setting of another version, or someone else's
    // Reading into a copy means a rejected value keeps whatever earlier lines set; when a name
    // appears twice, the last accepted value wins.
    Settings tried = s;
    if (key->read(line.value(), tried)) {
      s = tried;
    } else if (bad++ == 0) {
      first = "line " + std::to_string(number) + ": " + std::string(name) + " takes " + key->takes + ", not '" +
              std::string(line.value()) + "' (its default is used)";
    }
  }
  if (bad > 0) *warning = first + (bad > 1 ? " (and " + std::to_string(bad - 1) + " more)" : "");
  return s;
}

std::string WriteSettings(const Settings& settings, std::string_view old,
                          std::initializer_list<std::string_view> keys) {
  auto wanted = [&](std::string_view name) {
    return keys.size() == 0 || std::find(keys.begin(), keys.end(), name) != keys.end();
  };
  std::vector<Line> lines;
  // An empty or damaged old text is dropped whole and replaced by a fresh header.
  if (!old.empty() && !Damaged(old)) {
    lines = Lines(old);
  } else {
    lines.push_back({"# gorimon's settings, kept between runs: one 'name = value' a line, '#' starts a comment."});
    lines.push_back({"# The game rewrites a value as it changes (F11, M, - and +, the window's size, an option"});
    lines.push_back({"# given on the command line) and leaves the rest of this file as it is."});
  }
  for (const SettingKey& key : kSettingKeys) {
    if (!wanted(key.name)) continue;
    const std::string value = key.write(settings);
    bool found = false;
    // Every line with this name is rewritten, duplicates included.
    for (Line& line : lines) {
      if (line.name() != key.name) continue;
      found = true;
      // The value replaced; what stands around it (spacing, a comment) kept.
      const std::string_view t = line.text;
      // For `volume = 70  # loud` set to 80: from skips to the '7', to stops at the space before
      // '#' and backs over blanks to just past the '0', giving `volume = 80  # loud`.
      size_t from = t.find('=') + 1;
      while (from < t.size() && (t[from] == ' ' || t[from] == '\t')) ++from;
      size_t to = std::min(t.find(" #", from), t.size());
      while (to > from && (t[to - 1] == ' ' || t[to - 1] == '\t' || t[to - 1] == '\r')) --to;
      line.text = std::string(t.substr(0, from)) + value + std::string(t.substr(to));
    }
    // A setting missing from the file is appended after a blank line, with its comment above it.
    if (found) continue;
    lines.push_back({""});
    lines.push_back({std::string("# ") + key.comment});
    lines.push_back({std::string(key.name) + " = " + value});
  }
  std::string text;
  for (const Line& line : lines) text += line.text + "\n";
  return text;
}

}  // namespace gorimon
