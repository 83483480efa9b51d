/*
 * Serves the score board over HTTP with Boost.Beast on Asio. A Listener accepts each connection on
 * its own strand; each Session reads one request at a time with a timeout for each phase and
 * passes complete requests to the shared Board. The Board routes them to submission, the score
 * list, recording download, health or the static site. Submissions are rate-limited per client
 * address and deduplicated by the SHA-256 of their body; the rest go to the Prover, whose callback
 * stores the proven score and answers through Respond, which posts the Reply back onto the
 * session's strand. RunServer binds, runs the io_context threads and, after SIGINT or SIGTERM,
 * waits for proofs still under way.
 */
#include "host/server/server.h"

#include <nettle/sha2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <unordered_map>
#include <utility>  // before Asio: Boost 1.74 misses it under C++20
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include "host/player_name.h"
#include "host/server/text_util.h"

namespace gorimon {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Request = http::request<http::string_body>;

// Wraps the same characters without copying them.
std::string_view SV(beast::string_view s) { return {s.data(), s.size()}; }

// What to send: a text body, a file streamed from its descriptor, or the
// head alone.
struct Reply {
  http::status status = http::status::ok;
  std::string type = "application/json";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  // A descriptor of 0 or more streams fileSize bytes from it. send() closes it when no body goes
  // out, as for HEAD or 304.
  int fd = -1;
  uint64_t fileSize = 0;
  bool close = false;  // end the connection after it
};

// JSON answers carry no-store, so they are never cached.
Reply Json(http::status status, std::string body) {
  Reply r;
  r.status = status;
  r.body = std::move(body);
  r.headers.emplace_back("Cache-Control", "no-store");
  return r;
}

Reply Error(http::status status, std::string_view message) { return Json(status, JsonError(message)); }

// A client address's submissions: a bucket of `perMinute` tokens refilled
// evenly over the minute.
class RateLimit {
 public:
  explicit RateLimit(int perMinute) : perMinute_(perMinute) {}
  // 0 when the submission may go on; else the seconds until it may.
  int take(const std::string& who) {
    // A limit of 0 or below turns limiting off.
    if (perMinute_ <= 0) return 0;
    const double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
    const double rate = perMinute_ / 60.0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > 100000)  // forget the full ones
      std::erase_if(buckets_, [&](const auto& b) { return b.second.tokens + (now - b.second.at) * rate >= perMinute_; });
    // A new address starts with a full bucket.
    auto [it, fresh] = buckets_.try_emplace(who, Bucket{static_cast<double>(perMinute_), now});
    Bucket& b = it->second;
    b.tokens = std::min<double>(perMinute_, b.tokens + (now - b.at) * rate);
    b.at = now;
    if (b.tokens >= 1) {
      b.tokens -= 1;
      return 0;
    }
    // At least 1, because 0 means the submission may go on.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / rate)));
  }

 private:
  struct Bucket {
    double tokens, at;
  };
  int perMinute_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

// Returns the raw 32-byte digest, not hex; it serves as the key for finding a body already stored.
std::string Sha256(const std::string& bytes) {
  sha256_ctx ctx;
  sha256_init(&ctx);
  sha256_update(&ctx, bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()));
  std::string out(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&ctx, SHA256_DIGEST_SIZE, reinterpret_cast<uint8_t*>(out.data()));
  return out;
}

std::string EntryJson(const BoardEntry& e) {
  return "{\"id\":" + std::to_string(e.id) + ",\"name\":" + JsonString(e.name) + ",\"score\":" + std::to_string(e.score) +
         ",\"day\":" + std::to_string(e.day) + ",\"rank\":" + std::to_string(e.rank) + "}";
}

bool IsDigits(std::string_view s) {
  // At most 18 digits, so std::stoll cannot overflow: the largest int64 has 19.
  return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string_view::npos;
}

// Everything the connections share.
class Board {
 public:
  Board(const ServerSettings& config, Store& store, Prover& prover, const Site* site)
      : settings(config), store_(store), prover_(prover), site_(site), rate_(config.submitsPerMinute) {}

  using Respond = std::function<void(Reply)>;
  void handle(const Request& req, const std::string& address, const Respond& respond);

