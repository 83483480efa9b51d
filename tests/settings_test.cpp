// The settings as text a person edits: read over the defaults, bad values
// told once and left at their defaults, written back keeping the person's
// text; and the sound's steps.
#include "host/settings.h"

#include <gtest/gtest.h>

#include <string>

namespace gorimon {
namespace {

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
  EXPECT_EQ(Read(text, &warning), s) << text;
  EXPECT_EQ(warning, "");
  EXPECT_NE(text.find("\nvolume = 40\n"), std::string::npos) << text;
  EXPECT_EQ(text.rfind("# ", 0), 0u) << "a new file opens with a word on what it is";
  EXPECT_EQ(Read(""), Settings());
  EXPECT_EQ(Read("# nothing set\n\n"), Settings());
}

// What a person wrote stays as it was: comments, order, spacing, line ends,
// a trailing comment, names of other versions; only the values change.
TEST(Settings, WritingKeepsThePersonsText) {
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
  EXPECT_EQ(written.substr(0, written.find("\n\n# ")),
            "# mine\r\n"
            "volume=60   # quieter at night\r\n"
            "player = Gorimon\r\n"
            "  language   =   en\r\n"
            "\r")
      << written;
  EXPECT_NE(written.find("\nmuted = yes\n"), std::string::npos) << "the missing ones are added";
  EXPECT_EQ(Read(written), s);
  EXPECT_EQ(WriteSettings(s, written), written) << "nothing changes a second time";
}

// Each fault leaves its own setting at the default, the rest read; one
// warning says where the first was and how many more.
TEST(Settings, ABadValueIsOneWarningAndItsDefault) {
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
  std::string warning;
  Read("volume = -5\nmuted = 2\nfoo\n", &warning);
  EXPECT_NE(warning.find("(and 2 more)"), std::string::npos) << warning;
}

TEST(Settings, ADamagedFileIsTheDefaultsAndIsWrittenAfresh) {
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
  for (const Case& c : cases) {
    const SoundLevel got = Changed(c.from, c.change);
    EXPECT_EQ(got, c.to) << c.from.muted << " " << c.from.volume << " -> " << got.muted << " " << got.volume;
  }
  EXPECT_EQ((SoundLevel{true, 80}.heard()), 0);
  EXPECT_EQ((SoundLevel{false, 80}.heard()), 80);
}

}  // namespace
}  // namespace gorimon
