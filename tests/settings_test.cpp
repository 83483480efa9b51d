// The settings as text a person edits: read over the defaults, bad values
// told once and left at their defaults, written back keeping the person's
// text; and the sound's steps.
#include "host/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/window/settings_file.h"
#include "support.h"

namespace gorimon {
namespace {

// Counts line ends; each message the file prints is one line, so this counts warnings.
long Lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

// Reads through ReadSettings and passes the warning out only when asked for.
Settings Read(const std::string& text, std::string* warning = nullptr) {
  std::string w;
  Settings s = ReadSettings(text, &w);
  if (warning) *warning = w;
  return s;
}

TEST(Settings, ANewFileReadsBackToWhatWasWritten) {
  Settings s;
  s.language = Language::English;
  s.scale = 3;
  s.fullscreen = true;
  s.sound = {true, 40};
  const std::string text = WriteSettings(s);
  std::string warning;
  // Every setting moved off its default must come back the same, with no warning.
  EXPECT_EQ(Read(text, &warning), s) << text;
  EXPECT_EQ(warning, "");
  EXPECT_NE(text.find("\nvolume = 40\n"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "a new file opens with a word on what it is";
  // Empty text and text with only comments and blank lines both read as all defaults.
  EXPECT_EQ(Read(""), Settings());
  EXPECT_EQ(Read("# nothing set\n\n"), Settings());
}

// What a person wrote stays as it was: comments, order, spacing, line ends,
// a trailing comment, names of other versions; only the values change.
TEST(Settings, WritingKeepsThePersonsText) {
  // CRLF line ends, squeezed and padded spacing, a trailing comment and a key the reader does not
  // set (player) all have to survive the write.
  const std::string mine =
      "# mine\r\n"
      "volume=70   # quieter at night\r\n"
      "player = Gorimon\r\n"
      "  language   =   en\r\n"
      "\r\n";
  std::string warning;
  Settings s = Read(mine, &warning);
  EXPECT_EQ(warning, "");
  EXPECT_EQ(s.sound.volume, 70);
  EXPECT_EQ(s.language, Language::English);
  s.sound.volume = 60;
  s.sound.muted = true;
  const std::string written = WriteSettings(s, mine);
  // The cut is at the first "\n\n# ", where the writer's additions begin; the person's text ends
  // in CRLF CRLF, so the kept part ends with a lone \r.
  EXPECT_EQ(written.substr(0, written.find("\n\n# ")),
            "# mine\r\n"
            "volume=60   # quieter at night\r\n"
            "player = Gorimon\r\n"
            "  language   =   en\r\n"
            "\r")
      << written;
  // Settings absent from the person's text are appended, with plain \n line ends.
  EXPECT_NE(written.find("\nmuted = yes\n"), std::string::npos) << "the missing ones are added";
  EXPECT_EQ(Read(written), s);
  EXPECT_EQ(WriteSettings(s, written), written) << "nothing changes a second time";
}

// Each fault leaves its own setting at the default, the rest read; one
// warning says where the first was and how many more.
TEST(Settings, ABadValueIsOneWarningAndItsDefault) {
  // Every case also sets scale = 2, checking that a good line still reads beside a bad one; each
  // warning is matched by its start only.
  struct Case {
    const char* text;
    const char* warning;  // the start of it
  } cases[] = {
      {"volume = loud\nscale = 2\n", "line 1: volume takes a whole number from 0 to 100, not 'loud'"},
      {"scale = 2\nvolume = 101\n", "line 2: volume takes a whole number from 0 to 100, not '101'"},
      {"scale = 2\nfullscreen = maybe\n", "line 2: fullscreen takes yes or no, not 'maybe'"},
      {"scale = 2\nlanguage = fr\n", "line 2: language takes ja or en, not 'fr'"},
      {"scale = 2\nscale = 9\n", "line 2: scale takes a whole number from 1 to 8, not '9'"},
      {"scale = 2\njust words\n", "line 2 is no 'name = value' setting"},
      {"scale = 2\nvolume = -5\nmuted = 2\n", "line 2: volume takes"},
  };
  for (const Case& c : cases) {
    std::string warning;
    const Settings s = Read(c.text, &warning);
    EXPECT_EQ(warning.rfind(c.warning, 0), 0u) << c.text << "-> " << warning;
    EXPECT_EQ(s.scale, 2) << c.text;
    EXPECT_EQ(s.sound, SoundLevel()) << c.text;
    EXPECT_EQ(s.language, Language::Japanese) << c.text;
    EXPECT_FALSE(s.fullscreen) << c.text;
  }
  // Three bad lines: the first is named, the other two only counted.
  std::string warning;
  Read("volume = -5\nmuted = 2\nfoo\n", &warning);
  EXPECT_NE(warning.find("(and 2 more)"), std::string::npos) << warning;
}

TEST(Settings, ADamagedFileIsTheDefaultsAndIsWrittenAfresh) {
  // NUL and control bytes (the explicit length 15 keeps the \0 in the string), 70000 bytes with no
  // line end, and text that passes kMaxSettingsBytes. Each reads as defaults with a warning, and
  // writing over it yields a fresh file that keeps none of it.
  for (const std::string& damaged : {std::string("volume = 10\n\0\x01\x02", 15), std::string(70000, 'x'),
                                     "volume = 10\n" + std::string(kMaxSettingsBytes, '#')}) {
    std::string warning;
    EXPECT_EQ(Read(damaged, &warning), Settings());
    EXPECT_NE(warning, "");
    const std::string fresh = WriteSettings(Settings(), damaged);
    EXPECT_EQ(fresh, WriteSettings(Settings()));
  }
}

TEST(Settings, AHostWritesOnlyItsOwn) {
  Settings s;
  s.sound = {false, 30};
  // The third argument lists the keys this host owns; settings outside it are left out of the
  // text.
  const std::string text = WriteSettings(s, "", {"muted", "volume"});
  EXPECT_EQ(text.find("language"), std::string::npos) << text;
  EXPECT_EQ(text.find("scale"), std::string::npos) << text;
  EXPECT_EQ(Read(text).sound, s.sound);
}

TEST(SoundLevel, StepsAndMute) {
  struct Case {
    SoundLevel from;
    SoundChange change;
    SoundLevel to;
  } cases[] = {
      {{false, 100}, SoundChange::Louder, {false, 100}},  {{false, 100}, SoundChange::Quieter, {false, 90}},
      {{false, 95}, SoundChange::Quieter, {false, 90}},   {{false, 95}, SoundChange::Louder, {false, 100}},
      {{false, 5}, SoundChange::Quieter, {false, 0}},     {{false, 0}, SoundChange::Quieter, {false, 0}},
      {{false, 0}, SoundChange::Louder, {false, 10}},     {{true, 50}, SoundChange::Louder, {false, 60}},
      {{true, 50}, SoundChange::Quieter, {false, 40}},    {{false, 50}, SoundChange::ToggleMute, {true, 50}},
      {{true, 50}, SoundChange::ToggleMute, {false, 50}},
  };
  // Louder and Quieter move to the next multiple of 10 and stop at 0 and 100: 95 goes to 90 or
  // 100, 5 to 0. On a muted level either step unmutes, then steps; ToggleMute keeps the volume.
  for (const Case& c : cases) {
    const SoundLevel got = Changed(c.from, c.change);
    EXPECT_EQ(got, c.to) << c.from.muted << " " << c.from.volume << " -> " << got.muted << " " << got.volume;
  }
  // heard() is 0 when muted and the volume otherwise.
  EXPECT_EQ((SoundLevel{true, 80}.heard()), 0);
  EXPECT_EQ((SoundLevel{false, 80}.heard()), 80);
}

// The window's file: where it lives, read over the defaults, written whole
// in one step, and what goes wrong said once.
TEST(SettingsFile, ReadWriteAndFaults) {
  // mkdtemp fills in the XXXXXX; the path below it puts two folders that do not yet exist in front
  // of the file.
  char dir[] = "/tmp/gorimon-settings-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string path = std::string(dir) + "/config/gorimon/settings.ini";
  std::ostringstream said;
  SettingsFile file(path, said);
  EXPECT_EQ(file.load(), Settings()) << "no file: the defaults";
  Settings s;
  // Saving all defaults writes no file.
  file.save(s);
  EXPECT_NE(access(path.c_str(), F_OK), 0) << "nothing to keep, nothing written";
  s.sound = {true, 70};
  file.save(s);
  EXPECT_EQ(test::Slurp(path), WriteSettings(s)) << "the folders made, the file written";
  // Appends a bad volume after the good one; the new load keeps muted 70 and says one line naming
  // the path and the line.
  std::ofstream(path, std::ios::app) << "volume = loud\n";
  SettingsFile again(path, said);
  EXPECT_EQ(again.load().sound, (SoundLevel{true, 70})) << "a bad value counts for nothing";
  EXPECT_NE(said.str().find(path + ": line "), std::string::npos) << said.str();
  EXPECT_EQ(Lines(said.str()), 1) << said.str();
  s.sound.volume = 40;
  // Saving rewrites the bad line in place with the new value.
  again.save(s);
  EXPECT_EQ(Read(test::Slurp(path)).sound, (SoundLevel{true, 40}));
  EXPECT_NE(test::Slurp(path).find("volume = 40\n"), std::string::npos) << "the bad line, rewritten";
  // A folder in its place: one warning reading, one however many saves fail.
  said.str("");
  // settings.ini is itself a folder here, so the read fails and so does every save.
  const std::string blocked = std::string(dir) + "/blocked/settings.ini";
  ASSERT_EQ(mkdir((std::string(dir) + "/blocked").c_str(), 0700), 0);
  ASSERT_EQ(mkdir(blocked.c_str(), 0700), 0);
  SettingsFile bad(blocked, said);
  EXPECT_EQ(bad.load(), Settings());
  s.scale = 3;
  bad.save(s);
  s.scale = 4;
  bad.save(s);
  // Two lines in all: one for the read, one for both failed saves.
  EXPECT_EQ(Lines(said.str()), 2) << said.str();
  EXPECT_NE(said.str().find("is not a file"), std::string::npos) << said.str();
  EXPECT_NE(said.str().find("cannot keep the settings"), std::string::npos) << said.str();
  // Deletes the temporary tree, the blocked folders with it.
  std::system(("rm -rf " + std::string(dir)).c_str());
}

TEST(SettingsFile, WhereItLives) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  const std::string saved = config ? config : "";
  // An absolute XDG_CONFIG_HOME is taken as given.
  setenv("XDG_CONFIG_HOME", "/x/config", 1);
  EXPECT_EQ(SettingsFile::DefaultPath(), "/x/config/gorimon/settings.ini");
  setenv("XDG_CONFIG_HOME", "relative", 1);  // invalid: ignored
  const char* home = std::getenv("HOME");
  // A relative XDG_CONFIG_HOME falls back to $HOME/.config; checked only when HOME is itself
  // absolute.
  if (home && home[0] == '/') {
    EXPECT_EQ(SettingsFile::DefaultPath(), std::string(home) + "/.config/gorimon/settings.ini");
  }
  // Puts XDG_CONFIG_HOME back as it was, unset if it was unset, so later tests see the real
  // environment.
  if (config)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace gorimon
