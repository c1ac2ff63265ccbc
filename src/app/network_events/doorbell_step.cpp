/*
 * Gets traffic moving again for friends who have gone quiet. One step clears the ping history of
 * contacts listed in the call's gave_up, and the other rings those with undelivered traffic. Both
 * match contacts to the call by friendship id, and the ring times are kept in the app, so the
 * repeat limit holds from one call to the next.
 */
#include "qorvat/app/network_events/doorbell_step.hpp"

#include <algorithm>

#include "base/encoding.hpp"
#include "logging/log.hpp"
#include "qorvat/app/app_state.hpp"

namespace qorvat::app {
namespace {

using Monotonic = base::Clock::Monotonic;

// A contact that has never answered counts as silent. reset_given_up_pings leaves last_pong alone,
// so a ping reset does not change this answer.
bool silent(const types::Contact& c, Monotonic now) { return !c.last_pong || now - *c.last_pong >= kDoorbellSilence; }

bool may_ring(const AppState& app, const types::Contact& c, Monotonic now) {
  const auto rung = app.doorbell_rung.find(c.id);
  return rung == app.doorbell_rung.end() || now - rung->second >= kDoorbellRepeat;
}

}  // namespace

void reset_given_up_pings(AppState& app, const StatusCall& call) {
  for (const GaveUp& g : call.gave_up) {
    const auto contact = std::ranges::find(app.contacts, std::optional<types::Id32>(g.chains_id),
                                           &types::Contact::friendship_id);
    if (contact == app.contacts.end()) continue;
    // The next network tick pings it as if it never had.
    contact->last_ping_at.reset();
    contact->ping_backoff = 0;
    contact->unanswered = 0;
  }
}

void ring_silent_friends(AppState& app, const StatusCall& call) {
  if (call.rang_for.empty() || app.services->device_keys() == nullptr) return;
  const Monotonic now = app.clock().monotonic_now();
  for (const types::Contact& c : app.contacts) {
    if (!c.friendship_id || std::ranges::find(call.rang_for, *c.friendship_id) == call.rang_for.end()) continue;
    if (!silent(c, now) || !may_ring(app, c, now)) continue;
    // Stamped before ringing, so the wait for the next ring runs from here; at exactly
    // kDoorbellRepeat may_ring says yes again.
    app.doorbell_rung[c.id] = now;
    logging::info("DOORBELL: {} has undelivered traffic and {}s+ of silence \u2014 ringing",
                  {logging::LogValue::of_text(base::to_hex(base::ByteView(c.identity_hash).first(4))),
                   logging::LogValue::of_unsigned(static_cast<std::uint64_t>(kDoorbellSilence.count()))});
    if (app.ring_doorbell) app.ring_doorbell(app, c.identity_hash);
  }
}

}  // namespace qorvat::app
