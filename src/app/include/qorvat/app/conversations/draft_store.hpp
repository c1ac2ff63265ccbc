#pragma once
// The drafts in the vault: loaded once the identity's vault is open, written
// back whole on a worker, and what the edges of the program (quit, focus loss,
// restart) do with them.

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "base/event_wake.hpp"
#include "qorvat/conversation/drafts.hpp"
#include "qorvat/app/state/draft_fields.hpp"

namespace yelb {
class DeviceVault;
}

namespace qorvat::app {

struct AppState;

// The event code the load job wakes the loop with.
inline constexpr std::uint32_t kDraftsLoadedEvent = 4;
// How long after the first unsaved edit the drafts are written.
inline constexpr std::chrono::seconds kDraftsWriteDelay{60};
// How long after a vault error the load is tried again.
inline constexpr std::chrono::seconds kDraftsLoadRetry{5};

// The draft kept for the conversation `token`, or the end.
std::vector<conversation::Draft>::iterator draft_of(std::vector<conversation::Draft>& drafts,
                                                    const conversation::Id32& token);

// Posts the load once a vault is open, unless loaded, loading or waiting to retry.
void start_drafts_load(AppState& app, base::Clock::Monotonic now);

// Takes the load's answer: the loaded drafts go under those typed meanwhile.
// Only a damaged record (it does not parse or does not open) lets the drafts
// start from what is in memory; any other failed load keeps the writes off and
// is tried again after kDraftsLoadRetry.
void take_in_drafts(AppState& app, base::Clock::Monotonic now);

// Once the drafts are loaded and a vault is open: clears the dirty mark and
// posts a write of the whole list, counted among the durable writes. A write
// the worker refuses keeps the dirty mark, so the next edge writes.
void persist_drafts(AppState& app);

// A write edge (quit, focus loss, restart): the screen stashes the compose box
// and, when anything is unsaved, the drafts are written.
void save_open_draft(AppState& app);

// The load job: the stored drafts (or the error) over `reply`, then the event
// loop is woken with code 4.
void load_drafts_and_offers(std::shared_ptr<yelb::DeviceVault> vault, base::OneShotSender<DraftsLoad> reply,
                            base::EventWake wake);

}  // namespace qorvat::app
