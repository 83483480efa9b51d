// Sound cues through SDL's audio device: one voice, a new cue cuts off the
// one playing. Files are looked up by bare name in the working folder, then
// next to the executable, then in the installed data folder. A file that is
// missing or cannot be decoded plays a short alert tone instead; with no
// audio device everything is silent and the game runs on.
#pragma once

#include <SDL.h>

#include <condition_variable>
#include <map>
#include <mutex>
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
  // Silent until startOpening().
  SdlSound();
  ~SdlSound() override;
  // Opens the default device in the background (finding that there is none
  // can take a tenth of a second, which the first picture should not wait
  // for); a cue asked for before it is open plays once it is. Failing to
  // open one, stays silent. Call it from the thread that runs SDL, when no
  // other SDL subsystem is starting.
  void startOpening();
  void play(const std::string& name) override;

  // Wait for the device to be opened (or found missing), starting on it if
  // need be.
  bool hasDevice();
  // What the last play() queued: the file's samples or the alert tone.
  bool lastWasAlert();
  // Decodes a WAV into the device format; false if it cannot be read.
  bool load(const std::string& path, std::vector<Uint8>* out) const;

 private:
  void open();                             // on opener_
  void playOpen(const std::string& name);  // with mutex_ held, the device open
  std::unique_lock<std::mutex> waitUntilOpen();

  // The opener is an SDL thread, not a std::thread: SDL frees what it keeps
  // per thread (its error text) only for threads it started itself.
  SDL_Thread* opener_ = nullptr;
  bool started_ = false;

  std::mutex mutex_;  // guards everything below, and the device
  std::condition_variable openDone_;
  bool open_ = false;    // the opening has ended, with or without a device
  std::string pending_;  // the last cue asked for before that
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec deviceFormat_{};
  std::vector<std::string> folders_;
  std::map<std::string, std::vector<Uint8>> cache_;
  std::vector<Uint8> alert_;
  bool lastWasAlert_ = false;
};

}  // namespace platform
