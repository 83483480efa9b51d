// gorimon-server: the hall of fame where every score is proven. Players
// send a game's recording; the server replays it with the game's own code
// and keeps only what it proved, each entry watchable by anyone.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <thread>
#include <vector>

#include "host/server/proof.h"
#include "host/server/prover.h"
#include "host/server/server.h"
#include "host/server/site.h"
#include "host/server/store.h"

#ifndef GORIMON_VERSION
#define GORIMON_VERSION "0.0"
#endif

namespace {

constexpr const char* kUsage =
    "usage: gorimon-server [--listen ADDR:PORT] [--db sqlite:FILE | postgresql://...] [--site DIR]\n"
    "                      [--workers N] [--queue N] [--rate-limit N] [--glyphs FILE]\n"
    "       gorimon-server --help | --version\n";

constexpr const char* kHelp =
    "\n"
    "  --listen ADDR:PORT  where to listen (127.0.0.1:8000; port 0 takes a free one; [::1]:8000 for IPv6)\n"
    "  --db sqlite:FILE    the board in a SQLite file (sqlite:gorimon-board.sqlite, in the working folder)\n"
    "  --db postgresql://USER@HOST/DB   the board in PostgreSQL, for several servers\n"
    "  --site DIR          also serve the page's site folder (make web's build-web/site)\n"
    "  --workers N         proofs at once (one a core)\n"
    "  --queue N           proofs waiting beyond those (32); more are told to come back\n"
    "  --rate-limit N      submissions a minute from one address (30; 0: no limit)\n"
    "  --glyphs FILE       the glyph file proofs draw with (gorimon-ja.glyphs beside this program)\n";

// Accepts only plain digits, at most 12 of them, so std::stoll cannot overflow; signs, spaces and
// empty text fail. Example: port "65536" parses but lies above 65535, so the result is false.
bool Whole(const std::string& s, long long lo, long long hi, long long* out) {
  if (s.empty() || s.size() > 12 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *out = std::stoll(s);
  return *out >= lo && *out <= hi;
}

// The default glyph file is looked for in this folder; "." comes back when the link cannot be
// read.
std::string ExeFolder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  std::string p(path, static_cast<size_t>(n));
  return p.substr(0, p.rfind('/'));
}

// Exit status 2 marks a bad command line, printed with the usage.
int Usage(const std::string& message) {
  std::fprintf(stderr, "gorimon-server: %s\n%s", message.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  // Proof workers re-enter main through /proc/self/exe. Their check comes before option parsing,
  // so --prove-worker is never taken for an unknown option.
  std::vector<std::string> args(argv + 1, argv + argc);
  // The worker: one proof, in a process of its own (prover.h).
  if (args.size() == 4 && args[0] == "--prove-worker")
    return gorimon::RunProofWorker(args[1], std::atoi(args[2].c_str()), std::strtoull(args[3].c_str(), nullptr, 10));

  gorimon::ServerSettings settings;
  std::string db = "sqlite:gorimon-board.sqlite", siteFolder, glyphs = ExeFolder() + "/gorimon-ja.glyphs";
  // hardware_concurrency may report 0; the max keeps at least one HTTP thread and one proof
  // worker.
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  long long workers = cores, queue = 32;
  settings.threads = cores;
  // Options are taken in order. A repeated option keeps its last value, and a bad option stops
  // parsing before a later --help is seen.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--help" || a == "-h") {
      std::printf("%s%s", kUsage, kHelp);
      return 0;
    }
    if (a == "--version") {
      std::printf("gorimon-server %s\n", GORIMON_VERSION);
      return 0;
    }
    // Every option besides --help and --version takes the next argument as its value, whatever it
    // looks like.
    const bool takesValue = a == "--listen" || a == "--db" || a == "--site" || a == "--workers" || a == "--queue" ||
                            a == "--rate-limit" || a == "--glyphs";
    if (!takesValue) return Usage("unknown option '" + a + "'");
    if (i + 1 == args.size()) return Usage(a + " needs a value");
    const std::string& v = args[++i];
    long long n = 0;
    if (a == "--listen") {
      // The last colon splits off the port, so IPv6 addresses work. Example: "[::1]:8000" gives
      // host "[::1]", stripped of its brackets to "::1", and port 8000.
      const size_t colon = v.rfind(':');
      if (colon == std::string::npos || !Whole(v.substr(colon + 1), 0, 65535, &n))
        return Usage("--listen takes ADDR:PORT with a port from 0 to 65535, not '" + v + "'");
      settings.host = v.substr(0, colon);
      if (settings.host.size() >= 2 && settings.host.front() == '[' && settings.host.back() == ']')
        settings.host = settings.host.substr(1, settings.host.size() - 2);
      settings.port = static_cast<uint16_t>(n);
    } else if (a == "--db") {
      db = v;
    } else if (a == "--site") {
      siteFolder = v;
    } else if (a == "--glyphs") {
      glyphs = v;
    } else if (a == "--workers") {
      if (!Whole(v, 1, 256, &n)) return Usage("--workers takes a number from 1 to 256");
      workers = n;
    } else if (a == "--queue") {
      if (!Whole(v, 0, 100000, &n)) return Usage("--queue takes a number from 0 to 100000");
      queue = n;
    } else if (a == "--rate-limit") {
      if (!Whole(v, 0, 1000000, &n)) return Usage("--rate-limit takes a number of submissions a minute (0: none)");
      settings.submitsPerMinute = static_cast<int>(n);
    }
  }
  // A client that leaves mid-answer is a failed write, never a signal.
  signal(SIGPIPE, SIG_IGN);
  try {
    std::unique_ptr<gorimon::Site> site;
    // A site is opened only when --site was given; otherwise site stays null and is passed on as
    // such.
    if (!siteFolder.empty()) {
      std::string error;
      site = gorimon::Site::Open(siteFolder, &error);
      if (!site) {
        std::fprintf(stderr, "gorimon-server: %s\n", error.c_str());
        return 1;
      }
    }
    // Only readability is checked, so a glyph file that cannot be read stops start-up at once;
    // errno here is the one access set.
    if (access(glyphs.c_str(), R_OK) != 0) {
      std::fprintf(stderr, "gorimon-server: cannot read the glyph file %s: %s (the build makes it; --glyphs FILE)\n",
                   glyphs.c_str(), std::strerror(errno));
      return 1;
    }
    // The pool is sized to the HTTP threads plus the proof workers.
    auto store = gorimon::OpenStore(db, settings.threads + static_cast<int>(workers));
    gorimon::ProverSettings proving;
    // Proofs run this same program, which takes the --prove-worker path at the top of main.
    proving.exe = "/proc/self/exe";
    proving.glyphPath = glyphs;
    proving.workers = static_cast<int>(workers);
    proving.queue = static_cast<size_t>(queue);
    gorimon::Prover prover(proving);
    std::string error;
    const int status = gorimon::RunServer(
        settings, *store, prover, site.get(),
        [&](uint16_t port) {
          const bool v6 = settings.host.find(':') != std::string::npos;
          std::printf("gorimon-server: http://%s%s%s:%u/ (board: %s%s%s)\n", v6 ? "[" : "", settings.host.c_str(),
                      v6 ? "]" : "", port, store->kind(), site ? "; site: " : "", siteFolder.c_str());
          std::fflush(stdout);
        },
        &error);
    // A nonzero status comes with its reason in error.
    if (status != 0) std::fprintf(stderr, "gorimon-server: %s\n", error.c_str());
    return status;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gorimon-server: %s\n", e.what());
    return 1;
  }
}
