/*
 * Checks whether identities have been succeeded by a new founding: each queued ask starts a
 * thread, and the verdicts come back over one channel to be applied to the contacts. That channel
 * is made at the first ask and stays in the app state, beside the list of identities in flight. A
 * verified verdict moves a friend's genesis pin to the successor, and the caller learns whether
 * any contact changed.
 */
#include "qorvat/app/protocol/succession_flow.hpp"

#include <algorithm>
#include <memory>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "logging/log.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/storage/contacts.hpp"
#include "qorvat/app/eras/heavy_weave.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

void dispatch_successions(AppState& app) {
  std::vector<SuccessionAsk> queue = std::move(app.succession_queue);
  app.succession_queue.clear();
  auto clients = app.services->service_clients();
  if (!clients) return;
  for (const SuccessionAsk& ask : queue) {
    // An ask for an identity still being checked is dropped. This also covers the same identity
    // twice in one queue, since the first ask has marked it by then.
    if (std::ranges::find(app.succession_in_flight, ask.identity) != app.succession_in_flight.end()) continue;
    if (!app.succession_tx) {
      auto [tx, rx] = base::channel<zemk::SuccessionVerdict>();
      app.succession_tx = std::move(tx);
      app.succession_rx = std::move(rx);
    }
    app.succession_in_flight.push_back(ask.identity);
    const base::EventWake wake = app.event_wake;
    auto state = std::make_shared<zemk::SuccessionCheckState>(zemk::SuccessionCheckState{
        *app.succession_tx, ask.identity, ask.pinned_genesis,
        clients->endpoint([] { return network::process_time_base().now_ticks(); }),
        std::make_shared<const std::function<void(std::uint8_t)>>([wake](std::uint8_t code) { base::post_event(wake, code); }),
        &app.services->clock()});
    if (!app.thread_starter("", [state, services = app.services] { zemk::check_identity_succession(std::move(*state)); })) {
      base::fatal("failed to spawn thread");
    }
  }
}

bool apply_succession(AppState& app, const zemk::SuccessionVerdict& verdict) {
  // Cleared before the verdict is judged, so an identity whose check failed can be asked about
  // again.
  std::erase(app.succession_in_flight, verdict.hp);
  if (!verdict.verified) return false;
  const auto c = std::ranges::find_if(
      app.contacts, [&](const types::Contact& x) { return !x.sibling && x.identity_hash == verdict.hp; });
  if (c == app.contacts.end()) return false;
  logging::info("SUCCESSION: {} re-founded and verified against the pin \u2014 migrating the genesis pin, un-superseding",
                {logging::LogValue::of_text(base::to_hex(base::ByteView(verdict.hp).first(4)))});
  c->pin_genesis = verdict.successor;
  c->identity_superseded = false;
  if (app.storage) {
    // A failed save is only logged: the new pin stands in memory and the contact still counts as
    // changed.
    if (auto saved = app::era::save_contact_now(app, *c); !saved) {
      logging::info("SUCCESSION: persist migrated pin failed: {}",
                    {logging::LogValue::of_text(yelb::yelb_error_fmt(saved.error()))});
    }
  }
  if (app.fleet_refresh) app.fleet_refresh({verdict.hp});
  return true;
}

}  // namespace

bool run_succession_checks(AppState& app) {
  dispatch_successions(app);
  if (!app.succession_rx) return false;
  std::vector<zemk::SuccessionVerdict> verdicts;
  while (auto verdict = app.succession_rx->try_recv()) verdicts.push_back(std::move(*verdict));
  bool changed = false;
  // The call stands left of the `||` so that a verdict is applied even after an earlier one
  // changed something.
  for (const zemk::SuccessionVerdict& verdict : verdicts) changed = apply_succession(app, verdict) || changed;
  return changed;
}

}  // namespace qorvat::app
