// Starting an update install: the download, verification and staging run on a
// thread of their own and report on the update channel.

#include <system_error>
#include <thread>

#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/version_text.hpp"
#include "qorvat/app/state/update_state.hpp"

namespace qorvat::app {
namespace {

void install_on_a_thread(network::DownloadJob job) {
  try {
    std::thread([job = std::move(job)]() mutable { network::update_download_and_stage(std::move(job)); }).detach();
  } catch (const std::system_error&) {
    base::fatal("failed to spawn thread");
  }
}

}  // namespace

base::Sender<network::UpdateEvent> update_channel_sender(AppState& app) {
  if (!app.update_sender || !app.update_channel) {
    auto [tx, rx] = base::channel<network::UpdateEvent>();
    app.update_sender.emplace(std::move(tx));
    app.update_channel.emplace(std::move(rx));
  }
  return *app.update_sender;
}

void start_update_install(AppState& app, std::uint8_t channel) {
  if (app.update_in_flight || channel > kDevChannel) return;
  const bool dev = channel == kDevChannel;
  const auto* entry = std::get_if<network::ManifestEntry>(dev ? &app.dev_manifest : &app.release_manifest);
  // Only a newer build is installed, whichever way the install was asked for.
  if (entry == nullptr || entry->version() <= app.build_version) return;
  const std::string_view name = dev ? "dev" : "release";
  app.update_in_flight = true;
  app.installing_channel = channel;
  app.update_status = text::ui_text(text::ui_key<424>(name, shown_version(entry->version()))).to_string();
  logging::info("UPDATE: applying {} {}", {logging::LogValue::of_text(std::string(name)),
                                          logging::LogValue::of_text(network::version_text(entry->version()))});
  network::DownloadJob job{update_channel_sender(app), *entry,
                           [wake = app.event_wake](std::uint32_t code) { base::post_event(wake, code); }};
  if (app.update_installer) {
    app.update_installer(std::move(job));
  } else {
    install_on_a_thread(std::move(job));
  }
}

}  // namespace qorvat::app
