// The board in one SQLite file: write-ahead log, every commit synced before
// it is answered, one writer and a reader a request thread.
#include <sqlite3.h>

#include <chrono>
#include <mutex>

#include "host/server/store.h"

namespace gorimon {

// Wall-clock milliseconds, stored as each game's submitted time.
int64_t NowMsSinceEpoch() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections);

namespace {

// Each step takes the schema one version further; a new version is one more
// entry, never an edit of the ones before.
const char* const kSchema[] = {
    "CREATE TABLE games ("
    "  id INTEGER PRIMARY KEY,"
    "  name TEXT NOT NULL,"
    "  score INTEGER NOT NULL,"
    "  day INTEGER NOT NULL,"
    "  submitted INTEGER NOT NULL,"
    "  hash BLOB NOT NULL UNIQUE,"
    "  recording BLOB NOT NULL);"
    "CREATE INDEX games_board ON games (score DESC, id);",
};

// One SQLite connection plus its cached statements. Because it is opened with NOMUTEX, only one
// thread may use a Db at a time; writeMutex_ and Reader borrowing provide that.
class Db {
 public:
  Db(const std::string& path, bool writer) {
    // Readers open read-only without CREATE, so the file must already exist; the writer is built
    // first and creates it.
    const int flags = (writer ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
      // sqlite3_open_v2 can return a handle even on failure. That handle carries the message and
      // must still be closed, and a null handle means allocation failed.
      std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("cannot open the database " + path + ": " + message);
    }
    // A step on a locked database retries for up to 10 seconds before it fails busy.
    sqlite3_busy_timeout(db_, 10000);
  }
  ~Db() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    sqlite3_close(db_);
  }
  Db(const Db&) = delete;
  Db& operator=(const Db&) = delete;

  void exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      std::string message = error ? error : sqlite3_errmsg(db_);
      sqlite3_free(error);
      throw StoreError("database: " + message);
    }
  }
  // A statement kept for reuse, reset and with its bindings cleared.
  sqlite3_stmt* prepare(const char* sql) {
    // The lookup compares the const char* pointer, not the text, so the same SQL passed from two
    // different buffers gets two statements. Callers pass literals or kRank.
    for (auto& [text, stmt] : cache_)
      if (text == sql) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return stmt;
      }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) fail();
    cache_.emplace_back(sql, stmt);
    return stmt;
  }
  // Returns true for a row and false when done, and throws StoreError on any other result, so
  // callers never handle codes.
  bool step(sqlite3_stmt* stmt) {
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail();
  }
  [[noreturn]] void fail() { throw StoreError(std::string("database: ") + sqlite3_errmsg(db_)); }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::vector<std::pair<const char*, sqlite3_stmt*>> cache_;
};

// Counts the games strictly ahead: a higher score, or the same score with a smaller id. With games
// (90, id 1) and (80, id 5), a new 80 with id 7 has 2 ahead and gets rank 3.
constexpr const char* kRank =
    "SELECT count(*) + 1 FROM games WHERE score > ?1 OR (score = ?1 AND id < ?2)";

// Column order must match the SELECT lists in top and Find: id, name, score, day, submitted. rank
// is left 0 for the caller to fill.
BoardEntry EntryAt(sqlite3_stmt* s) {
  BoardEntry e;
  e.id = sqlite3_column_int64(s, 0);
  e.name = reinterpret_cast<const char*>(sqlite3_column_text(s, 1));
  e.score = sqlite3_column_int64(s, 2);
  e.day = sqlite3_column_int(s, 3);
  e.submittedMs = sqlite3_column_int64(s, 4);
  return e;
}

class SqliteStore : public Store {
 public:
  SqliteStore(const std::string& path, int connections) : path_(path), writer_(path, true) {
    writer_.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
    Upgrade();
    // These are pre-opened reader connections; Reader opens more when all of them are out.
    for (int i = 0; i < connections; ++i) readers_.push_back(std::make_unique<Db>(path, false));
  }
  const char* kind() const override { return "sqlite"; }

  std::optional<BoardEntry> findByHash(const std::string& hash) override {
    Reader r(this);
    return Find(*r.db, hash);
  }

  BoardEntry add(const std::string& name, int64_t score, int day, const std::string& hash,
                 const std::string& recording, bool* created) override {
    // The lookup and the insert run under one lock, so two submissions of the same recording
    // cannot both insert; the UNIQUE hash column also enforces this.
    std::lock_guard lock(writeMutex_);
    if (auto old = Find(writer_, hash)) {
      *created = false;
      return *old;
    }
    sqlite3_stmt* s = writer_.prepare(
        "INSERT INTO games (name, score, day, submitted, hash, recording) VALUES (?, ?, ?, ?, ?, ?)");
    // SQLITE_STATIC makes the bindings point at the caller's strings, which must stay alive until
    // the step below has run.
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_STATIC);
    sqlite3_bind_int64(s, 2, score);
    sqlite3_bind_int(s, 3, day);
    const int64_t now = NowMsSinceEpoch();
    sqlite3_bind_int64(s, 4, now);
    sqlite3_bind_blob(s, 5, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    sqlite3_bind_blob(s, 6, recording.data(), static_cast<int>(recording.size()), SQLITE_STATIC);
    // The statement runs in autocommit, so the row is committed, and with synchronous=FULL synced,
    // by the time step returns.
    writer_.step(s);
    BoardEntry e{sqlite3_last_insert_rowid(writer_.handle()), name, score, day, now, 0};
    // The rank is counted on the writer connection, which already sees the new row.
    e.rank = Rank(writer_, e);
    *created = true;
    return e;
  }

