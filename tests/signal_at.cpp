// Starts a program and sends it a signal a given number of microseconds
// after the exec, sooner than a shell can, or (with +MICROSECONDS) after the
// program first catches that signal; prints how it ended.
//   signal_at [+]MICROSECONDS SIGNAL PROGRAM [ARG...]
// Prints "exit N" or "signal N".
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// Whether process `pid` has a handler of its own for `sig` (SigCgt in its
// status), or has ended.
bool CatchesOrEnded(pid_t pid, int sig) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: signal_at MICROSECONDS SIGNAL PROGRAM [ARG...]\n");
    return 2;
  }
  const bool afterCatch = argv[1][0] == '+';
  const long us = std::atol(argv[1] + (afterCatch ? 1 : 0));
  const int sig = std::atoi(argv[2]);
  int ready[2];
  if (pipe(ready) != 0) return 1;
  pid_t pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    close(ready[0]);
    fcntl(ready[1], F_SETFD, FD_CLOEXEC);  // closed by the exec: the parent's clock starts there
    execvp(argv[3], argv + 3);
    _exit(127);
  }
  close(ready[1]);
  char c;
  while (read(ready[0], &c, 1) > 0) {
  }
  while (afterCatch && !CatchesOrEnded(pid, sig)) usleep(100);
  if (us > 0) usleep(static_cast<useconds_t>(us));
  kill(pid, sig);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  if (WIFEXITED(status))
    std::printf("exit %d\n", WEXITSTATUS(status));
  else
    std::printf("signal %d\n", WTERMSIG(status));
  return 0;
}