  void log(std::string_view method, std::string_view target, int status, Clock::time_point since,
           std::string_view note = {}) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    char time[32];
    std::snprintf(time, sizeof time, " %.1f ms", ms);
    std::string line = LogSafe(method, 16) + " " + LogSafe(target) + " " + std::to_string(status) + time;
    if (!note.empty()) line.append(" (").append(note).append(")");
    line += '\n';
    (void)!write(2, line.data(), line.size());
  }

  const ServerSettings& settings;
  // Atomic because sessions on different strands change it while the Listener reads it.
  std::atomic<int> connections{0};

 private:
  void submit(const Request& req, std::string_view query, const std::string& address, const Respond& respond);
  Reply scores(std::string_view query);
  Reply recording(std::string_view id);
  Reply health();
  Reply file(const Request& req, std::string_view path);

  Store& store_;
  Prover& prover_;
  const Site* site_;
  RateLimit rate_;
};

Reply MethodNotAllowed(const char* allow) {
  Reply r = Error(http::status::method_not_allowed, std::string("use ") + allow);
  r.headers.emplace_back("Allow", allow);
  return r;
}

// The target is split at its first '?'. POST /api/games is matched first, other /api/ paths accept
// only GET or HEAD, and everything else goes to the site. Each branch responds once, at once,
// except submit, which may respond later from a pool thread.
void Board::handle(const Request& req, const std::string& address, const Respond& respond) {
  const std::string_view target = SV(req.target());
  const size_t q = target.find('?');
  const std::string_view path = target.substr(0, q);
  const std::string_view query = q == std::string_view::npos ? std::string_view() : target.substr(q + 1);
  const bool get = req.method() == http::verb::get || req.method() == http::verb::head;
  try {
    if (path == "/api/games") {
      if (req.method() != http::verb::post) return respond(MethodNotAllowed("POST"));
      return submit(req, query, address, respond);
    }
    if (path.rfind("/api/", 0) == 0) {
      if (!get) return respond(MethodNotAllowed("GET, HEAD"));
      if (path == "/api/scores") return respond(scores(query));
      if (path == "/api/health") return respond(health());
      // 11 is the length of "/api/games/".
      if (path.rfind("/api/games/", 0) == 0) return respond(recording(path.substr(11)));
      return respond(Error(http::status::not_found, "no such API: " + std::string(path)));
    }
    if (!site_) return respond(Error(http::status::not_found, "this server serves no site (--site DIR)"));
    if (!get) return respond(MethodNotAllowed("GET, HEAD"));
    return respond(file(req, path));
  } catch (const StoreError& e) {
    // Passing now as the start makes the logged time about 0 ms; this line logs the store's error
    // itself.
    log("store", e.what(), 500, Clock::now());
    return respond(Error(http::status::internal_server_error, e.what()));
  }
}

