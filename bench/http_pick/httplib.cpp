// The same tiny answer from cpp-httplib (its thread pool, as Debian builds it).
#include <httplib.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  httplib::Server s;
  s.Get("/api/health", [](const httplib::Request&, httplib::Response& r) { r.set_content("{\"ok\":true}", "application/json"); });
  if (!s.bind_to_port("127.0.0.1", std::atoi(argv[1]))) return 1;
  std::puts("ready");
  std::fflush(stdout);
  s.listen_after_bind();
}
