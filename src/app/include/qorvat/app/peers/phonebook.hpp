#pragma once
// The phonebook duties of the tick: loading the stored phonebook once per
// session, publishing our own signed address record when our public address
// changes, and persisting the peer store at most every 30 s.

#include <chrono>
#include <optional>
#include <vector>

#include "base/clock.hpp"
#include "qorvat/app/peers/phonebook_state.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::peers {

// Persistences are at least this far apart.
inline constexpr std::chrono::seconds kPersistSpacing{30};
// A publication and persistence taking longer than this are reported.
inline constexpr std::chrono::milliseconds kSlowEdge{50};

// The phonebook's vault entry: "peers" under the session's identity binding;
// none without a session.
std::optional<yelb::EntryKey> phonebook_entry_key(const AppState& app);

// Once per session, with a vault, a session and the peer store: merges the
// stored records that verify and were seen in the last seven days.
void phonebook_load(AppState& app);

// When our public address differs from the one last published: signs and
// stores a fresh record of ours and starts its publication (when it can), then
// pushes our address to the devices we are in touch with and marks the
// phonebook changed. Returns the instant it started at, which opens the timing
// of the phonebook edge.
base::Clock::Monotonic publish_own_record(AppState& app);

// The devices to push our new address to, each once: the call's peer device,
// the contacts with an address (their key), then the online contacts without
// one that are not our own devices (each device entry, then their key).
std::vector<Key32> address_push_list(const AppState& app);

// While the phonebook changed and 30 s passed since the last persistence: hands
// a copy of the peer store to the persist worker. Then closes the timing of the
// edge opened at `edge_start`, reporting it above 50 ms.
void phonebook_persist(AppState& app, base::Clock::Monotonic tick_start, base::Clock::Monotonic edge_start);

}  // namespace qorvat::app::peers
