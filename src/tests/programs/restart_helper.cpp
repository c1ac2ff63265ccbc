// A program the restart test runs: the first run restarts itself through the
// application's restart step; the restarted run prints its program name and
// arguments, one a line, and ends with status 0.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/app/lifecycle/restart.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

int main(int argc, char** argv) {
  constexpr const char* kStage = "QORVAT_RESTART_HELPER_RESTARTED";
  if (std::getenv(kStage) != nullptr) {
    for (int i = 0; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
  }
  ::setenv(kStage, "1", 1);  // the environment is kept across the replacement
  using namespace qorvat::ui;
  QorvatApp app(std::make_shared<qorvat::services::Services>(nullptr), StartupFlags{}, qorvat::app::spawn_job_worker("helper-seal"),
                qorvat::app::spawn_job_worker("helper-braid"));
  app.program_args.assign(argv + 1, argv + argc);
  app.reexec_path = std::filesystem::read_symlink("/proc/self/exe").string();
  restart_step(app);
  std::printf("still the old image\n");
  return 3;
}
