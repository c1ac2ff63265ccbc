#pragma once
// The last kinds of the drain's deferred stage, once per call whatever the
// pass brought: the blind pass (blind_deposits.hpp), the automatic update
// check's schedule, the saves of changed published names, the follow-ups of
// changed avatar pins, and the hidden chain-weave probe of every friend whose
// chain is not proven yet.

#include <cstdint>

#include "qorvat/app/network_events/status_call.hpp"

namespace qorvat::app {

struct AppState;

struct ClosingDutyFields {
  // When the automatic update check next runs (Orven ticks; 0: not scheduled).
  std::int64_t next_update_check = 0;
};

// The first slot: now + 60 s + 60 s x (0.5 + 0.5u), in ticks; the later ones:
// now + 4 h + 14,400 s x (0.5 + 0.5u) in whole seconds. u is the top 53 bits
// of `random` over 2^53.
std::int64_t first_update_slot(std::int64_t now, std::uint64_t random);
std::int64_t next_update_slot(std::int64_t now, std::uint64_t random);

void run_update_check_schedule(AppState& app, StatusCall& call);
void save_published_names(AppState& app, StatusCall& call);
void follow_up_avatar_pins(AppState& app, StatusCall& call);
void probe_unwoven_chains(AppState& app, StatusCall& call);

}  // namespace qorvat::app
