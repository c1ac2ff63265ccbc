#pragma once
// Small operations of the receive path: signature checks over 32-byte
// messages, address normal form and text, the receiver's short-lived tables,
// the sealed pong tail, the signed punch answer and the text log value.

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "logging/log_value.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/network/wire/sync_rows.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status {

// True when `key` is a valid Ed25519 point and `sig` verifies over the 32 bytes.
bool ed25519_verify32(const Key32& message, const Key32& key, const Sig64& sig);

// An avatar response holds when its bytes hash to the carried hash and the
// carried key signed that hash.
bool avatar_response_verifies(const wire::AvResp& resp);

// A chat frame holds when its signer signed the digest of its fields.
bool chat_frame_verifies(const wire::Msg& msg);
// The event of a chat frame that held, as it came from `from`.
ChatMessage chat_message_event(wire::Msg msg, const SocketAddr& from);

// An IPv4-mapped IPv6 address as its IPv4 address (same port); others unchanged.
SocketAddr canonical_socket_addr(const SocketAddr& a);
// "10.0.0.5:4383", "[::1]:4383".
std::string socket_addr_text(const SocketAddr& a);

struct SeenEntry {
  Key32 key{};
  base::Clock::Monotonic at;
};
// Drops, keeping order, the entries stamped `age` (60 s unless given) or more before `now`.
void prune_stale_seen(std::vector<SeenEntry>& seen, base::Clock::Monotonic now,
                      std::chrono::seconds age = std::chrono::seconds(60));

struct ProbeEntry {
  Key32 id{};
  Key32 value{};
  SocketAddr addr;
  base::Clock::Monotonic at;
};
// Updates the entry of `id` or appends one.
void record_sent_probe(std::vector<ProbeEntry>& probes, const Key32& id, const Key32& value, const SocketAddr& addr,
                       base::Clock::Monotonic at);

// Drops, keeping order, the (key, value) entries of `key`.
template <class V>
void forget_key_entries(std::vector<std::pair<Key32, V>>& entries, const Key32& key) {
  std::erase_if(entries, [&](const auto& e) { return e.first == key; });
}
// Drops, keeping order, the records whose `member` equals `key`.
template <class R>
void forget_key_records(std::vector<R>& records, const Key32& key, Key32 R::*member) {
  std::erase_if(records, [&](const R& r) { return r.*member == key; });
}

struct Key32Hash {
  std::size_t operator()(const Key32& k) const noexcept;
};
// A mutex-guarded map from a device key to a 32-byte value (the pong-seal keys).
struct KeyedMap {
  std::mutex mu;
  std::unordered_map<Key32, Key32, Key32Hash> map;
};
// With the map already locked.
std::optional<Key32> keyed_map_get(const std::unordered_map<Key32, Key32, Key32Hash>& map, const Key32& key);

// Opens a sealed pong tail with the pairwise key stored for `key` (the map is
// locked only for the lookup); nothing without sealed bytes, a key or a tail that opens.
std::optional<wire::PongSec> open_pong_seal_locked(std::optional<base::ByteView> sealed, KeyedMap& keys,
                                                   const Key32& key);
std::optional<wire::PongSec> open_pong_seal_with(const std::optional<Key32>& pairwise, base::ByteView sealed);
// The tail as the Online event carries it.
std::optional<PongTail> trim_pong_seal(std::optional<wire::PongSec> sec);

// The signed answer to a punch: creation time `now`, signer `own_key`, `hp` the
// punch's, this device's signature over the answer digest of `hp` and the
// observed address, the observed address.
base::Bytes build_punch_ack(const primitives::Ed25519KeyPair& keys, const Key32& own_key, const Key32& hp,
                            const SocketAddr& observed, std::int64_t now);

// A text log value owning a copy of `text`.
inline logging::LogValue qxd_text_value(std::string_view text) { return logging::LogValue::of_text(std::string(text)); }

// A device key in receiver lines: its first 4 bytes as 8 lower-case hex digits.
std::string short_key(const Key32& key);
// A signer in refusal lines: its first 8 bytes as 16 lower-case hex digits.
std::string signer_key_text(const Key32& key);

}  // namespace qorvat::network::status
