// Sound cues around broken files and missing devices: the alert tone stands
// in for anything that cannot be played, and nothing ever fails the game.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <future>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/window/sdl_sound.h"
#include "support.h"

using gorimon::test::Slurp;

namespace {

// Runs a test body in a fresh working folder, where cues are looked up first.
struct InTempFolder {
  std::string old, dir;
  InTempFolder() {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : ".";
    char tmpl[] = "/tmp/gorimon-sound-XXXXXX";
    dir = mkdtemp(tmpl);
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~InTempFolder() {
    EXPECT_EQ(chdir(old.c_str()), 0);
    std::system(("rm -rf " + dir).c_str());
  }
};

}  // namespace

TEST(Sound, BrokenCuesPlayTheAlert) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InTempFolder here;
  const std::string good = Slurp(std::string(GORIMON_SOURCE_DIR) + "/assets/2.wav");
  ASSERT_GT(good.size(), 1000u);
  std::mt19937 rng(5);
  std::string noise(4000, '\0');
  for (char& c : noise) c = static_cast<char>(rng());
  struct Case {
    const char* name;
    std::string bytes;
    bool alert;
  } cases[] = {
      {"good.wav", good, false},
      {"empty.wav", "", true},
      {"truncated.wav", good.substr(0, good.size() / 2), true},
      {"header-only.wav", good.substr(0, 44), true},
      {"noise.wav", noise, true},
      {"missing.wav", "", true},
  };
  platform::SdlSound sound;
  ASSERT_TRUE(sound.hasDevice());
  for (const Case& c : cases) {
    if (std::string(c.name) != "missing.wav") std::ofstream(c.name, std::ios::binary) << c.bytes;
    sound.play(c.name);
    EXPECT_EQ(sound.lastWasAlert(), c.alert) << c.name;
  }
  sound.play("good.wav");  // a good cue after bad ones still plays
  EXPECT_FALSE(sound.lastWasAlert());
  unsetenv("SDL_AUDIODRIVER");
}

// Cues asked for while the device is still opening are not lost: the last
// of them plays once it is open (an earlier one would have been cut off).
TEST(Sound, TheLastCueAskedForWhileOpeningPlaysOnceOpen) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InTempFolder here;
  std::ofstream("good.wav", std::ios::binary) << Slurp(std::string(GORIMON_SOURCE_DIR) + "/assets/2.wav");
  const std::vector<std::vector<std::string>> cases = {
      {"missing.wav"}, {"missing.wav", "good.wav"}, {"good.wav", "missing.wav"}};
  for (const auto& cues : cases) {
    platform::SdlSound sound;
    for (const std::string& cue : cues) sound.play(cue);
    ASSERT_TRUE(sound.hasDevice());
    EXPECT_EQ(sound.lastWasAlert(), cues.back() == "missing.wav") << cues.back();
  }
  unsetenv("SDL_AUDIODRIVER");
}

namespace {

// A valid PCM WAV header for `bytes` bytes of samples.
std::string WavHeader(uint32_t bytes, uint32_t rate, uint16_t bits) {
  std::string h;
  auto put = [&h](uint32_t v, int n) {
    for (int i = 0; i < n; ++i) h += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  h += "RIFF";
  put(bytes + 36, 4);
  h += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // PCM
  put(1, 2);  // mono
  put(rate, 4);
  put(rate * bits / 8, 4);
  put(bits / 8, 2);
  put(bits, 2);
  h += "data";
  put(bytes, 4);
  return h;
}

}  // namespace

TEST(Sound, OnlyRegularFilesOfCueSizeAreCues) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InTempFolder here;
  ASSERT_EQ(mkfifo("fifo.wav", 0644), 0);
  // 8 MB of valid samples: far beyond any cue (the real ones are under 100 KB).
  std::ofstream("huge.wav", std::ios::binary) << WavHeader(8 << 20, 22050, 16);
  ASSERT_EQ(truncate("huge.wav", 44 + (8 << 20)), 0);
  platform::SdlSound sound;
  ASSERT_TRUE(sound.hasDevice());
  for (const char* name : {"fifo.wav", "huge.wav"}) {
    // Opening a FIFO used to wait for a writer; one turns up if the game hangs.
    auto played = std::async(std::launch::async, [&] {
      sound.play(name);
      return sound.lastWasAlert();
    });
    if (played.wait_for(std::chrono::seconds(5)) == std::future_status::timeout) {
      ADD_FAILURE() << name << ": play() is stuck";
      close(open("fifo.wav", O_WRONLY | O_NONBLOCK));
    }
    EXPECT_TRUE(played.get()) << name;
  }
  unsetenv("SDL_AUDIODRIVER");
}

