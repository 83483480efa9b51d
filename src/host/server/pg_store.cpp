// The board in PostgreSQL, for any number of servers: a small pool of
// connections, the schema upgraded under an advisory lock so that servers
// starting together take turns.
#include <arpa/inet.h>
#include <libpq-fe.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <utility>

#include "host/server/store.h"

namespace gorimon {

std::unique_ptr<Store> OpenPostgresStore(const std::string& uri, int connections);

namespace {

// Entry i takes the schema from version i to i + 1, and schema_version records how many entries
// have run, so steps may only be appended, never edited or reordered. One step may hold several
// statements, which is why Upgrade runs it through Connection::script. The index on (score DESC,
// id) matches the board order used by top() and Rank().
const char* const kSchema[] = {
    "CREATE TABLE games ("
    "  id BIGSERIAL PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  score BIGINT NOT NULL,"
    "  day INTEGER NOT NULL,"
    "  submitted BIGINT NOT NULL,"
    "  hash BYTEA NOT NULL UNIQUE,"
    "  recording BYTEA NOT NULL);"
    "CREATE INDEX games_board ON games (score DESC, id);",
};
// Any number that no other part of a database's users takes.
constexpr const char* kUpgradeLock = "SELECT pg_advisory_xact_lock(7261534470)";

// Owns one PGresult and clears it on destruction; it cannot be copied, so only one owner clears
// it. text() goes by the value's length, so binary values holding zero bytes come through whole.
// number() throws from std::stoll on a value that is not a number.
struct Result {
  explicit Result(PGresult* result) : r(result) {}
  ~Result() { PQclear(r); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  PGresult* r;
  int rows() const { return PQntuples(r); }
  std::string text(int row, int col) const { return std::string(PQgetvalue(r, row, col), PQgetlength(r, row, col)); }
  int64_t number(int row, int col) const { return std::stoll(text(row, col)); }
};

class Connection {
 public:
  // PQconnectdb returns a connection object even when connecting fails. Its message is copied
  // before PQfinish frees it, and trailing newlines are trimmed.
  explicit Connection(const std::string& uri) : conn_(PQconnectdb(uri.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      std::string message = PQerrorMessage(conn_);
      PQfinish(conn_);
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw StoreError("cannot connect to PostgreSQL: " + message);
    }
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs statements that take no parameters (a schema step: several).
  void script(const char* sql) {
    // PQexec, unlike PQexecParams, accepts several statements in one string.
    Result r(PQexec(conn_, sql));
    if (PQresultStatus(r.r) != PGRES_COMMAND_OK && PQresultStatus(r.r) != PGRES_TUPLES_OK) {
      std::string message = PQresultErrorMessage(r.r);
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw StoreError("PostgreSQL: " + message);
    }
  }

  // Runs `sql` with text parameters (`binary` marks those sent as bytes);
  // results in text, or all in binary with `binaryResult`.
  Result run(const char* sql, std::initializer_list<std::string> params = {}, unsigned binary = 0,
             bool binaryResult = false) {
    // Bit i of binary marks parameter i. Example: 0b110000 sets bits 4 and 5, so the fifth and
    // sixth parameters, hash and recording, go as raw bytes. The pointers point into the caller's
    // strings, which outlive the call; parameter types are left for the server to infer.
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    int i = 0;
    for (const std::string& p : params) {
      values.push_back(p.data());
      lengths.push_back(static_cast<int>(p.size()));
      formats.push_back((binary >> i++) & 1);
    }
    // On the first failure with the connection gone, PQreset reconnects and the statement runs
    // once more. A second failure, or any other error, throws StoreError with the server's
    // message.
    for (int attempt = 0;; ++attempt) {
      Result r(PQexecParams(conn_, sql, static_cast<int>(values.size()), nullptr, values.data(), lengths.data(),
                            formats.data(), binaryResult ? 1 : 0));
      const ExecStatusType status = PQresultStatus(r.r);
      // Ownership moves to the returned Result; r is left holding a null pointer, so there is
      // nothing left for it to clear.
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return Result(std::exchange(r.r, nullptr));
      // A connection the database dropped (a restart) is made again, once.
      if (PQstatus(conn_) == CONNECTION_BAD && attempt == 0) {
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK) continue;
      }
      std::string message = PQresultErrorMessage(r.r);
      while (!message.empty() && message.back() == '\n') message.pop_back();
      throw StoreError("PostgreSQL: " + message);
    }
  }

 private:
  PGconn* conn_;
};

// Columns are read by position: each query passed here selects id, name, score, day, submitted in
// that order.
BoardEntry EntryAt(const Result& r, int row) {
  BoardEntry e;
  e.id = r.number(row, 0);
  e.name = r.text(row, 1);
  e.score = r.number(row, 2);
  e.day = static_cast<int>(r.number(row, 3));
  e.submittedMs = r.number(row, 4);
  return e;
}

class PostgresStore : public Store {
 public:
  // The first connection upgrades the schema before the rest are opened, so a failed upgrade
  // throws before more connections exist. At least one connection is made even when connections is
  // below one, and the pool never grows afterwards.
  PostgresStore(const std::string& uri, int connections) : uri_(uri) {
    auto first = std::make_unique<Connection>(uri);
    Upgrade(*first);
    idle_.push_back(std::move(first));
    for (int i = 1; i < connections; ++i) idle_.push_back(std::make_unique<Connection>(uri));
  }
  const char* kind() const override { return "postgresql"; }

  std::optional<BoardEntry> findByHash(const std::string& hash) override {
    Lease c(this);
    return Find(*c.conn, hash);
  }

