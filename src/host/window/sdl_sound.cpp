#include "host/window/sdl_sound.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/window/exe_folder.h"

#ifndef GORIMON_DATA_DIR
#define GORIMON_DATA_DIR "/usr/local/share/gorimon"
#endif

namespace platform {

namespace {

// Room for converting a cue: 8-bit samples at a low rate grow many times
// over on their way to a 48 kHz float device.
constexpr size_t kMaxCueConvertBytes = size_t(64) << 20;

// Only a regular file is a cue: opening a FIFO would wait for a writer.
bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), R_OK) == 0;
}

// The whole file, if it is a regular file of at most kMaxCueFileBytes. Opened
// without blocking, in case it became a FIFO since it was found.
bool ReadCueFile(const std::string& path, std::vector<Uint8>* out) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxCueFileBytes;
  if (ok) {
    out->resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (ok && got < out->size()) {
      ssize_t n = read(fd, out->data() + got, out->size() - got);
      if (n < 0 && errno == EINTR) continue;
      ok = n > 0;
      if (ok) got += static_cast<size_t>(n);
    }
  }
  close(fd);
  return ok;
}

// Audio libraries report a missing sound card on standard error, a line for
// everything they tried; the host says it once instead. Standard error goes
// to /dev/null while the device is looked for.
class QuietStderr {
 public:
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

}  // namespace

std::vector<std::string> CueFolders() {
  std::vector<std::string> folders;
  std::string exe = gorimon::ExecutableFolder();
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

void SdlSound::startOpening(std::function<void()> silent) {
  if (started_) return;
  started_ = true;
  silent_ = std::move(silent);
  // An SDL thread, so that SDL frees what it keeps per thread (the error
  // text of a broken file) when the thread ends.
  thread_ = SDL_CreateThread(RunCueThread, "gorimon cues", this);
  if (thread_) return;
  std::lock_guard<std::mutex> lock(mutex_);  // no way to play without blocking: silence
  open_ = true;
  asked_.reset();
  opened_.notify_all();
  settled_.notify_all();
}

bool SdlSound::openDevice() {
  SDL_AudioSpec format{};
  SDL_AudioDeviceID device = 0;
  {
    // While this runs, standard error says nothing for anyone: a few
    // milliseconds, after the first picture is up.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec want{};
    want.freq = 22050;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &format,
                                 SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  }
  if (device == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);  // the slow part, with nothing to hide
    return false;
  }
  // The alert: a short two-step square beep, made once in the device format.
  const int n = format.freq / 6;
  std::vector<Sint16> beep(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    double f = i < n / 2 ? 880.0 : 660.0;
    double env = 1.0 - double(i) / n;
    beep[static_cast<size_t>(i)] =
        static_cast<Sint16>((std::fmod(i * f / format.freq, 1.0) < 0.5 ? 1 : -1) * 9000 * env);
  }
  std::vector<Uint8> alert;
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
  std::lock_guard<std::mutex> lock(mutex_);
  device_ = device;
  deviceFormat_ = format;
  alert_ = std::move(alert);
  return true;
}

SdlSound::~SdlSound() {
  if (thread_) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    SDL_WaitThread(thread_, nullptr);
  }
  if (device_ != 0) {
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
}

bool SdlSound::load(const std::string& path, std::vector<Uint8>* out) const {
  std::vector<Uint8> file;
  if (!ReadCueFile(path, &file)) return false;
  SDL_AudioSpec fileFormat;
  Uint8* data = nullptr;
  Uint32 len = 0;
  if (!SDL_LoadWAV_RW(SDL_RWFromConstMem(file.data(), static_cast<int>(file.size())), 1, &fileFormat, &data, &len))
    return false;
  file = {};
  bool ok = false;
  SDL_AudioCVT cvt;
  if (len > 0 &&
      SDL_BuildAudioCVT(&cvt, fileFormat.format, fileFormat.channels, fileFormat.freq, deviceFormat_.format,
                        deviceFormat_.channels, deviceFormat_.freq) >= 0 &&
      static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult) <= kMaxCueConvertBytes) {
    std::vector<Uint8> buf(static_cast<size_t>(len) * static_cast<size_t>(cvt.len_mult));
    std::memcpy(buf.data(), data, len);
    cvt.len = static_cast<int>(len);
    cvt.buf = buf.data();
    if (cvt.needed == 0 || SDL_ConvertAudio(&cvt) == 0) {
      buf.resize(static_cast<size_t>(cvt.needed ? cvt.len_cvt : cvt.len));
      buf.shrink_to_fit();  // the room conversion needed goes back
      *out = std::move(buf);
      ok = !out->empty();
    }
  }
  SDL_FreeWAV(data);
  return ok;
}

void SdlSound::play(const std::string& name) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ && device_ == 0) return;
    asked_ = name;  // a cue asked for earlier and not yet started is cut before it begins
  }
  wake_.notify_one();
}

void SdlSound::setGain(double gain) {
  std::lock_guard<std::mutex> lock(mutex_);
  volume_ = static_cast<int>(std::lround(std::clamp(gain, 0.0, 1.0) * SDL_MIX_MAXVOLUME));
  if (volume_ == 0 && device_ != 0) SDL_ClearQueuedAudio(device_);
}

bool SdlSound::hasDevice() {
  startOpening();
  std::unique_lock<std::mutex> lock(mutex_);
  opened_.wait(lock, [this] { return open_; });
  return device_ != 0;
}

bool SdlSound::lastWasAlert() {
  startOpening();
  std::unique_lock<std::mutex> lock(mutex_);
  settled_.wait(lock, [this] { return open_ && !asked_ && !busy_; });
  return lastWasAlert_;
}

int SdlSound::RunCueThread(void* self) {
  static_cast<SdlSound*>(self)->work();
  return 0;
}

// The cue thread: opens the device, then finds, loads (once) and starts the
// latest cue asked for, the one asked for while the device opened included.
void SdlSound::work() {
  const bool found = openDevice();
  std::unique_lock<std::mutex> lock(mutex_);
  open_ = true;
  opened_.notify_all();
  if (!found) {
    asked_.reset();  // nothing will play
    settled_.notify_all();
    lock.unlock();
    if (silent_) silent_();
    return;
  }
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || asked_; });
    if (stop_) return;
    std::string name = std::move(*asked_);
    asked_.reset();
    busy_ = true;
    lock.unlock();
    std::string path = FindCue(name, folders_);
    auto it = cache_.find(path);
    if (it == cache_.end()) {
      std::vector<Uint8> data;
      if (load(path, &data)) it = cache_.emplace(path, std::move(data)).first;
    }
    lock.lock();
    busy_ = false;
    if (!asked_) {  // not overtaken by a newer cue while this one loaded
      lastWasAlert_ = it == cache_.end();
      const std::vector<Uint8>* samples = lastWasAlert_ ? &alert_ : &it->second;
      if (volume_ > 0 && volume_ < SDL_MIX_MAXVOLUME && !samples->empty()) {
        scaled_.assign(samples->size(), deviceFormat_.silence);
        SDL_MixAudioFormat(scaled_.data(), samples->data(), deviceFormat_.format, static_cast<Uint32>(scaled_.size()),
                           volume_);
        samples = &scaled_;
      }
      SDL_ClearQueuedAudio(device_);
      if (!samples->empty() && volume_ > 0)
        SDL_QueueAudio(device_, samples->data(), static_cast<Uint32>(samples->size()));
      settled_.notify_all();
    }
  }
}

}  // namespace platform