TEST(Sound, LoadedCueHoldsOnlyItsSamples) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InTempFolder here;
  // 8-bit at 8 kHz: converting it to the device's format needs room to
  // grow, which must not stay with the cue.
  std::ofstream("cue.wav", std::ios::binary) << WavHeader(8000, 8000, 8) << std::string(8000, '\x80');
  platform::SdlSound sound;
  ASSERT_TRUE(sound.hasDevice());
  std::vector<Uint8> samples;
  ASSERT_TRUE(sound.load("cue.wav", &samples));
  EXPECT_GT(samples.size(), 8000u);
  EXPECT_EQ(samples.capacity(), samples.size());
  unsetenv("SDL_AUDIODRIVER");
}

TEST(Sound, PlayReturnsBeforeTheCueIsLoaded) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  InTempFolder here;
  std::ofstream("cue.wav", std::ios::binary) << Slurp(std::string(GORIMON_SOURCE_DIR) + "/assets/3.wav");
  // Loading waits until the test lets it go: play() must not.
  class HeldSound : public platform::SdlSound {
   public:
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool load(const std::string& path, std::vector<Uint8>* out) const override {
      released.wait();
      return SdlSound::load(path, out);
    }
  } sound;
  ASSERT_TRUE(sound.hasDevice());
  auto played = std::async(std::launch::async, [&] { sound.play("cue.wav"); });
  bool returned = played.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  sound.release.set_value();
  played.get();
  EXPECT_TRUE(returned) << "play() waited for the cue to load";
  EXPECT_FALSE(sound.lastWasAlert());  // and once loaded, it plays
  unsetenv("SDL_AUDIODRIVER");
}

TEST(Sound, NoDeviceIsSilence) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  platform::SdlSound sound;
  EXPECT_FALSE(sound.hasDevice());
  sound.play("2.wav");
  sound.play("missing.wav");
  unsetenv("SDL_AUDIODRIVER");
}

TEST(Sound, NoSoundCardIsQuiet) {
  // ALSA's own card lookup fails for a card that is not there, and it says
  // so in a wall of lines; the game says it once, itself.
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("ALSA_CARD", "99", 1);
  std::string caught = testing::TempDir() + "gorimon_sound_stderr.txt";
  std::fflush(stderr);
  int saved = dup(2);
  int file = open(caught.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(file, 0);
  dup2(file, 2);
  close(file);
  {
    platform::SdlSound sound;
    EXPECT_FALSE(sound.hasDevice());
    sound.play("2.wav");
  }
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  unsetenv("SDL_AUDIODRIVER");
  unsetenv("ALSA_CARD");
  EXPECT_EQ(Slurp(caught), "");
  std::remove(caught.c_str());
}

TEST(Sound, CueLookupOrder) {
  InTempFolder here;
  std::ofstream("3.wav") << "x";
  EXPECT_EQ(platform::FindCue("3.wav", {"/nonexistent"}), "3.wav");  // the working folder first
  std::string elsewhere = here.dir + "/data";
  ASSERT_EQ(std::system(("mkdir -p " + elsewhere).c_str()), 0);
  std::ofstream(elsewhere + "/4.wav") << "x";
  EXPECT_EQ(platform::FindCue("4.wav", {"/nonexistent", elsewhere}), elsewhere + "/4.wav");
  EXPECT_EQ(platform::FindCue("5.wav", {elsewhere}), "5.wav");  // nowhere: the bare name
  // A FIFO is no cue: the next folder's file is found.
  ASSERT_EQ(mkfifo("6.wav", 0644), 0);
  std::ofstream(elsewhere + "/6.wav") << "x";
  EXPECT_EQ(platform::FindCue("6.wav", {elsewhere}), elsewhere + "/6.wav");
}
