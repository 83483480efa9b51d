/*
 * Plays sound cues on one SDL audio device. The constructor opens the device with standard error
 * silenced, then builds the alert beep in the device's format. play() turns a name into a path
 * through FindCue and the folders from CueFolders. It decodes that file with load() on first use
 * and caches it by path. It then clears whatever was queued and queues the new samples, so each
 * cue cuts off the last; a name that does not load queues the alert, and with no device play()
 * does nothing.
 */
#include "host/sdl_sound.h"

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#ifndef GORIMON_DATA_DIR
#define GORIMON_DATA_DIR "/usr/local/share/gorimon"
#endif

namespace platform {

namespace {

// Being readable is all that counts as found: every FindCue lookup rests on this alone.
bool IsFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

// Audio libraries report a missing sound card on standard error, a line for
// everything they tried; the host says it once instead. Standard error goes
// to /dev/null while the device is looked for.
class QuietStderr {
 public:
  // Buffered output is flushed first so it reaches the real standard error. The saved copy is
  // close-on-exec, so programs started meanwhile do not inherit it. Descriptor 2 is swapped only
  // when both descriptors opened, and the destructor restores only when a copy was saved.
  QuietStderr() {
    std::fflush(stderr);
    saved_ = fcntl(2, F_DUPFD_CLOEXEC, 0);
    int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) dup2(null, 2);
    if (null >= 0) close(null);
  }
  ~QuietStderr() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }
  QuietStderr(const QuietStderr&) = delete;
  QuietStderr& operator=(const QuietStderr&) = delete;

 private:
  int saved_ = -1;
};

std::string ExecutableFolder() {
  char buf[PATH_MAX];
  // readlink does not end the buffer with a NUL, so only its n bytes are used; the result is empty
  // on failure or when the path has no slash.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string path(buf, static_cast<size_t>(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

std::vector<std::string> CueFolders() {
  std::vector<std::string> folders;
  std::string exe = ExecutableFolder();
  if (!exe.empty()) folders.push_back(exe);
  folders.push_back(GORIMON_DATA_DIR);
  if (!exe.empty()) folders.push_back(exe + "/../share/gorimon");  // an install moved elsewhere
  return folders;
}

std::string FindCue(const std::string& name, const std::vector<std::string>& folders) {
  // The name as given is tried first, so a relative name is found in the working folder. When
  // nothing matches, the bare name comes back; load() then fails on it and play() queues the
  // alert.
  if (IsFile(name)) return name;
  for (const std::string& folder : folders)
    if (IsFile(folder + "/" + name)) return folder + "/" + name;
  return name;
}

SdlSound::SdlSound() : folders_(CueFolders()) {
  // A cut-off file is a broken file: the alert plays, not half a cue.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &deviceFormat_,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    // Audio was initialised but no device opened, so the subsystem is released here; the
    // destructor releases it only when a device exists.
    if (device_ == 0) {
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
      return;
    }
  }
  // The alert: a short two-step square beep, made once in the device format.
  const int n = deviceFormat_.freq / 6;
  // n samples make a sixth of a second. At 22050 Hz that is 3675 samples: the first 1837 at 880
  // Hz, the rest at 660 Hz, a square wave of amplitude 9000 fading linearly towards silence.
  std::vector<Sint16> beep(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double f = i < n / 2 ? 880.0 : 660.0;
    double env = 1.0 - double(i) / n;
    beep[static_cast<size_t>(i)] =
        static_cast<Sint16>((std::fmod(i * f / deviceFormat_.freq, 1.0) < 0.5 ? 1 : -1) * 9000 * env);
  }
  SDL_AudioCVT cvt;
  // Computed at the device rate: only format and channels need converting.
  if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, deviceFormat_.freq, deviceFormat_.format, deviceFormat_.channels,
                        deviceFormat_.freq) >= 0) {
    // len is in bytes, two per 16-bit sample; the buffer holds len * len_mult because SDL converts
    // in place and may grow the data.
    cvt.len = n * 2;
    std::vector<Uint8> buf(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buf.data(), beep.data(), static_cast<size_t>(cvt.len));
    cvt.buf = buf.data();
    // A failed build or conversion leaves alert_ empty, and play() then queues nothing where the
    // alert would go.
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      buf.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
      alert_ = std::move(buf);
    }
  }
  // Devices open paused; unpausing lets queued samples play.
  SDL_PauseAudioDevice(device_, 0);
}

SdlSound::~SdlSound() {
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlSound::load(const std::string& path, std::vector<Uint8>* out) const {
  SDL_AudioSpec fileFormat;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV(path.c_str(), &fileFormat, &data, &len)) return false;
  bool ok = false;
  SDL_AudioCVT cvt;
  if (len > 0 && SDL_BuildAudioCVT(&cvt, fileFormat.format, fileFormat.channels, fileFormat.freq, deviceFormat_.format,
                                   deviceFormat_.channels, deviceFormat_.freq) >= 0) {
    std::vector<Uint8> buf(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buf.data(), data, len);
    cvt.len = static_cast<int>(len);
    cvt.buf = buf.data();
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      buf.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
      *out = std::move(buf);
      ok = !out->empty();
    }
  }
  SDL_FreeWAV(data);
  return ok;
}

void SdlSound::play(const std::string& name) {
  if (device_ == 0) return;
  std::string path = FindCue(name, folders_);
  const std::vector<Uint8>* samples = nullptr;
  // Cached by resolved path; a name that failed to load is not cached, so it is tried again on
  // each play and sets lastWasAlert_.
  auto it = cache_.find(path);
  if (it != cache_.end()) {
    samples = &it->second;
  } else {
    std::vector<Uint8> data;
    if (load(path, &data)) samples = &cache_.emplace(path, std::move(data)).first->second;
  }
  lastWasAlert_ = samples == nullptr;
  if (!samples) samples = &alert_;
  // Clearing the queue first is what cuts off the cue still playing.
  SDL_ClearQueuedAudio(device_);
  if (!samples->empty()) SDL_QueueAudio(device_, samples->data(), static_cast<Uint32>(samples->size()));
}

}  // namespace platform