  BoardEntry add(const std::string& name, int64_t score, int day, const std::string& hash,
                 const std::string& recording, bool* created) override {
    Lease c(this);
    const int64_t now = NowMsSinceEpoch();
    // ON CONFLICT on the unique hash returns no row when the game is already kept, whichever
    // server kept it. The existing entry then comes back with created false.
    Result r = c.conn->run(
        "INSERT INTO games (name, score, day, submitted, hash, recording) VALUES ($1, $2, $3, $4, $5, $6) "
        "ON CONFLICT (hash) DO NOTHING RETURNING id",
        {name, std::to_string(score), std::to_string(day), std::to_string(now), hash, recording}, 0b110000);
    if (r.rows() == 0) {
      *created = false;
      if (auto old = Find(*c.conn, hash)) return *old;
      throw StoreError("PostgreSQL: the game kept a moment ago is gone");
    }
    // Rank is computed on the same leased connection after the insert, so the new row takes its
    // place in the ordering.
    BoardEntry e{r.number(0, 0), name, score, day, now, 0};
    e.rank = Rank(*c.conn, e);
    *created = true;
    return e;
  }

  std::vector<BoardEntry> top(int limit) override {
    Lease c(this);
    // Rank follows row order, which is the same score-then-id order Rank() counts by, so the two
    // agree.
    Result r = c.conn->run("SELECT id, name, score, day, submitted FROM games ORDER BY score DESC, id LIMIT $1",
                           {std::to_string(limit)});
    std::vector<BoardEntry> out;
    for (int i = 0; i < r.rows(); ++i) {
      out.push_back(EntryAt(r, i));
      out.back().rank = i + 1;
    }
    return out;
  }

  std::optional<std::string> recording(int64_t id) override {
    Lease c(this);
    // The result is asked for in binary, so the BYTEA comes back as its raw bytes and not as hex
    // text.
    Result r = c.conn->run("SELECT recording FROM games WHERE id = $1", {std::to_string(id)}, 0, true);
    if (r.rows() == 0) return std::nullopt;
    return r.text(0, 0);
  }

  // Only StoreError is caught. Taking a Lease can block here until a connection is idle, as in
  // every other method.
  bool healthy() override {
    try {
      Lease c(this);
      return c.conn->run("SELECT 1").rows() == 1;
    } catch (const StoreError&) {
      return false;
    }
  }

 private:
  // Holds one pooled connection for the span of one method, so all of that method's queries share
  // it. Taking a Lease blocks until a connection is idle; destruction hands it back and wakes one
  // waiter after the lock is released.
  struct Lease {
    explicit Lease(PostgresStore* owner) : store(owner) {
      std::unique_lock lock(store->mutex_);
      store->returned_.wait(lock, [&] { return !store->idle_.empty(); });
      conn = std::move(store->idle_.back());
      store->idle_.pop_back();
    }
    ~Lease() {
      {
        std::lock_guard lock(store->mutex_);
        store->idle_.push_back(std::move(conn));
      }
      store->returned_.notify_one();
    }
    PostgresStore* store;
    std::unique_ptr<Connection> conn;
  };

  static std::optional<BoardEntry> Find(Connection& c, const std::string& hash) {
    // The hash goes as bytes to match the BYTEA column.
    Result r = c.run("SELECT id, name, score, day, submitted FROM games WHERE hash = $1", {hash}, 0b1);
    if (r.rows() == 0) return std::nullopt;
    BoardEntry e = EntryAt(r, 0);
    e.rank = Rank(c, e);
    return e;
  }

  static int64_t Rank(Connection& c, const BoardEntry& e) {
    // Rank is one plus the entries ahead: a higher score, or the same score with a smaller id.
    // Example: scores 500 (id 3), 400 (id 1) and 400 (id 7) give id 7 rank 3.
    Result r = c.run("SELECT count(*) + 1 FROM games WHERE score > $1 OR (score = $1 AND id < $2)",
                     {std::to_string(e.score), std::to_string(e.id)});
    return r.number(0, 0);
  }

  // Everything runs in one transaction under a transaction-level advisory lock, released at COMMIT
  // or ROLLBACK. A second server starting at the same time waits on the lock, then reads the
  // version the first one wrote and applies nothing. Example: a fresh database reads 0 through
  // coalesce, runs kSchema[0] and records version 1.
  void Upgrade(Connection& c) {
    c.run("BEGIN");
    try {
      c.run(kUpgradeLock);
      c.run("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      Result r = c.run("SELECT coalesce(max(version), 0) FROM schema_version");
      const int64_t version = r.number(0, 0), newest = static_cast<int64_t>(std::size(kSchema));
      // A database upgraded by a server with more schema steps is refused, not used.
      if (version > newest)
        throw StoreError("the database is of a newer schema (version " + std::to_string(version) +
                         ") than this server knows (" + std::to_string(newest) + ")");
      for (int64_t v = version; v < newest; ++v) {
        c.script(kSchema[v]);
        c.run("INSERT INTO schema_version (version) VALUES ($1)", {std::to_string(v + 1)});
      }
      c.run("COMMIT");
    } catch (...) {
      try {
        c.run("ROLLBACK");
      } catch (const StoreError&) {
      }
      throw;
    }
  }

  std::string uri_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& uri, int connections) {
  return std::make_unique<PostgresStore>(uri, connections);
}

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections);

std::unique_ptr<Store> OpenStore(const std::string& db, int connections) {
  if (db.rfind("sqlite:", 0) == 0) {
    const std::string path = db.substr(7);
    if (path.empty()) throw StoreError("--db sqlite: names no file (sqlite:FILE)");
    return OpenSqliteStore(path, connections);
  }
  if (db.rfind("postgresql://", 0) == 0 || db.rfind("postgres://", 0) == 0)
    return OpenPostgresStore(db, connections);
  throw StoreError("--db takes sqlite:FILE or a postgresql:// address, not '" + db + "'");
}

}  // namespace gorimon
