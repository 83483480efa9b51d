// Sound cues through SDL's audio device: one voice, a new cue cuts off the
// one playing. Files are looked up by bare name in the working folder, then
// next to the executable, then in the installed data folder. A file that is
// missing, cannot be decoded, or is no cue (not a regular file, or larger
// than any cue) plays a short alert tone instead; with no audio device
// everything is silent and the game runs on. Cues are found, loaded and
// started on a thread of their own, which first opens the device: play()
// returns at once, and start-up never waits for the sound card.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"

namespace platform {

// The real cues are under 100 KB; a file this large is something else.
constexpr long kMaxCueFileBytes = 2L << 20;

// Folders searched after the working folder, in order.
std::vector<std::string> CueFolders();
// The first regular file of that name, or the bare name itself.
std::string FindCue(const std::string& name, const std::vector<std::string>& folders);

class SdlSound : public Sound {
 public:
  // Silent until startOpening(); cues asked for before then wait for it.
  SdlSound();
  ~SdlSound() override;
  // Starts the cue thread, which opens the default device (finding there is
  // none can take a tenth of a second: no picture should wait for that) and
  // then plays the cues asked for; failing to open one, it calls `silent`
  // and the game runs silent. Call it from the thread that runs SDL, when
  // no other part of SDL is starting.
  void startOpening(std::function<void()> silent = {});
  void play(const std::string& name) override;
  // How loud the cues play from now on, as a gain of 0 (silent: the cue
  // playing stops) to 1 (as they were made).
  void setGain(double gain);

  // Wait for the device to be opened or found missing, starting on it if
  // need be.
  bool hasDevice();
  // What the last play() started, once it has: the file's samples or the
  // alert tone.
  bool lastWasAlert();
  // Decodes a WAV into the device format; false if it is no cue. Virtual so
  // that a test can slow it down.
  virtual bool load(const std::string& path, std::vector<Uint8>* out) const;

 private:
  static int SDLCALL RunCueThread(void* self);
  bool openDevice();  // on the cue thread, before it takes cues
  void work();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::vector<std::string> folders_;
  std::vector<Uint8> alert_;
  std::map<std::string, std::vector<Uint8>> cache_;  // the cue thread's own
  std::vector<Uint8> scaled_;                        // a cue made quieter, the cue thread's own
  int volume_ = SDL_MIX_MAXVOLUME;                   // SDL's scale
  std::function<void()> silent_;
  std::mutex mutex_;
  std::condition_variable wake_, settled_, opened_;
  std::optional<std::string> asked_;  // the latest cue not yet taken up
  bool open_ = false;                 // the device has been looked for: device_ says if found
  bool busy_ = false, stop_ = false, lastWasAlert_ = false;
  bool started_ = false;  // startOpening's, on the thread that runs SDL
  SDL_Thread* thread_ = nullptr;
};

}  // namespace platform
