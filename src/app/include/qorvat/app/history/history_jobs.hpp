#pragma once
// The history jobs of the seal worker: building a page for a device that asked
// (read from the vault, sealed, posted for the tick to send back to where the
// request came from) and opening a page that arrived (its result always
// posted, then the UI woken).
// Each job owns copies of what it needs and touches no application state.

#include <cstdint>
#include <memory>
#include <string>

#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/app/history/history_pages.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app::sync {

// The code the page-opening job wakes the UI event loop with.
inline constexpr std::uint32_t kHistoryPageWake = 4;

struct HistoryServeJob {
  PageSeal seal;
  base::Sender<ServedPage> results;
  base::EventWake wake;
  Key32 contact{};         // whose conversation: the served page names it
  network::SocketAddr to;  // where the request came from
  std::shared_ptr<yelb::DeviceVault> vault;
  Key32 conversation{};  // the friend's conversation: the table its rows are stored in
  std::int64_t before = 0;
  std::uint32_t page_size = 1;
  Key32 token{}, rid{};
  network::wire::FrameSigner signer;  // this device's, for the page frame
  Key32 requester{};
  std::int64_t now = 0;  // the frame's creation time (e6 ticks)
};
// Reads the page of at most `page_size` rows older than `before`, seals it and
// posts the "hist_page" frame, addressed to `to` for `requester` alone, for the
// tick to send; then wakes the UI thread. Logs why it posted nothing
// ("HISTORY: page read failed: {}", also for a vault that holds no identity
// yet; "HISTORY: page build failed: {}").
void serve_history_page(HistoryServeJob job);

struct HistoryOpenJob {
  base::Sender<HistoryPageResult> results;
  base::Bytes data;
  std::string their_fingerprint;  // eight hex digits, or "-"
  base::Secret<32> key;
  Key32 token{}, rid{}, signer{};
  base::EventWake wake;
  std::uint32_t our_fingerprint = 0;
};
// Opens and reads the page and posts the result: the page, or for a page that
// does not open or read, none (logged with both key fingerprints); then wakes
// the UI thread.
void open_history_page(HistoryOpenJob job);

}  // namespace qorvat::app::sync