  // Ranks are positions in this order, which agrees with kRank's tie rule because both sort by
  // score descending and then by id.
  std::vector<BoardEntry> top(int limit) override {
    Reader r(this);
    sqlite3_stmt* s = r.db->prepare("SELECT id, name, score, day, submitted FROM games ORDER BY score DESC, id LIMIT ?");
    sqlite3_bind_int(s, 1, limit);
    std::vector<BoardEntry> out;
    while (r.db->step(s)) {
      out.push_back(EntryAt(s));
      out.back().rank = static_cast<int64_t>(out.size());
    }
    return out;
  }

  std::optional<std::string> recording(int64_t id) override {
    Reader r(this);
    sqlite3_stmt* s = r.db->prepare("SELECT recording FROM games WHERE id = ?");
    sqlite3_bind_int64(s, 1, id);
    if (!r.db->step(s)) return std::nullopt;
    const void* bytes = sqlite3_column_blob(s, 0);
    // The blob is copied before the reset, because the column pointer is invalid after it.
    std::string out(static_cast<const char*>(bytes), static_cast<size_t>(sqlite3_column_bytes(s, 0)));
    sqlite3_reset(s);
    return out;
  }

  // Any StoreError, whether from opening a connection or from the step, turns into false.
  bool healthy() override {
    try {
      Reader r(this);
      sqlite3_stmt* s = r.db->prepare("SELECT 1");
      return r.db->step(s);
    } catch (const StoreError&) {
      return false;
    }
  }

 private:
  // A reader connection borrowed for one call.
  struct Reader {
    // Takes the last pooled connection under readMutex_, or opens a fresh one when the pool is
    // empty. The destructor always gives it back, so the pool can grow past `connections`.
    explicit Reader(SqliteStore* owner) : store(owner) {
      std::lock_guard lock(store->readMutex_);
      if (store->readers_.empty()) {
        db = new Db(store->path_, false);
      } else {
        db = store->readers_.back().release();
        store->readers_.pop_back();
      }
    }
    ~Reader() {
      sqlite3_stmt* s = nullptr;
      while ((s = sqlite3_next_stmt(db->handle(), s))) sqlite3_reset(s);  // ends the read transaction
      std::lock_guard lock(store->readMutex_);
      // The lock is held only for the push back into the pool.
      store->readers_.emplace_back(db);
    }
    SqliteStore* store;
    Db* db;
  };

  static std::optional<BoardEntry> Find(Db& db, const std::string& hash) {
    sqlite3_stmt* s = db.prepare("SELECT id, name, score, day, submitted FROM games WHERE hash = ?");
    sqlite3_bind_blob(s, 1, hash.data(), static_cast<int>(hash.size()), SQLITE_STATIC);
    if (!db.step(s)) return std::nullopt;
    BoardEntry e = EntryAt(s);
    // The lookup statement is reset before Rank runs another statement on the same connection.
    sqlite3_reset(s);
    e.rank = Rank(db, e);
    return e;
  }

  static int64_t Rank(Db& db, const BoardEntry& e) {
    sqlite3_stmt* s = db.prepare(kRank);
    sqlite3_bind_int64(s, 1, e.score);
    sqlite3_bind_int64(s, 2, e.id);
    db.step(s);
    const int64_t rank = sqlite3_column_int64(s, 0);
    sqlite3_reset(s);
    return rank;
  }

  // schema_version gets one row per applied step. On a new file max(version) is NULL, which reads
  // as 0, so every kSchema entry runs, and entry v takes the schema from version v to v+1.
  // Everything runs in one IMMEDIATE transaction, so a failure leaves the file at its old version.
  void Upgrade() {
    writer_.exec("BEGIN IMMEDIATE");
    try {
      writer_.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
      sqlite3_stmt* s = writer_.prepare("SELECT max(version) FROM schema_version");
      writer_.step(s);
      const int64_t version = sqlite3_column_int64(s, 0);
      sqlite3_reset(s);
      const int64_t newest = static_cast<int64_t>(std::size(kSchema));
      if (version > newest)
        throw StoreError("the database " + path_ + " is of a newer schema (version " + std::to_string(version) +
                         ") than this server knows (" + std::to_string(newest) + ")");
      for (int64_t v = version; v < newest; ++v) {
        writer_.exec(kSchema[v]);
        writer_.exec(("INSERT INTO schema_version (version) VALUES (" + std::to_string(v + 1) + ")").c_str());
      }
      writer_.exec("COMMIT");
    } catch (...) {
      // The ROLLBACK result is ignored, so the original error is what gets rethrown.
      sqlite3_exec(writer_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  std::string path_;
  std::mutex writeMutex_;
  Db writer_;
  std::mutex readMutex_;
  std::vector<std::unique_ptr<Db>> readers_;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path, int connections) {
  return std::make_unique<SqliteStore>(path, connections);
}

}  // namespace gorimon
