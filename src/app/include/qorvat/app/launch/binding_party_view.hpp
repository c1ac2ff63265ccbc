#pragma once
// The binding party the Launch screen shows, read from the device vault off the
// UI thread: once each time the Launch screen is entered or its status changes,
// and again after a wipe. The frame draws from the answer kept in the state.

#include "qorvat/app/lifecycle/tick_frame.hpp"

namespace qorvat::app {

struct AppState;

inline constexpr std::uint32_t kWakeForBindingParty = 104027;

// On the Launch screen, starts a read on the seal worker when none was started
// for the current screen value; takes a finished read's answer in (a redraw
// when it changed the kept value).
void binding_party_step(AppState& app, TickPass& pass);

// The vault's answer may have changed (a wipe): the next step reads again.
void forget_binding_party(AppState& app);

}  // namespace qorvat::app