void Board::submit(const Request& req, std::string_view query, const std::string& address, const Respond& respond) {
  // The rate check comes before any parsing, so malformed submissions also use up tokens.
  if (int wait = rate_.take(address)) {
    Reply r = Error(http::status::too_many_requests, "too many submissions from this address; try again in " +
                                                         std::to_string(wait) + " s");
    r.headers.emplace_back("Retry-After", std::to_string(wait));
    return respond(std::move(r));
  }
  const std::string_view type = SV(req[http::field::content_type]);
  // A missing Content-Type is accepted. Otherwise the value is lowercased with its spaces removed,
  // must start with text/plain, and any charset must be utf-8. For example, "Text/Plain;
  // Charset=UTF-8" passes, while "text/plain; charset=latin1" gets 415.
  if (!type.empty()) {
    std::string lower(type);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    lower.erase(std::remove(lower.begin(), lower.end(), ' '), lower.end());
    if (lower.rfind("text/plain", 0) != 0 || (lower.find("charset=") != std::string::npos &&
                                              lower.find("charset=utf-8") == std::string::npos))
      return respond(Error(http::status::unsupported_media_type,
                           "a recording is sent as text/plain; charset=utf-8, not " + std::string(type)));
  }
  auto params = ParseQuery(query);
  if (!params) return respond(Error(http::status::bad_request, "the query string is badly escaped"));
  auto named = params->find("name");
  if (named == params->end()) return respond(Error(http::status::bad_request, "a name is needed: ?name=NAME"));
  std::string name, why;
  if (!NormalisePlayerName(named->second, &name, &why)) return respond(Error(http::status::bad_request, why));
  const std::string& body = req.body();
  if (body.empty()) return respond(Error(http::status::bad_request, "the recording is empty"));
  if (!IsUtf8(body)) return respond(Error(http::status::bad_request, "the recording is not UTF-8 text"));

  const std::string hash = Sha256(body);
  // An identical body already stored gets its existing entry with 200, without a proof; this
  // request's name is not used.
  if (auto old = store_.findByHash(hash)) return respond(Json(http::status::ok, EntryJson(*old)));
  // One copy of the body, shared by the queued job and the callback.
  auto recording = std::make_shared<const std::string>(body);
  // Runs later on a pool thread, so name, hash and the shared recording are captured by value.
  auto done = [this, name, hash, recording, respond](const ProofResult& r) {
    switch (r.kind) {
      case ProofResult::kProven: break;
      case ProofResult::kBadScript: {
        Reply reply = Json(http::status::bad_request,
                           "{\"error\":" + JsonString("line " + std::to_string(r.line) + ": " + r.message) +
                               ",\"line\":" + std::to_string(r.line) + "}");
        return respond(std::move(reply));
      }
      case ProofResult::kUnfinished:
        return respond(
            Error(http::status::unprocessable_entity, "no game in the recording ended: a score counts once it is over"));
      case ProofResult::kTooLarge:
      case ProofResult::kOverLimit:
        return respond(Error(http::status::unprocessable_entity, "the recording cannot be proven: " + r.message));
      case ProofResult::kFailed:
        return respond(Error(http::status::internal_server_error, "the proof failed: " + r.message));
    }
    // A fresh entry answers 201; when created stays false the entry the store returned is sent
    // with 200.
    try {
      bool created = false;
      const BoardEntry e = store_.add(name, r.score, r.day, hash, *recording, &created);
      respond(Json(created ? http::status::created : http::status::ok, EntryJson(e)));
    } catch (const StoreError& e) {
      respond(Error(http::status::internal_server_error, e.what()));
    }
  };
  // A full queue answers 503 with Retry-After 5; done never runs then, so this is the only answer.
  if (!prover_.submit(recording, done)) {
    Reply r = Error(http::status::service_unavailable, "the server is busy proving other games; try again soon");
    r.headers.emplace_back("Retry-After", "5");
    respond(std::move(r));
  }
}

Reply Board::scores(std::string_view query) {
  auto params = ParseQuery(query);
  int limit = 10;
  // A badly escaped query keeps the default of 10. For example, "limit=25" gives 25, while
  // "limit=0" or "limit=abc" gives 400.
  if (params && params->count("limit")) {
    const std::string& value = params->at("limit");
    if (!IsDigits(value) || std::stoll(value) < 1 || std::stoll(value) > 100)
      return Error(http::status::bad_request, "limit is a whole number from 1 to 100");
    limit = std::stoi(value);
  }
  std::string body = "[";
  for (const BoardEntry& e : store_.top(limit)) {
    // Puts a comma before every entry but the first.
    if (body.size() > 1) body += ',';
    body += "{\"rank\":" + std::to_string(e.rank) + ",\"id\":" + std::to_string(e.id) + ",\"name\":" +
            JsonString(e.name) + ",\"score\":" + std::to_string(e.score) + ",\"day\":" + std::to_string(e.day) +
            ",\"submitted\":\"" + IsoTime(e.submittedMs) + "\"}";
  }
  return Json(http::status::ok, body + "]");
}

Reply Board::recording(std::string_view id) {
  // Ids that are not digits get the same 404 as ids not stored.
  if (!IsDigits(id)) return Error(http::status::not_found, "no game " + std::string(id));
  auto text = store_.recording(std::stoll(std::string(id)));
  if (!text) return Error(http::status::not_found, "no game " + std::string(id));
  Reply r;
  r.type = "text/plain; charset=utf-8";
  r.body = std::move(*text);
  r.headers.emplace_back("Cache-Control", "public, max-age=86400");  // a game's recording never changes
  return r;
}

