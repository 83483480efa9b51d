/*
 * Runs proofs on a fixed set of pool threads. Each thread takes jobs from a shared deque under one
 * mutex and proves each one by spawning this program again in worker mode, feeding it the
 * recording through one pipe and reading its one-line answer from another. `ready_` wakes threads
 * for a new job or for shutdown, and `idle_` wakes drain() once `busy_` is zero and the queue is
 * empty. Spawn errors, timeouts, signals, nonzero exits and undecodable answers all come back as
 * ProofResults, not exceptions.
 */
#include "host/server/prover.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

extern char** environ;

namespace gorimon {

namespace {

// Monotonic milliseconds, unaffected by changes to the wall clock, for the wall-time deadline.
int64_t NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Score, day and line stay 0; only the kind and the message are set.
ProofResult Failed(const std::string& message, ProofResult::Kind kind = ProofResult::kFailed) {
  ProofResult r;
  r.kind = kind;
  r.message = message;
  return r;
}

}  // namespace

Prover::Prover(ProverSettings settings) : settings_(std::move(settings)) {
  for (int i = 0; i < settings_.workers; ++i) threads_.emplace_back([this] { serve(); });
}

Prover::~Prover() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  ready_.notify_all();
  // Each join waits until the queue is empty, because serve() returns only when it finds no job,
  // even after stopping_ is set.
  for (std::thread& t : threads_) t.join();
}

bool Prover::submit(std::shared_ptr<const std::string> recording, Done done) {
  {
    std::lock_guard lock(mutex_);
    // Capacity counts the idle threads too, so a job one of them will take at once uses no queue
    // slot. For example, workers 2, queue 32 and busy_ 1 accept up to 33 waiting jobs. The min
    // keeps the subtraction from wrapping.
    const size_t idle = static_cast<size_t>(settings_.workers) - std::min(busy_, static_cast<size_t>(settings_.workers));
    if (jobs_.size() >= settings_.queue + idle) return false;
    jobs_.push_back({std::move(recording), std::move(done)});
  }
  ready_.notify_one();
  return true;
}

void Prover::drain() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return busy_ == 0 && jobs_.empty(); });
}

size_t Prover::pending() {
  std::lock_guard lock(mutex_);
  return jobs_.size() + busy_;
}

void Prover::serve() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      // After stopping_, threads keep taking jobs and return only on an empty queue.
      if (jobs_.empty()) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      ++busy_;
    }
    const ProofResult result = prove(*job.recording);
    // The callback runs without the lock held, so it may call submit() or pending() without
    // deadlocking.
    job.done(result);
    std::lock_guard lock(mutex_);
    // Wakes drain() when the last running job ends and nothing is queued.
    if (--busy_ == 0 && jobs_.empty()) idle_.notify_all();
  }
}

ProofResult Prover::prove(const std::string& recording) {
  int in[2], out[2];
  // O_CLOEXEC keeps these ends out of children spawned by other pool threads. The dup2 copies onto
  // 0 and 1 in the child do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return Failed(std::string("cannot start a proof: ") + std::strerror(errno));
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]), close(in[1]);
    return Failed(std::string("cannot start a proof: ") + std::strerror(errno));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // The server's sockets and files are none of the worker's business.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  const std::string cpu = std::to_string(settings_.cpuSeconds), memory = std::to_string(settings_.memoryBytes);
  // The arguments are, in order, the glyph path, CPU seconds and memory bytes, as RunProofWorker
  // takes them.
  const char* argv[] = {settings_.exe.c_str(), "--prove-worker", settings_.glyphPath.c_str(), cpu.c_str(),
                        memory.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned =
      posix_spawn(&pid, settings_.exe.c_str(), &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  // Closing the child's ends here leaves the worker as the only writer on out, so read returns 0
  // once it exits.
  close(out[1]);
  if (spawned != 0) {
    close(in[1]), close(out[0]);
    return Failed(std::string("cannot start a proof: ") + std::strerror(spawned));
  }

  // The pipe holds 64 KiB: write and read by turns so that neither side
  // waits on the other; the worker reads all before it answers.
  const int64_t deadline = NowMs() + int64_t(settings_.wallSeconds) * 1000;
  // Non-blocking, so a write takes only what the pipe has room for and the loop returns to
  // reading.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  size_t sent = 0;
  std::string answer;
  bool timedOut = false;
  for (;;) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // Once the input end is closed (-1), only the output is polled.
    const nfds_t n = in[1] >= 0 ? 2 : 1;
    const int64_t left = deadline - NowMs();
    if (left <= 0) {
      timedOut = true;
      break;
    }
    if (poll(fds, n, static_cast<int>(left)) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (n == 2 && fds[1].revents) {
      ssize_t w = write(in[1], recording.data() + sent, recording.size() - sent);
      if (w > 0) sent += static_cast<size_t>(w);
      // The input end closes after the last byte, which gives the worker its end of file, or after
      // a write error other than EAGAIN.
      if ((w < 0 && errno != EAGAIN) || sent == recording.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
    if (fds[0].revents) {
      char buf[4096];
      ssize_t r = read(out[0], buf, sizeof buf);
      if (r < 0 && errno == EINTR) continue;
      // A read of 0 (the worker closed its output) or an error ends the loop.
      if (r <= 0) break;
      // Bytes past 64 KiB are still read but dropped, so the worker never blocks on a full pipe.
      if (answer.size() < 65536) answer.append(buf, static_cast<size_t>(r));
    }
  }
  if (in[1] >= 0) close(in[1]);
  close(out[0]);
  // Only a worker past its deadline is killed; otherwise waitpid reaps one that has ended or will
  // end.
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (timedOut) return Failed("the proof took longer than " + std::to_string(settings_.wallSeconds) + " s",
                               ProofResult::kOverLimit);
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    // SIGKILL here comes from the hard CPU limit, since a killed worker past its deadline has
    // already returned above.
    if (sig == SIGXCPU || sig == SIGKILL)
      return Failed("the proof used more than " + std::to_string(settings_.cpuSeconds) + " s of CPU time",
                    ProofResult::kOverLimit);
    return Failed(std::string("the proof stopped: ") + strsignal(sig));
  }
  ProofResult result;
  // A nonzero exit or an answer that does not decode gives kFailed.
  if (WEXITSTATUS(status) != 0 || !DecodeProof(answer, &result))
    return Failed("the proof stopped (exit status " + std::to_string(WEXITSTATUS(status)) + ")");
  return result;
}

}  // namespace gorimon
