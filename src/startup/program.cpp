// The start-up sequence, from the banner to the end of the event loop.

#include <csignal>
#include <iostream>

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/heap.hpp"
#include "logging/crash.hpp"
#include "logging/library_log.hpp"
#include "logging/log.hpp"
#include "logging/log_sink.hpp"
#include "qorvat/platform/control_socket.hpp"
#include "qorvat/platform/presence.hpp"
#include "qorvat/services/device_flags.hpp"
#include "qorvat/services/program_clients.hpp"
#include "qorvat/startup/audio_start.hpp"
#include "qorvat/startup/build_info.hpp"
#include "qorvat/startup/event_loop.hpp"
#include "qorvat/startup/startup.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "yelb/process_vault.hpp"

namespace qorvat::startup {
namespace {

int run_steps(std::span<const std::string_view> args) {
  log_banner();
  remove_update_leftovers();
  logging::install_crash_hook();
  logging::report_prior_crash();

  const Options options = parse_options(args);
  if (options.test_panic) {
    logging::log_info("Testing panic hook...");
    base::fatal("TEST PANIC - this should appear in the log");
  }

  const std::filesystem::path dir = data_dir();
  if (options.lifeline) {
    std::cerr << kLifelineRefusal << std::flush;
    return 1;
  }

  base::UniqueFd lock;
  if (auto status = take_instance(dir, base::system_clock(), std::cout, std::cerr, lock)) {
    return *status;
  }
  platform::bind_control_socket(dir);
  log_credits();
  logging::install_log_bridge();

  // What the program shares, passed to what needs it. The first flag read opens
  // the device vault and starts its storage thread.
  auto shared = std::make_shared<services::Services>([] { return yelb::open_device_vault(); });
  shared->set_service_clients(services::program_service_clients());
  if (auto url = services::development_service_url()) {
    logging::info("ZEMK: development build, discovery service at {}", {logging::LogValue::of_text(*url)});
  }

  // Residency.
  const bool background_optout = services::read_device_flag(*shared, services::kBackgroundOptout);
  ui::StartupFlags flags;
  if (options.background) platform::window_visible = false;
  enroll_residency(background_optout);
  flags.resident = options.background || !background_optout;
  flags.unattended_reboot = services::read_device_flag(*shared, services::kUnattendedReboot);
  flags.launched_background = options.background;

  qorvat::app::JobWorker seal = qorvat::app::spawn_job_worker("qorvat-seal");
  qorvat::app::JobWorker braid = qorvat::app::spawn_job_worker("qorvat-braid");
  auto app = std::make_unique<ui::QorvatApp>(shared, flags, std::move(seal), std::move(braid));
  app->build_description = build_description();
  const BuildInfo& build = build_info();
  app->build_version = {build.major, build.minor, build.patch};
  app->build_floor_stamp = build.floor_stamp;
  // A restart into a new binary hands it the same arguments.
  if (!args.empty()) app->program_args.assign(args.begin() + 1, args.end());

  // The audio device side: started with the window, stopped on every way out.
  auto audio = std::make_shared<platform::audio::AudioDevice>(shared->audio_bridge_handle(), program_hal_clock());
  EventLoopOutcome ended = run_event_loop(std::move(app), with_audio_device(sdl_event_loop_factory(), audio),
                                          [audio](vimra::ActiveLoop&) {
                                            audio->stop();
                                            exit_after_close();
                                          });
  ended.app.reset();
  audio->stop();
  if (!ended.result) {
    const vimra::ShellError& failure = ended.result.error();
    if (failure.kind != vimra::ShellError::Kind::no_display) {
      base::fatal(base::format("event loop failed: {}", failure.text));
    }
    // Without a display there is nothing to show: one line, and a failed exit.
    logging::log_record(logging::Level::error, "WINDOW: no display \u2014 {}", {logging::LogValue::of_text(failure.text)});
    std::cerr << "qorvat: no display: " << failure.text << "\n";
    return 1;
  }

  lock.reset();
  return 0;
}

}  // namespace

int run_program(std::span<const std::string_view> args) {
  // Before any thread starts: buffers of a few hundred KiB are reused, not mapped anew.
  base::tune_heap();
  // A peer that hangs up must never end the process.
  std::signal(SIGPIPE, SIG_IGN);
  // A reader of the log (`make log`) sees a line about a second after it is written.
  logging::start_log_flusher();
  int status = run_steps(args);
  logging::flush_log();
  return status;
}

}  // namespace qorvat::startup
