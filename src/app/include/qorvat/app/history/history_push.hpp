#pragma once
// The live push of history to our own devices: rows of a friend conversation
// that were added or changed here go at once to every live sibling as a page
// sealed under the fleet epoch's page key. The choice of siblings runs on the
// UI thread; sealing, signing and sending run as a job on the seal worker.
// Beside it, the fleet sweep that arms every friend conversation's walk again
// from the newest rows, and the re-delivery of rows this device cannot send
// itself through a sibling that can.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/channel.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/app/history/history_pages.hpp"
#include "qorvat/app/fleet/sibling_broadcast.hpp"

namespace qorvat::app {
struct AppState;
}

namespace qorvat::app::sync {

// Re-delivery sends at most this many rows per contact and run.
inline constexpr std::size_t kForwardBatch = 8;

// The live siblings (in the fleet, device key known) other than `leave_out`,
// each addressed as a sibling broadcast addresses it; `unreachable` counts
// those with neither an address nor a device key to relay to.
struct PushTargets {
  std::vector<SiblingRoute> targets;
  std::size_t unreachable = 0;
};
PushTargets live_push_targets(const AppState& app, const std::optional<Key32>& leave_out);

struct LivePushJob {
  base::Sender<network::status::PtSendRequest> sender;
  HistoryPage page;
  std::vector<SiblingRoute> targets;
  base::Secret<32> key;  // the fleet epoch's page key
  Key32 token{}, rid{};
  std::uint64_t epoch = 0;
  network::wire::FrameSigner signer;
  std::int64_t now = 0;  // the frame's creation time (e6 ticks)
};
// Seals the page, builds one "hist_page" frame and sends a copy to every
// target; a failure is logged ("FLEET-HIST: live push build failed: {}") and
// nothing is sent.
void live_push_job(LivePushJob job);

// Pushes `rows` of the conversation `token` (named `label` in the log) to the
// live siblings but `leave_out`. Only rows without a control, or with a call
// signal control, travel. Nothing happens without our identity, the network
// thread, device keys or a fleet epoch.
void fleet_hist_live_push(AppState& app, const Key32& token, std::string_view label,
                          std::span<const conversation::MessageRow> rows, const std::optional<Key32>& leave_out);
// The same for the conversation of friend contact `contact`; nothing for a sibling.
void push_fleet_history_for_contact_now(AppState& app, std::size_t contact,
                                        std::span<const conversation::MessageRow> rows,
                                        const std::optional<Key32>& leave_out);

// Arms the walk of every friend conversation whose walk is absent or finished
// at the newest rows (a finished one shallow unless a peer holds more rows);
// logs the count when there was one.
void sweep_history_walks(AppState& app, std::string_view reason);

// For each friend this device holds no usable chain for, pushes the 8 oldest
// of our undelivered rows to the siblings, which can deliver them.
void redeliver_chainless_forwards(AppState& app);

// Fills the history seams of the messaging and fleet code that are still empty.
void fill_history_seams(AppState& app);

}  // namespace qorvat::app::sync
