// The board's storage: proven games with their recordings. SQLite (one file,
// one server) or PostgreSQL (one database for any number of servers). Each
// creates and upgrades its own schema, version by version.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gorimon {

struct BoardEntry {
  int64_t id = 0;
  std::string name;
  int64_t score = 0;
  int day = 0;
  int64_t submittedMs = 0;  // since the epoch
  int64_t rank = 0;         // 1 for the best; ties go to the earlier submission
};

// A store that cannot do what it was asked; the message is for the log and
// the answer.
struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class Store {
 public:
  virtual ~Store() = default;
  // "sqlite" or "postgresql".
  virtual const char* kind() const = 0;
  // The game whose recording has this hash, with its rank now.
  virtual std::optional<BoardEntry> findByHash(const std::string& hash) = 0;
  // Keeps a proven game, durably before it returns; `created` false when
  // the same recording was kept already (the entry is that one).
  virtual BoardEntry add(const std::string& name, int64_t score, int day, const std::string& hash,
                         const std::string& recording, bool* created) = 0;
  // The best `limit` games, best first.
  virtual std::vector<BoardEntry> top(int limit) = 0;
  virtual std::optional<std::string> recording(int64_t id) = 0;
  // True when the store answers.
  virtual bool healthy() = 0;
};

// Opens `sqlite:FILE` or `postgresql://…` (a libpq URI); throws StoreError.
// `connections`: how many requests may use it at once.
std::unique_ptr<Store> OpenStore(const std::string& db, int connections);

int64_t NowMsSinceEpoch();

}  // namespace gorimon
