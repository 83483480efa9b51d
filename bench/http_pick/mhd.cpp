// The same tiny answer from libmicrohttpd: epoll, one polling thread a core.
#include <microhttpd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

// Gives the same JSON reply to every request, whatever its URL or method. The body is static and
// marked persistent, so it is used without being copied or freed; the response is destroyed right
// after queueing, the connection holding its own reference.
static MHD_Result Answer(void*, MHD_Connection* c, const char*, const char*, const char*, const char*, size_t*,
                         void**) {
  static const char kBody[] = "{\"ok\":true}";
  MHD_Response* r = MHD_create_response_from_buffer(sizeof kBody - 1, const_cast<char*>(kBody), MHD_RESPMEM_PERSISTENT);
  MHD_add_response_header(r, "Content-Type", "application/json");
  MHD_Result ok = MHD_queue_response(c, MHD_HTTP_OK, r);
  MHD_destroy_response(r);
  return ok;
}

int main(int argc, char** argv) {
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : 2;
  MHD_Daemon* d = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_TURBO, static_cast<uint16_t>(std::atoi(argv[1])),
                                   nullptr, nullptr, Answer, nullptr, MHD_OPTION_THREAD_POOL_SIZE, threads,
                                   MHD_OPTION_CONNECTION_LIMIT, 2000u, MHD_OPTION_LISTEN_BACKLOG_SIZE, 1024u,
                                   MHD_OPTION_END);
  if (!d) return 1;
  std::puts("ready");
  std::fflush(stdout);
  // Blocks until a signal; the daemon's threads serve all requests meanwhile.
  pause();
}
