#pragma once
// A file dropped for a sibling, once stored and ready: announced in the
// sibling's conversation, shown as on its way, kept as the outgoing copy and
// sent whole.

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

struct PreparedPigeon;

// Announces and sends one prepared pigeon. False when its sibling is gone
// ("PIGEON: the sibling was removed before its drop was ready — not sent") or
// has no device key. UI thread.
bool announce_prepared_pigeon(AppState& app, PreparedPigeon pigeon);

// Every prepared pigeon waiting on the sibling drops channel, in arrival order;
// true when one was announced.
bool take_prepared_pigeons(AppState& app);

}  // namespace qorvat::app::sync
