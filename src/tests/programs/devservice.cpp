// qorvat-devservice: the in-process discovery service and its relay over real
// HTTPS on 127.0.0.1, for trying the program and for scripts that drive it.
// Never shipped.
//
//   qorvat-devservice FOLDER [--port N] [--state FILE]
//
// FOLDER gets ca.pem and service.conf (see zemk/testing/dev_service.hpp); one
// line per request goes to the standard output. --port 0 takes any free port
// (service.conf names it). With --state, what the service holds is read from
// FILE at start and written back to it (every two seconds when it changed, and
// when it stops), so a service started again over FILE goes on where it
// stopped; without it, the state lives in memory. SIGINT or SIGTERM stops it.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "zemk/testing/dev_service.hpp"

namespace {

int usage() {
  std::fprintf(stderr, "usage: qorvat-devservice FOLDER [--port N] [--state FILE]\n");
  return 2;
}

void print_line(const std::string& line) {
  std::fprintf(stdout, "%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  zemk::testing::DevService::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      const long port = std::strtol(argv[++i], nullptr, 10);
      if (port < 0 || port > 65535) return usage();
      options.port = static_cast<std::uint16_t>(port);
    } else if (arg == "--state" && i + 1 < argc) {
      options.state_file = argv[++i];
    } else if (!arg.starts_with("-") && options.folder.empty()) {
      options.folder = std::string(arg);
    } else {
      return usage();
    }
  }
  if (options.folder.empty()) return usage();
  options.log = print_line;

  // The signals are taken by sigwait below, before any thread starts.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  auto service = zemk::testing::DevService::start(options);
  if (!service) {
    std::fprintf(stderr, "qorvat-devservice: %s\n", service.error().c_str());
    return 1;
  }
  const auto& conf = (*service)->conf();
  print_line("qorvat-devservice: listening on " + conf.url + " (" + options.folder.string() + "/" +
             std::string(zemk::testing::kDevServiceConf) + ")");
  // Waits for a stop, keeping the state every two seconds meanwhile.
  const timespec period{2, 0};
  while (sigtimedwait(&stop, nullptr, &period) < 0) {
    if (auto kept = (*service)->keep_state(); !kept) print_line("qorvat-devservice: " + kept.error());
  }
  print_line("qorvat-devservice: stopping");
  if (auto kept = (*service)->keep_state(); !kept) {
    print_line("qorvat-devservice: " + kept.error());
    return 1;
  }
  return 0;
}
