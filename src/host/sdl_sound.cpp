#include "host/sdl_sound.h"

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstring>

#ifndef GORIMON_DATA_DIR
#define GORIMON_DATA_DIR "/usr/local/share/gorimon"
#endif

namespace platform {

namespace {

bool IsFile(const std::string& path) { return access(path.c_str(), R_OK) == 0; }

std::string ExecutableFolder() {
  char buf[PATH_MAX];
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
  if (IsFile(name)) return name;
  for (const std::string& folder : folders)
    if (IsFile(folder + "/" + name)) return folder + "/" + name;
  return name;
}

SdlSound::SdlSound() : folders_(CueFolders()) {
  // A cut-off file is a broken file: the alert plays, not half a cue.
  SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "verystrict");
}

void SdlSound::startOpening() {
  if (started_) return;
  started_ = true;
  auto run = [](void* sound) {
    static_cast<SdlSound*>(sound)->open();
    return 0;
  };
  opener_ = SDL_CreateThread(run, "gorimon sound", this);
  if (!opener_) open();  // no thread to be had: open it here and now
}

void SdlSound::open() {
  SDL_AudioDeviceID device = 0;
  SDL_AudioSpec format{};
  std::vector<Uint8> alert;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &format,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (device == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
  if (device != 0) {
    // The alert: a short two-step square beep, made once in the device format.
    const int n = format.freq / 6;
    std::vector<Sint16> beep(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      double f = i < n / 2 ? 880.0 : 660.0;
      double env = 1.0 - double(i) / n;
      beep[static_cast<size_t>(i)] =
          static_cast<Sint16>((std::fmod(i * f / format.freq, 1.0) < 0.5 ? 1 : -1) * 9000 * env);
    }
    SDL_AudioCVT cvt;
    // Computed at the device rate: only format and channels need converting.
    if (SDL_BuildAudioCVT(&cvt, AUDIO_S16SYS, 1, format.freq, format.format, format.channels, format.freq) >= 0) {
      cvt.len = n * 2;
      std::vector<Uint8> buf(static_cast<size_t>(cvt.len) * static_cast<size_t>(cvt.len_mult));
      std::memcpy(buf.data(), beep.data(), static_cast<size_t>(cvt.len));
      cvt.buf = buf.data();
      if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
        buf.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
        alert = std::move(buf);
      }
    }
    SDL_PauseAudioDevice(device, 0);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  device_ = device;
  deviceFormat_ = format;
  alert_ = std::move(alert);
  open_ = true;
  if (!pending_.empty()) playOpen(pending_);
  pending_.clear();
  openDone_.notify_all();
}

SdlSound::~SdlSound() {
  if (opener_) SDL_WaitThread(opener_, nullptr);
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

std::unique_lock<std::mutex> SdlSound::waitUntilOpen() {
  std::unique_lock<std::mutex> lock(mutex_);
  openDone_.wait(lock, [this] { return open_; });
  return lock;
}

bool SdlSound::hasDevice() {
  startOpening();
  auto lock = waitUntilOpen();
  return device_ != 0;
}

bool SdlSound::lastWasAlert() {
  startOpening();
  auto lock = waitUntilOpen();
  return lastWasAlert_;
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
  std::lock_guard<std::mutex> lock(mutex_);
  if (!open_) {
    pending_ = name;  // a later cue would cut this one off anyway
    return;
  }
  playOpen(name);
}

void SdlSound::playOpen(const std::string& name) {
  if (device_ == 0) return;
  std::string path = FindCue(name, folders_);
  const std::vector<Uint8>* samples = nullptr;
  auto it = cache_.find(path);
  if (it != cache_.end()) {
    samples = &it->second;
  } else {
    std::vector<Uint8> data;
    if (load(path, &data)) samples = &cache_.emplace(path, std::move(data)).first->second;
  }
  lastWasAlert_ = samples == nullptr;
  if (!samples) samples = &alert_;
  SDL_ClearQueuedAudio(device_);
  if (!samples->empty()) SDL_QueueAudio(device_, samples->data(), static_cast<Uint32>(samples->size()));
}

}  // namespace platform
