// qorvat-e2e: the whole program, run against a development discovery service
// chosen when it starts instead of when it is built, so the test build's own
// objects can be driven by scripts/two-programs without a build of their own.
// Never shipped.
//
//   QORVAT_E2E_SERVICE=FOLDER qorvat-e2e [the program's arguments]
//
// FOLDER is a qorvat-devservice folder (its service.conf names the URL, the CA
// and the keys). As the program does, it writes each line to its log file within
// about a second, so a script waiting on a line sees it at once.

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "qorvat/startup/startup.hpp"
#include "service_client/built_service_config.hpp"
#include "zemk/testing/dev_service.hpp"

int main(int argc, char** argv) {
  const char* folder = std::getenv("QORVAT_E2E_SERVICE");
  if (folder == nullptr || *folder == '\0') {
    std::fprintf(stderr, "qorvat-e2e: set QORVAT_E2E_SERVICE to a qorvat-devservice folder\n");
    return 2;
  }
  auto conf = zemk::testing::read_dev_service_conf(folder);
  if (!conf) {
    std::fprintf(stderr, "qorvat-e2e: %s\n", conf.error().c_str());
    return 2;
  }
  service_client::run_against_service(zemk::testing::dev_service_client_config(*conf));
  std::vector<std::string_view> args(argv, argv + argc);
  return qorvat::startup::run_program(args);
}
