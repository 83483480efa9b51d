// The board's HTTP side: the API (submit a recording, the board, a
// recording, health) and the page's site folder, on Boost.Beast's HTTP
// (bench/README.md says why that library), one thread a core.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/server/prover.h"
#include "host/server/site.h"
#include "host/server/store.h"

namespace gorimon {

struct ServerSettings {
  std::string host = "127.0.0.1";
  uint16_t port = 8000;
  int threads = 2;
  int maxConnections = 4000;
  int backlog = 1024;
  int headerSeconds = 15;  // a request's head, and a kept-alive connection's wait for the next
  int bodySeconds = 30;
  int writeSeconds = 60;
  int submitsPerMinute = 30;  // a client address's submissions; 0: no limit
};

// Runs until SIGINT or SIGTERM. `announce` runs once the port is open, with
// the port (useful when 0 asked for a free one). Returns the exit status.
int RunServer(const ServerSettings& settings, Store& store, Prover& prover, const Site* site,
              const std::function<void(uint16_t port)>& announce, std::string* error);

}  // namespace gorimon