Reply Board::health() {
  const bool ok = store_.healthy();
  return Json(ok ? http::status::ok : http::status::service_unavailable,
              std::string("{\"ok\":") + (ok ? "true" : "false") + ",\"db\":\"" + store_.kind() + "\"}");
}

// The conditional and encoding headers go to the site. Its 404 gets a plain-text body, and any
// other answer passes through with its status, headers and descriptor; the type is cleared so that
// only the site's headers set Content-Type.
Reply Board::file(const Request& req, std::string_view path) {
  SiteRequest sr;
  sr.path = path;
  sr.acceptEncoding = SV(req[http::field::accept_encoding]);
  if (req.count(http::field::if_none_match)) sr.ifNoneMatch = SV(req[http::field::if_none_match]);
  if (req.count(http::field::if_modified_since)) sr.ifModifiedSince = SV(req[http::field::if_modified_since]);
  SiteAnswer a = site_->answer(sr);
  Reply r;
  if (a.status == 404) {
    r.status = http::status::not_found;
    r.type = "text/plain; charset=utf-8";
    r.body = "Not found\n";
    return r;
  }
  r.status = static_cast<http::status>(a.status);
  r.type.clear();
  r.headers = std::move(a.headers);
  r.fd = a.fd;
  r.fileSize = a.size;
  return r;
}

// One connection: requests read one after another (keep-alive), each
// within its time, answered in order.
class Session : public std::enable_shared_from_this<Session> {
 public:
  // A connection counts from construction to destruction; an unknown peer address is logged as
  // "?".
  Session(tcp::socket&& socket, Board& board) : stream_(std::move(socket)), board_(board) {
    ++board_.connections;
    beast::error_code ec;
    const tcp::endpoint peer = stream_.socket().remote_endpoint(ec);
    address_ = ec ? std::string("?") : peer.address().to_string();
  }
  ~Session() { --board_.connections; }

