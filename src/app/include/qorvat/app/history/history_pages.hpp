#pragma once
// What moves history between devices off the UI thread: a page of rows, the
// result of opening one, and the seal a page is made under (the history jobs
// are in history_jobs.hpp, the chain sync opener in chain_sync_open.hpp).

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
#include "qorvat/storage/history_page.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::app::sync {

using Key32 = std::array<std::uint8_t, 32>;

// A page of rows (oldest first) with `oldest` and `more` (storage/history_page.hpp).
using HistoryPage = storage::HistoryPage;

// A page that arrived for the conversation `token`, answering `rid`, from
// `signer`, opened under the key of fingerprint `key_fingerprint`: its rows,
// or none when it did not open or did not read.
struct HistoryPageResult {
  Key32 token{}, rid{}, signer{};
  std::optional<HistoryPage> page;
  std::uint32_t key_fingerprint = 0;
};

// A page built on the seal worker for a device that asked, as the tick sends
// it: the contact whose conversation it reads (by id), whether it was sealed
// for a friend or for a sibling, the requesting device, the send request and
// what the send logs.
struct ServedPage {
  Key32 contact{};
  bool for_sibling = false;
  Key32 requester{};
  network::status::PtSendRequest request;
  std::size_t rows = 0;
  bool more = false;
};

// The first four bytes of BLAKE3 of the key, little-endian (seal_key_fingerprint).
std::uint32_t key_fingerprint(const base::Secret<32>& key);
// Eight lower-case hex digits.
std::string fingerprint_text(std::uint32_t fingerprint);

// A page seal: a friendship's history key, or the fleet epoch `epoch`'s page key.
struct PageSeal {
  enum class Kind : std::uint8_t { friendship, fleet } kind = Kind::friendship;
  std::uint64_t epoch = 0;  // fleet kind only
  base::Secret<32> key;
};


}  // namespace qorvat::app::sync
