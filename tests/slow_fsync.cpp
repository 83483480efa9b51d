// A disk that is slow to flush: fsync and fdatasync take SLOW_FSYNC_MS more
// than they do. Loaded with LD_PRELOAD by the window tests, to send a signal
// while a save is in progress.
#include <dlfcn.h>
#include <time.h>

#include <cstdlib>

namespace {

void Wait() {
  const char* ms = std::getenv("SLOW_FSYNC_MS");
  if (!ms) return;
  const long n = std::atol(ms);
  timespec ts{n / 1000, (n % 1000) * 1000000};
  while (nanosleep(&ts, &ts) != 0) {
  }
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
  Wait();
  return real(fd);
}

extern "C" int fdatasync(int fd) {
  static auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
  Wait();
  return real(fd);
}
