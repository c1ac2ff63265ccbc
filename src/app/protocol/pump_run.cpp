// The protocol pump: its steps in their order, each timed into the step
// profile, the slow ones logged, and the redraw asks collected into one result.

#include <cstdint>
#include <string_view>

#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/app/protocol/address_hunt.hpp"
#include "qorvat/app/protocol/clutch_pickups.hpp"
#include "qorvat/app/protocol/deferred_sends.hpp"
#include "qorvat/app/protocol/fleet_refresh_edge.hpp"
#include "qorvat/app/protocol/group_sends.hpp"
#include "qorvat/app/groups/friend_frames.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/app/app_state.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/app/network_events/arm_stats.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/app/chain_sync/checkpoint_step.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {
namespace {

using Monotonic = base::Clock::Monotonic;

struct Pump {
  AppState& app;
  base::Clock& clock;
  bool changed = false;

  Monotonic now() const { return clock.monotonic_now(); }

  void record(std::string_view label, Monotonic from, Monotonic to) { add_step_time(app, label, span_ms(from, to)); }

  // Records the span from `from` to now under `label`, logging it when slow.
  void timed(std::string_view label, Monotonic from) {
    const Monotonic to = now();
    log_if_slow(label, from, to);
    record(label, from, to);
  }

  void ask(bool asked, std::uint32_t site) {
    if (!asked) return;
    note_redraw_request(app, site);
    changed = true;
  }
};

// Runs a step the screens filled in; an empty one changes nothing.
bool screen_step(const std::function<bool(AppState&)>& step, AppState& app) { return step && step(app); }

}  // namespace

bool advance_protocol(AppState& app, Monotonic tick_start) {
  Pump p{app, app.clock()};
  const Monotonic t0 = p.now();

  presence_step(app, tick_start);
  p.record("proto: presence", t0, p.now());

  // The phonebook harvest times only its peer-store harvest; the refold's
  // label spans both steps. Off the folding screens both are skipped but for
  // the fleet refresh edge's screen test.
  const Monotonic harvest_start = p.now();
  fleet_refresh_edge(app, tick_start);
  const bool folding = refold_screen(app);
  bool hunt = false;
  if (folding) {
    if (sync::checkpoint_step(app, tick_start)) p.changed = true;
    const bool needed = any_contact_needs_address(app);
    hunt = address_hunt_due(app, needed, tick_start);
    const Monotonic peers_start = p.now();
    harvest_peer_store(app, needed, tick_start);
    p.timed("phonebook-harvest", peers_start);
  } else {
    p.timed("phonebook-harvest", p.now());
  }
  if (folding) {
    if (hunt) address_hunt(app, tick_start);
    p.ask(take_seed_resolve(app), redraw_code::kRefoldAdopt);
    p.ask(run_queued_sends(app), redraw_code::kQueuedChats);
    p.ask(run_queued_group_sends(app), redraw_code::kQueuedGroupSends);
    (void)resend_held_molecule_frames(app);
  }
  p.record("proto: refold+spine+refetch", harvest_start, p.now());

  const Monotonic status_start = p.now();
  const Monotonic drain_start = p.now();
  // A frame for whatever the drain changed, also where it answers false (its
  // gate closed) or a handler only flagged the whole window for repainting (a
  // row landing in a conversation that is not open).
  const bool redraw_before = app.needs_redraw;
  app.needs_redraw = false;
  const bool drained = check_status_updates(app);
  const bool repaint = app.needs_redraw;
  app.needs_redraw = redraw_before || repaint;
  p.ask(drained || repaint, redraw_code::kStatusDrain);
  p.timed("check_status_updates", drain_start);
  p.record("proto: status (timed)", status_start, p.now());

  const Monotonic rings_start = p.now();
  p.ask(screen_step(app.pump_screen_steps.ring_tiers, app), redraw_code::kRingTiers);
  p.record("proto: ring tiers", rings_start, p.now());

  // The ceremony's pickups, each timed under its label; the clutch drains'
  // label spans them all.
  const Monotonic clutch_start = p.now();
  p.ask(app.check_clutch_keygens && app.check_clutch_keygens(app), redraw_code::kClutchKeygens);
  p.timed("check_clutch_keygens", clutch_start);
  const Monotonic keygen_start = p.now();
  spawn_next_pending_keygen(app);
  p.timed("spawn_next_pending_keygen", keygen_start);
  const Monotonic encaps_start = p.now();
  p.ask(check_clutch_kem_encaps(app), redraw_code::kClutchEncaps);
  p.timed("check_clutch_kem_encaps", encaps_start);
  const Monotonic decaps_start = p.now();
  p.ask(check_clutch_kem_decaps(app), redraw_code::kClutchDecaps);
  p.timed("check_clutch_kem_decaps", decaps_start);
  const Monotonic ceremonies_start = p.now();
  p.ask(check_clutch_ceremonies(app), redraw_code::kClutchCeremonies);
  p.timed("check_clutch_ceremonies", ceremonies_start);
  clutch_drains(app);
  p.record("proto: clutch drains (timed)", clutch_start, p.now());

  const Monotonic self_start = p.now();
  self_display_step(app);
  p.record("proto: settle_self_display", self_start, p.now());

  const Monotonic drains_start = p.now();
  p.changed = pump_drains(app) || p.changed;
  p.changed = screen_step(app.pump_screen_steps.drains, app) || p.changed;
  p.record("proto: drains", drains_start, p.now());

  const Monotonic toggles_start = p.now();
  p.changed = screen_step(app.pump_screen_steps.toggles, app) || p.changed;
  p.record("proto: toggles", toggles_start, p.now());

  const Monotonic flows_start = p.now();
  p.changed = screen_step(app.pump_screen_steps.flows, app) || p.changed;
  p.changed = pump_flows(app) || p.changed;
  p.record("proto: flows", flows_start, p.now());

  app.needs_redraw = app.needs_redraw || p.changed;
  return p.changed;
}

}  // namespace qorvat::app
