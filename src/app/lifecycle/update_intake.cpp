// The update reports taken in by the tick, and the automatic install decided.

#include <limits>

#include "logging/log.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/state/network_state.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/settings/settings_keys.hpp"
#include "qorvat/app/state/update_state.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::app {
namespace {

using logging::LogValue;
using network::version_text;

std::string_view channel_name(std::uint8_t channel) { return channel == 0 ? "release" : "dev"; }

LogValue text_value(std::string_view s) { return LogValue::of_text(std::string(s)); }

// A candidate for an automatic install and its publication stamp.
struct Candidate {
  network::ManifestEntry entry;
  std::int64_t stamp = 0;
};

void check_settled(AppState& app, network::updates::CheckResult& r) {
  ManifestSlot& slot = r.channel == 0 ? app.release_manifest : app.dev_manifest;
  const LogValue name = text_value(channel_name(r.channel));
  if (!r.entry) {
    logging::info("UPDATE: {} check failed: {}", {name, LogValue::of_text(r.entry.error())});
    logging::info("UPDATE: {} check settled (failed)", {name});
    slot = CheckFailedSlot{};
  } else if (!*r.entry) {
    logging::info("UPDATE: {} check settled \u2014 no artefact row for this platform", {name});
    slot = NoArtefactRow{};
  } else {
    const network::ManifestEntry& m = **r.entry;
    const bool newer = m.version() > app.build_version;
    logging::info("UPDATE: {} check settled \u2014 manifest has {}, running {}{}",
                  {name, LogValue::of_text(version_text(m.version())), LogValue::of_text(version_text(app.build_version)),
                   text_value(newer ? " \u2192 UPDATE AVAILABLE" : "")});
    slot = m;
  }
}

void install_finished(AppState& app) {
  app.update_in_flight = false;
  app.installing_channel = 2;
  app.update_progress.reset();
}

// Files one report; a candidate replaces any earlier one of this tick.
void take_in(AppState& app, network::UpdateEvent& event, std::optional<Candidate>& candidate) {
  if (auto* r = std::get_if<network::updates::CheckResult>(&event)) {
    check_settled(app, *r);
  } else if (auto* notes = std::get_if<network::updates::ReleaseNotes>(&event)) {
    app.update_notes = std::move(notes->text);
  } else if (auto* offered = std::get_if<network::updates::AutoCheckResult>(&event)) {
    // A check that found no row for this platform offers nothing.
    if (!offered->entry) return;
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    candidate = Candidate{std::move(*offered->entry), static_cast<std::int64_t>(std::min(offered->created, kMax))};
  } else if (auto* p = std::get_if<network::updates::Progress>(&event)) {
    app.update_progress.emplace(p->done, p->expected);
    app.update_status.reset();
  } else if (auto* applied = std::get_if<network::updates::Applied>(&event)) {
    install_finished(app);
    app.update_status = text::ui_text(text::ui_key<425>()).to_string();
    app.reexec_path = applied->exe.string();
  } else if (auto* failed = std::get_if<network::updates::Failed>(&event)) {
    install_finished(app);
    app.update_status = text::ui_text(text::ui_key<427>(failed->text)).to_string();
    logging::info("UPDATE: apply failed: {}", {LogValue::of_text(failed->text)});
  }
}

constexpr std::string_view kForwardDated = "UPDATE: manifest is forward-dated \u2014 not yet (re-evaluated next cadence)";

void decide(AppState& app, Candidate c) {
  if (c.entry.version() <= app.build_version) return;
  // Automatic installs switched off after the check started: the user decides.
  if (!updates_auto_on(app)) {
    logging::info("UPDATE: automatic installs are off \u2014 {} left for the Updates page",
                  {LogValue::of_text(version_text(c.entry.version()))});
    return;
  }
  const std::int64_t now = qxd::OrvenTime::now(app.clock());
  if (c.stamp <= app.build_floor_stamp) {
    logging::info("UPDATE: manifest stamp at/below this build's floor \u2014 replay or stale edge, ignored");
    return;
  }
  if (c.stamp > now) {
    if (!app.clock_verdict) {
      logging::info(
          "UPDATE: manifest ahead of the system clock and no consensus verdict in hand \u2014 requesting one, deferring");
      if (app.event_wake && app.worker_channels) {
        request_clock_consensus(app.worker_channels->clock_verdicts.tx, app.event_wake);
      }
      logging::info(kForwardDated);
      return;
    }
    const __int128 corrected = static_cast<__int128>(now) + app.clock_verdict->first - app.clock_verdict->second;
    if (c.stamp > corrected) {
      logging::info(kForwardDated);
      return;
    }
  }
  logging::info("UPDATE: auto-applying release {} over {} build (stamp window clear{})",
                {LogValue::of_text(version_text(c.entry.version())), text_value("a release"), text_value("")});
  app.release_manifest = std::move(c.entry);
  start_update_install(app, kReleaseChannel);
}

}  // namespace

bool updates_auto_on(const AppState& app) {
  return setting_flag(app.settings ? &*app.settings : nullptr, settings_key::updates_auto, true);
}

void update_step(AppState& app, TickPass& pass) {
  if (!app.update_channel) return;
  bool any = false;
  std::optional<Candidate> candidate;
  while (auto event = app.update_channel->try_recv()) {
    any = true;
    take_in(app, *event, candidate);
  }
  if (candidate) decide(app, std::move(*candidate));
  if (any) {
    app.needs_redraw = true;
    ask_redraw(app, pass, redraw_code::kUpdates);
  }
}

}  // namespace qorvat::app
