#pragma once
// Adding a friend by the handle typed into the Ready screen's search field,
// and the search answers that finish such an add.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/storage/booted_ledger.hpp"
#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::peers {

// The search line's colours: an add that stands, and a handle not found or a search that failed.
inline constexpr std::uint32_t kSearchAddedColour = 0xFFFF10BBu;
inline constexpr std::uint32_t kSearchFailedColour = 0xFF0CD7BFu;

// Whether a friend (not a sibling) with this party key is listed.
bool listed_as_friend(const AppState& app, const types::Id32& party);

// Acts on the handle typed into the search field: a contact already is refused ("Already in
// your contacts"); our own handle while signed in becomes the self-contact at
// once; without the relay pipe the open house listens for the handle nearby
// while its hash is made off-grid; otherwise the search worker is asked and
// the searching flag set. An empty handle does nothing.
void add_friend(AppState& app, std::string handle);

// Applies one search answer: not found and errors in the search line with the
// field focused and selected; a found handle becomes a new contact (unless it
// is one already) with its boot lifted, its knock sent and an earlier knock of
// one of its devices counted as consent.
void apply_search_result(AppState& app, network::SearchResult result);

// The searching flag with no worker left to answer: cleared, and the search
// line says the search stopped. Whether it was set.
bool end_orphaned_search(AppState& app);

// Removes every booted row of this handle proof, keeping the others' order;
// when any went, logs "BOOT: {} re-added — the boot is lifted" and saves the
// list. Whether any went.
bool lift_boot(AppState& app, std::span<const std::uint8_t, 32> handle_proof);

// The end of an add that stands: the new contact at `index` is saved (a
// failure logged), the search line says "added {handle}", the field is
// emptied and the fleet push starts.
void announce_added(AppState& app, std::size_t index, const std::string& handle);

// Writes a copy of the booted list to the vault on the seal worker; a failure
// is logged there. Nothing while the vault is closed.
void persist_booted_list(AppState& app);

// The seal worker's job: the whole ledger under its entry, or the entry deleted
// when the ledger is empty; a failure is logged and the ledger in memory stays
// for the next write.
void write_booted_ledger(std::vector<storage::BootedRow> rows, const std::shared_ptr<yelb::DeviceVault>& vault);

}  // namespace qorvat::app::peers
