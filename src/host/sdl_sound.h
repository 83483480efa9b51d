// Sound cues through SDL's audio device: one voice, a new cue cuts off the
// one playing. Files are looked up by bare name in the working folder, then
// next to the executable, then in the installed data folder. A file that is
// missing, cannot be decoded, or is no cue (not a regular file, or larger
// than any cue) plays a short alert tone instead; with no audio device
// everything is silent and the game runs on. Cues are found, loaded and
// started on a thread of their own: play() returns at once.
#pragma once

#include <SDL.h>

#include <condition_variable>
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
  // Opens the default device; failing that, stays silent.
  SdlSound();
  ~SdlSound() override;
  void play(const std::string& name) override;

  bool hasDevice() const { return device_ != 0; }
  // What the last play() started, once it has: the file's samples or the
  // alert tone.
  bool lastWasAlert();
  // Decodes a WAV into the device format; false if it is no cue. Virtual so
  // that a test can slow it down.
  virtual bool load(const std::string& path, std::vector<Uint8>* out) const;

 private:
  static int SDLCALL RunCueThread(void* self);
  void work();

  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::vector<std::string> folders_;
  std::vector<Uint8> alert_;
  std::map<std::string, std::vector<Uint8>> cache_;  // the cue thread's own
  std::mutex mutex_;
  std::condition_variable wake_, settled_;
  std::optional<std::string> asked_;  // the latest cue not yet taken up
  bool busy_ = false, stop_ = false, lastWasAlert_ = false;
  SDL_Thread* thread_ = nullptr;
};

}  // namespace platform
