#pragma once
// The deferred stage's fleet and ceremony kinds: each hands what the pass
// queued to the service that does it (ownership review and era repairs,
// friends' fleet refreshes, consent knocks, re-sent offers, decapsulations,
// completions, pings, chain-weave probes, chain resets) and acts on the
// pass's flags.

#include <span>
#include <vector>

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

// The fleet refetch's choice: one entry per handle hash, its smallest claimed
// tip, in handle hash order; then only those without a stamp or past it. The
// chosen entries' stamps are raised (or appended).
std::vector<FleetRefetch> refetch_due(std::span<const FleetRefetch> entries, std::vector<FleetStamp>& stamps);

void era_follow_ups(AppState& app, StatusCall& call);          // ownership review, era repairs
void fleet_refetch_follow_up(AppState& app, StatusCall& call);
void consent_follow_ups(AppState& app, StatusCall& call);      // knocks, then the fleet push
void parked_follow_ups(AppState& app, StatusCall& call);
void decap_follow_ups(AppState& app, StatusCall& call);
void completion_follow_ups(AppState& app, StatusCall& call);   // completions, then our address
void lan_ping_follow_ups(AppState& app, StatusCall& call);
void chain_probe_follow_ups(AppState& app, StatusCall& call);
void chain_reset_follow_ups(AppState& app, StatusCall& call);  // derived chains, then the queued resets

}  // namespace qorvat::app
