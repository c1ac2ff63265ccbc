#pragma once
// What moves history between devices off the UI thread: a page of rows (its
// plaintext form), the seal a page is made under, the job that reads, seals
// and sends a page to a device that asked, and the job that opens a page that
// arrived. Each job owns copies of what it needs and reports over its own
// result channel.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/channel.hpp"
#include "base/event_wake.hpp"
#include "base/secret.hpp"
#include "qorvat/conversation/message_row.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::ui::sync {

using Key32 = std::array<std::uint8_t, 32>;

// A page of rows older than a request's `before`, newest last; `oldest` is the
// oldest row time it holds (the request's `before` when it holds none) and
// `more` whether older rows remain.
struct HistoryPage {
  std::int64_t oldest = 0;
  bool more = false;
  std::vector<conversation::MessageRow> rows;  // time, direction (the server's view) and content
};
base::Bytes encode_history_page(const HistoryPage& page);
// None when the bytes are not one whole page.
std::optional<HistoryPage> decode_history_page(base::ByteView bytes);

// An opened page for the conversation `token`, answering `rid`, from `signer`.
struct HistoryPageResult {
  Key32 token{}, rid{}, signer{};
  HistoryPage page;
};

// The first four bytes of BLAKE3 of the key, little-endian.
std::uint32_t key_fingerprint(const base::Secret<32>& key);
// Eight lower-case hex digits.
std::string fingerprint_text(std::uint32_t fingerprint);

// A page seal: a friendship's history key, or the fleet epoch `epoch`'s page key.
struct PageSeal {
  enum class Kind : std::uint8_t { friendship, fleet } kind = Kind::friendship;
  std::uint64_t epoch = 0;  // fleet kind only
  base::Secret<32> key;
};

struct HistoryServeJob {
  PageSeal seal;
  base::Sender<network::status::PtSendRequest> sender;
  network::SocketAddr to;
  std::shared_ptr<yelb::DeviceVault> vault;
  Key32 conversation{};  // the friend's conversation: the table its rows are stored in
  std::int64_t before = 0;
  std::uint32_t page_size = 1;
  Key32 token{}, rid{};
  network::wire::FrameSigner signer;  // this device's, for the page frame
  Key32 requester{};
  std::int64_t now = 0;  // the frame's creation time (e6 ticks)
};
// Reads at most `page_size` rows of the friend's conversation older than
// `before` from the vault, seals the page and sends the "hist_page" frame to the requester;
// logs what it served or why not.
void run_history_serve_job(HistoryServeJob job);

struct HistoryOpenJob {
  base::Sender<HistoryPageResult> results;
  base::Bytes data;
  std::string their_fingerprint;  // eight hex digits, or "-"
  base::Secret<32> key;
  Key32 token{}, rid{}, signer{};
  base::EventWake wake;
  std::uint32_t our_fingerprint = 0;
};
// Opens and parses the page and posts it, then wakes the UI thread; a page
// that does not open is logged with both fingerprints and dropped.
void run_history_open_job(HistoryOpenJob job);

}  // namespace qorvat::ui::sync