  // Dispatching onto the socket's strand serialises every handler of this session.
  void start() { asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->readHeader(); }); }

 private:
  const ServerSettings& settings() const { return board_.settings; }

  void readHeader() {
    // A fresh parser for each request; its 16 KiB head limit and 1 MiB body limit surface as
    // errors in onHeader and onRequest.
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(kMaxRecordingBytes);
    stream_.expires_after(std::chrono::seconds(settings().headerSeconds));
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, size_t) { self->onHeader(ec); });
  }

  void onHeader(beast::error_code ec) {
    // Timing starts once the head arrives, so the logged time leaves out the idle wait between
    // keep-alive requests.
    started_ = Clock::now();
    // Method and target are taken even when an error follows, so that the log line shows them.
    if (parser_->is_header_done()) {
      method_ = std::string(SV(parser_->get().method_string()));
      target_ = std::string(SV(parser_->get().target()));
    }
    if (ec == http::error::body_limit) return fail(http::status::payload_too_large, "a recording is at most 1 MiB");
    if (ec == http::error::header_limit) return fail(http::status::request_header_fields_too_large, "the head is too large");
    // Other parse errors of the HTTP category answer 400. The client closing between requests
    // (end_of_stream) or mid-message (partial_message) closes quietly.
    if (ec && ec.category() == beast::error_code(http::error::bad_target).category() &&
        ec != http::error::end_of_stream && ec != http::error::partial_message)
      return fail(http::status::bad_request, "not an HTTP request");
    if (ec) return quietClose();
    const Request& req = parser_->get();
    method_ = std::string(SV(req.method_string()));
    target_ = std::string(SV(req.target()));
    // A declared length over the limit is refused before any of the body is read.
    if (parser_->content_length() && *parser_->content_length() > kMaxRecordingBytes)
      return fail(http::status::payload_too_large, "a recording is at most 1 MiB");
    // 100 Continue goes out only after the length check, so a client that waits for it never sends
    // an oversized body; `go` is captured to outlive the write.
    if (beast::iequals(req[http::field::expect], "100-continue")) {
      auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
      return http::async_write(stream_, *go, [self = shared_from_this(), go](beast::error_code e, size_t) {
        if (e) return self->quietClose();
        self->readBody();
      });
    }
    readBody();
  }

  void readBody() {
    stream_.expires_after(std::chrono::seconds(settings().bodySeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, size_t) { self->onRequest(ec); });
  }

  void onRequest(beast::error_code ec) {
    if (ec == http::error::body_limit) return fail(http::status::payload_too_large, "a recording is at most 1 MiB");
    if (ec) return quietClose();
    // Nothing more is read until this is answered: a slow proof times out
    // no one.
    stream_.expires_never();
    // respond may run on a pool thread; it posts send() back onto the strand, and self keeps the
    // session alive until then.
    auto self = shared_from_this();
    board_.handle(parser_->get(), address_, [self](Reply r) {
      asio::post(self->stream_.get_executor(), [self, r = std::move(r)]() mutable { self->send(std::move(r)); });
    });
  }

  // An answer to a request that is not read to its end: the connection
  // closes after it.
  void fail(http::status status, std::string_view message) {
    // A failure before any head arrived is logged as "- -".
    if (method_.empty()) method_ = "-", target_ = "-";
    Reply r = Error(status, message);
    r.close = true;
    send(std::move(r));
  }

  void send(Reply r) {
    const bool head = parser_ && parser_->is_header_done() && parser_->get().method() == http::verb::head;
    // The connection is kept alive only when the request was read to its end, the client asked for
    // it and the reply does not force a close.
    const bool keepAlive = !r.close && parser_ && parser_->is_done() && parser_->get().keep_alive();
    status_ = static_cast<int>(r.status);
    auto fill = [&](auto& res) {
      res.version(11);
      res.result(r.status);
      res.set(http::field::server, "gorimon-server");
      res.set("X-Content-Type-Options", "nosniff");
      if (!r.type.empty()) res.set(http::field::content_type, r.type);
      for (const auto& [k, v] : r.headers) res.set(k, v);
      res.keep_alive(keepAlive);
    };
    stream_.expires_after(std::chrono::seconds(settings().writeSeconds));
    // HEAD and 304 carry no body.
    const bool noBody = head || r.status == http::status::not_modified;
    if (r.fd >= 0 && !noBody) {
      auto res = std::make_shared<http::response<http::file_body>>();
      fill(*res);
      beast::file_posix file;
      // file_body takes over the descriptor, and the length comes from fileSize.
      file.native_handle(r.fd);
      beast::error_code ec;
      res->body().reset(std::move(file), ec);
      res->content_length(r.fileSize);
      return write(res);
    }
    // A descriptor that will not be streamed is closed here.
    if (r.fd >= 0) close(r.fd);
    if (noBody) {
      auto res = std::make_shared<http::response<http::empty_body>>();
      fill(*res);
      // HEAD still reports the length the body would have had.
      if (r.status != http::status::not_modified) res->content_length(r.fd >= 0 ? r.fileSize : r.body.size());
      return write(res);
    }
    auto res = std::make_shared<http::response<http::string_body>>();
    fill(*res);
    res->body() = std::move(r.body);
    res->prepare_payload();
    write(res);
  }

  template <class Message>
  void write(const std::shared_ptr<Message>& res) {
    // res is captured so the message outlives the async write. After it, the request is logged,
    // then the connection closes on error, lingers if not kept alive, or reads the next head.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, size_t) {
      self->board_.log(self->method_, self->target_, self->status_, self->started_, ec ? "the client left" : "");
      if (ec) return self->quietClose();
      if (!res->keep_alive()) return self->linger();
      // Cleared so that a failure before the next head logs "-".
      self->method_.clear();
      self->readHeader();
    });
  }

  // After an answer that ends the connection: the rest of what the client
  // sends is read and dropped for a while, so that it gets to read the
  // answer instead of a reset.
  void linger() {
    beast::error_code ec;
    // Half-closes, then reads and drops input for at most 5 s and 4 MiB.
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.expires_after(std::chrono::seconds(5));
    drain_.resize(65536);
    drainLeft_ = 4 * kMaxRecordingBytes;
    drain();
  }
  void drain() {
    stream_.async_read_some(asio::buffer(drain_), [self = shared_from_this()](beast::error_code ec, size_t n) {
      // Ends on any error, including the timer and the client closing, or once the 4 MiB budget is
      // used up.
      if (ec || n >= self->drainLeft_) return self->quietClose();
      self->drainLeft_ -= n;
      self->drain();
    });
  }

  void quietClose() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  // Optional so that each request gets a new parser; send() also checks that one exists.
  std::optional<http::request_parser<http::string_body>> parser_;
  Board& board_;
  std::string address_, method_, target_;
  int status_ = 0;
  Clock::time_point started_ = Clock::now();
  std::vector<char> drain_;
  size_t drainLeft_ = 0;
};

