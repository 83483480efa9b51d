// A bounded pool of proofs: one proof at a time a core, each in a worker
// process of its own (this program again, in its hidden worker mode) with
// limits on its CPU time and memory, and a queue of a bounded length in
// front. A worker that crashes, hangs or runs out of memory ends alone.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/server/proof.h"

namespace gorimon {

struct ProverSettings {
  std::string exe;        // this program, started again as the worker
  std::string glyphPath;  // the glyph file the worker draws with
  int workers = 2;
  size_t queue = 32;  // proofs waiting, beyond those under way
  int cpuSeconds = 10;
  size_t memoryBytes = size_t(512) << 20;
  int wallSeconds = 30;  // a worker still running then is killed
};

class Prover {
 public:
  using Done = std::function<void(const ProofResult&)>;
  explicit Prover(ProverSettings settings);
  ~Prover();
  Prover(const Prover&) = delete;
  Prover& operator=(const Prover&) = delete;

  // Queues a proof; `done` runs on a pool thread once it is over. False
  // when the queue is full (the proof is not queued, `done` never runs).
  bool submit(std::shared_ptr<const std::string> recording, Done done);
  // Waits until no proof is queued or under way.
  void drain();
  // Proofs queued or under way.
  size_t pending();

 private:
  struct Job {
    std::shared_ptr<const std::string> recording;
    Done done;
  };
  void serve();
  ProofResult prove(const std::string& recording);

  ProverSettings settings_;
  std::mutex mutex_;
  std::condition_variable ready_, idle_;
  std::deque<Job> jobs_;
  size_t busy_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace gorimon
