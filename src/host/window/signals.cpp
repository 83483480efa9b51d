#include "host/window/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace gorimon {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr char kSignalled = 's', kStop = 'q';

// The handler only writes a byte into this pipe (async-signal-safe); the
// thread at its other end does the rest.
int gPipe[2] = {-1, -1};
struct sigaction gBefore[std::size(kSignals)];
bool gCaught[std::size(kSignals)];

void OnSignal(int) {
  int saved = errno;
  char c = kSignalled;
  [[maybe_unused]] ssize_t n = write(gPipe[1], &c, 1);  // a full pipe has a byte waiting already
  errno = saved;
}

// Reads one byte, waiting at most timeoutMs (-1: no limit); 0 on timeout.
char Next(int timeoutMs) {
  pollfd p{gPipe[0], POLLIN, 0};
  for (;;) {
    int r = poll(&p, 1, timeoutMs);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    char c;
    if (read(gPipe[0], &c, 1) == 1) return c;
  }
}

}  // namespace

QuitSignals::QuitSignals() {
  if (pipe2(gPipe, O_CLOEXEC) != 0) {
    std::perror("gorimon: cannot watch for signals");
    return;
  }
  fcntl(gPipe[1], F_SETFL, O_NONBLOCK);
  thread_ = std::thread([this] { watch(); });
  for (size_t i = 0; i < std::size(kSignals); ++i) {
    sigaction(kSignals[i], nullptr, &gBefore[i]);
    gCaught[i] = gBefore[i].sa_handler != SIG_IGN;
    if (!gCaught[i]) continue;
    struct sigaction sa {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(kSignals[i], &sa, nullptr);
  }
}

QuitSignals::~QuitSignals() {
  if (!thread_.joinable()) return;
  for (size_t i = 0; i < std::size(kSignals); ++i)
    if (gCaught[i]) sigaction(kSignals[i], &gBefore[i], nullptr);
  char c = kStop;
  while (write(gPipe[1], &c, 1) < 0 && errno == EINTR) {
  }
  thread_.join();
  close(gPipe[0]);
  close(gPipe[1]);
  gPipe[0] = gPipe[1] = -1;
}

void QuitSignals::setWake(std::function<void()> wake) {
  std::lock_guard<std::mutex> lock(wakeMutex_);
  wake_ = std::move(wake);
}

void QuitSignals::watch() {
  while (Next(-1) == kSignalled) {
    requested_ = true;
    {
      std::lock_guard<std::mutex> lock(wakeMutex_);
      if (wake_) wake_();
    }
    // The last resort: a shutdown stuck somewhere (in the window system,
    // say) must not keep the process alive.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGraceMs);
    for (;;) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) _exit(0);
      if (Next(static_cast<int>(left.count())) == kStop) return;
    }
  }
}

}  // namespace gorimon