class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(asio::io_context& io, tcp::acceptor& acceptor, Board& board)
      : io_(io), acceptor_(acceptor), board_(board), retry_(io) {}
  void accept() {
    // Each accepted socket gets its own strand.
    acceptor_.async_accept(asio::make_strand(io_), [self = shared_from_this()](beast::error_code ec, tcp::socket s) {
      self->onAccept(ec, std::move(s));
    });
  }

 private:
  void onAccept(beast::error_code ec, tcp::socket socket) {
    // Aborted when the acceptor is closed at shutdown: accepting stops.
    if (ec == asio::error::operation_aborted) return;
    if (ec) {
      // Out of descriptors, most likely: wait a moment rather than spin.
      if (!warned_.exchange(true)) std::fprintf(stderr, "gorimon-server: accepting a connection: %s\n", ec.message().c_str());
      retry_.expires_after(std::chrono::milliseconds(100));
      retry_.async_wait([self = shared_from_this()](beast::error_code e) {
        if (!e) self->accept();
      });
      return;
    }
    // At the limit the socket is destroyed at the end of this call, so it closes unanswered.
    if (board_.connections.load() < board_.settings.maxConnections) {
      std::make_shared<Session>(std::move(socket), board_)->start();
    }  // else it closes here: the limit holds
    accept();
  }
  asio::io_context& io_;
  tcp::acceptor& acceptor_;
  Board& board_;
  asio::steady_timer retry_;
  std::atomic<bool> warned_{false};
};

}  // namespace

int RunServer(const ServerSettings& settings, Store& store, Prover& prover, const Site* site,
              const std::function<void(uint16_t port)>& announce, std::string* error) {
  // Every connection is a descriptor: take all the system allows.
  rlimit files;
  // Raises the soft limit to the hard one.
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  asio::io_context io(settings.threads);
  tcp::acceptor acceptor(io);
  beast::error_code ec;
  const auto address = asio::ip::make_address(settings.host, ec);
  if (ec) {
    *error = "'" + settings.host + "' is no IP address";
    return 2;
  }
  const tcp::endpoint endpoint(address, settings.port);
  acceptor.open(endpoint.protocol(), ec);
  // reuse_address lets a restarted server bind while old connections linger in TIME_WAIT.
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(settings.backlog, ec);
  if (ec) {
    const std::string where = settings.host + ":" + std::to_string(settings.port);
    if (ec == asio::error::address_in_use) {
      // Suggests the next port, or 8001 when the port is 0 or 65535.
      const int other = settings.port > 0 && settings.port < 65535 ? settings.port + 1 : 8001;
      *error = "port " + std::to_string(settings.port) + " is taken (another server?); choose another, for example: --listen " +
               settings.host + ":" + std::to_string(other);
    } else if (ec == asio::error::access_denied) {
      *error = "port " + std::to_string(settings.port) + " may only be used by root; choose one above 1023";
    } else {
      *error = "cannot listen on " + where + ": " + ec.message();
    }
    // 1 for a failure to listen, 2 for a host that is no IP address.
    return 1;
  }
  Board board(settings, store, prover, site);
  auto listener = std::make_shared<Listener>(io, acceptor, board);
  listener->accept();
  asio::signal_set signals(io, SIGINT, SIGTERM);
  // Closing the acceptor aborts the pending accept, and stopping io makes every run() return; open
  // connections are dropped.
  signals.async_wait([&](beast::error_code, int) {
    acceptor.close();
    io.stop();
  });
  // local_endpoint gives the port actually bound, which matters when settings.port is 0.
  announce(acceptor.local_endpoint().port());
  std::vector<std::thread> threads;
  // threads - 1 extra threads, plus this one below.
  for (int i = 1; i < settings.threads; ++i) threads.emplace_back([&io] { io.run(); });
  io.run();
  for (std::thread& t : threads) t.join();
  // Proofs under way finish and are kept; their answers go nowhere.
  prover.drain();
  return 0;
}

}  // namespace gorimon
