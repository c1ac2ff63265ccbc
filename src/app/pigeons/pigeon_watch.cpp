// Pigeon spools between runs and while they stall: the spools an earlier run
// left are looked for once (on the spool writer), a spool that stopped moving is prodded every 20 s,
// eight times at most, then given up with a notice on the sibling's
// conversation (its file stays for the next run).

#include <chrono>
#include <filesystem>
#include <system_error>

#include "base/secret.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/storage/spool.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/app/messaging/post_message.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/network_events/network_duties.hpp"
#include "qorvat/app/fleet/fleet_spawners.hpp"
#include "qorvat/app/pigeons/pigeon_landing.hpp"
#include "qorvat/app/pigeons/pigeon_spool.hpp"
#include "qorvat/app/pigeons/spool_resume.hpp"
#include "qorvat/app/pigeons/spool_writes.hpp"

namespace qorvat::app {
namespace {

namespace fs = std::filesystem;
using logging::LogValue;
using Monotonic = base::Clock::Monotonic;
using sync::PigeonHash;

constexpr auto kProdEvery = std::chrono::seconds(20);
constexpr std::uint8_t kProdsAtMost = 8;

std::string spool_label(const std::string& name) { return name.empty() ? std::string("a nameless spool") : name; }

// Once a run, with the fleet key: the spool writer looks for the spools an
// earlier run left; the tick takes its finds in.
void resume_earlier_spools(AppState& app) {
  if (app.pigeon_resume_done) return;
  if (!app.live_session || !sync::load_fleet_key(app)) return;
  app.pigeon_resume_done = true;
  const auto folder = sync::pigeon_spool_folder();
  if (!folder || !app.worker_channels) return;
  if (!app.spool_writer) app.spool_writer = spawn_job_worker("qorvat-spool");
  (void)qorvat::app::post_boxed_job(
      *app.spool_writer, [folder = *folder, found = app.worker_channels->found_spools.tx, wake = app.event_wake]() mutable {
        (void)found.send(sync::find_earlier_spools(folder));
        base::post_event(wake, sync::kSlotWrittenWake);
      });
}

struct GivenUp {
  std::string name;
  PigeonHash hash{};
  sync::DeviceKey from{};
};

void watch_stalled_spools(AppState& app, StatusCall& call) {
  const Monotonic now = app.clock().monotonic_now();
  std::vector<PigeonHash> prods;
  std::vector<GivenUp> given_up;
  for (auto& [hash, s] : app.pigeon_spools) {
    if (s.filled >= sync::spool_slot_count(s) || s.active > now ||
        std::chrono::duration_cast<std::chrono::seconds>(now - s.active) < kProdEvery) {
      continue;
    }
    s.active = now;
    if (s.stalls < 255) ++s.stalls;
    if (s.stalls <= kProdsAtMost) {
      prods.push_back(hash);
    } else {
      given_up.push_back(GivenUp{s.reg.name, hash, s.second});
    }
  }
  for (const GivenUp& g : given_up) app.pigeon_spools.erase(g.hash);  // its file stays
  for (const PigeonHash& hash : prods) {
    logging::info("PIGEON: {}\u2026 stopped moving \u2014 asking for what is missing",
                  {LogValue::of_text(sync::pigeon_short(hash))});
    sync::send_pigeon_want(app, hash);
  }
  for (const GivenUp& g : given_up) {
    const std::string name = spool_label(g.name);
    logging::info("PIGEON: {} \u2014 no answer after {} asks; the spool stays on disk for the next session",
                  {LogValue::of_text(name), LogValue::of_unsigned(kProdsAtMost)});
    app.pigeon_progress.erase(g.hash);
    call.changed = true;
    for (std::size_t i = 0; i < app.contacts.size(); ++i) {
      if (!app.contacts[i].sibling || app.contacts[i].pubkey != g.from) continue;
      (void)post_local_notice(app, i, text::ui_text(text::ui_key<584>(name)).to_string(),
                              conversation::kBridgeOutputRef);
      break;
    }
  }
}

}  // namespace

void pigeon_duties(AppState& app, StatusCall& call) {
  resume_earlier_spools(app);
  watch_stalled_spools(app, call);
}

}  // namespace qorvat::app
