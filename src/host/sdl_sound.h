// Sound cues through SDL's audio device: one voice, a new cue cuts off the
// one playing. Files are looked up by bare name in the working folder, then
// next to the executable, then in the installed data folder. A file that is
// missing or cannot be decoded plays a short alert tone instead; with no
// audio device everything is silent and the game runs on.
#pragma once

#include <SDL.h>

#include <map>
#include <string>
#include <vector>

#include "platform/form.h"

namespace platform {

// Folders searched after the working folder, in order.
std::vector<std::string> CueFolders();
// The first existing file of that name, or the bare name itself.
std::string FindCue(const std::string& name, const std::vector<std::string>& folders);

class SdlSound : public Sound {
 public:
  // Opens the default device; failing that, stays silent.
  SdlSound();
  ~SdlSound() override;
  void play(const std::string& name) override;

  bool hasDevice() const { return device_ != 0; }
  // What the last play() queued: the file's samples or the alert tone.
  bool lastWasAlert() const { return lastWasAlert_; }
  // Decodes a WAV into the device format; false if it cannot be read.
  bool load(const std::string& path, std::vector<Uint8>* out) const;

 private:
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::vector<std::string> folders_;
  std::map<std::string, std::vector<Uint8>> cache_;
  std::vector<Uint8> alert_;
  bool lastWasAlert_ = false;
};

}  // namespace platform
