#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/wire/chat_digest.hpp"

#include <chrono>
#include <cstring>

#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/zemk_message.hpp"

namespace qorvat::network::status {

bool ed25519_verify32(const Key32& message, const Key32& key, const Sig64& sig) {
  return primitives::ed25519_verify(key, message, sig);
}

bool avatar_response_verifies(const wire::AvResp& resp) {
  return primitives::blake3(resp.data) == resp.head.provenance &&
         ed25519_verify32(resp.head.provenance, resp.head.signer, resp.head.signature);
}

bool chat_frame_verifies(const wire::Msg& msg) {
  const Key32 digest = wire::chat_frame_digest(msg.tok, msg.lane, msg.prev, msg.era, msg.head.timestamp, msg.data);
  return ed25519_verify32(digest, msg.head.signer, msg.head.signature);
}

ChatMessage chat_message_event(wire::Msg msg, const SocketAddr& from) {
  return ChatMessage{std::move(msg.data), msg.era, from, msg.tok, msg.lane, msg.prev,
                     static_cast<std::uint64_t>(msg.head.timestamp), msg.head.signer};
}

SocketAddr canonical_socket_addr(const SocketAddr& a) { return a.normalized(); }

std::string socket_addr_text(const SocketAddr& a) { return a.to_text(); }

void prune_stale_seen(std::vector<SeenEntry>& seen, base::Clock::Monotonic now, std::chrono::seconds age) {
  std::erase_if(seen, [&](const SeenEntry& e) { return e.at <= now && now - e.at >= age; });
}

void record_sent_probe(std::vector<ProbeEntry>& probes, const Key32& id, const Key32& value, const SocketAddr& addr,
                       base::Clock::Monotonic at) {
  for (ProbeEntry& p : probes) {
    if (p.id != id) continue;
    p.value = value;
    p.addr = addr;
    p.at = at;
    return;
  }
  probes.push_back(ProbeEntry{id, value, addr, at});
}

std::size_t Key32Hash::operator()(const Key32& k) const noexcept {
  std::size_t h;
  std::memcpy(&h, k.data(), sizeof h);  // device keys and digests are uniform already
  return h;
}

std::optional<Key32> keyed_map_get(const std::unordered_map<Key32, Key32, Key32Hash>& map, const Key32& key) {
  const auto it = map.find(key);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<wire::PongSec> open_pong_seal_with(const std::optional<Key32>& pairwise, base::ByteView sealed) {
  if (!pairwise) return std::nullopt;
  auto sec = wire::open_pongsec(sealed, *pairwise);
  if (!sec) return std::nullopt;
  return std::move(*sec);
}

std::optional<wire::PongSec> open_pong_seal_locked(std::optional<base::ByteView> sealed, KeyedMap& keys,
                                                   const Key32& key) {
  if (!sealed) return std::nullopt;
  std::optional<Key32> pairwise;
  {
    std::lock_guard lock(keys.mu);
    pairwise = keyed_map_get(keys.map, key);
  }
  return open_pong_seal_with(pairwise, *sealed);
}

std::optional<PongTail> trim_pong_seal(std::optional<wire::PongSec> sec) {
  if (!sec) return std::nullopt;
  PongTail tail;
  if (sec->ftip) tail.ftip = static_cast<std::uint64_t>(*sec->ftip);
  for (wire::SyncRow& row : sec->sync_rows) {
    SyncRecord r{row.token, static_cast<std::uint64_t>(row.time), row.number, row.second_hash, {}, row.era_tag,
                 row.era};
    for (const auto& [head, t] : row.lane_heads) r.lane_heads.emplace_back(head, static_cast<std::uint64_t>(t));
    tail.sync.push_back(std::move(r));
  }
  tail.lockd = std::move(sec->locks);
  if (sec->name) tail.name = base::Bytes(sec->name->begin(), sec->name->end());
  if (sec->abt) tail.abt = base::Bytes(sec->abt->begin(), sec->abt->end());
  tail.brd = sec->brd;
  tail.apin = sec->apin;
  return tail;
}

base::Bytes build_punch_ack(const primitives::Ed25519KeyPair& keys, const Key32& own_key, const Key32& hp,
                            const SocketAddr& observed, std::int64_t now) {
  wire::PunchAck ack;
  ack.head.timestamp = now;
  ack.head.signer = own_key;
  ack.head.provenance = hp;
  ack.head.signature = keys.sign(wire::answer_digest(hp, observed, {}, {}));
  ack.observed = observed;
  auto bytes = wire::encode_punch_message(ack);
  return bytes ? std::move(*bytes) : base::Bytes{};
}

std::string short_key(const Key32& key) { return base::to_hex(base::ByteView(key.data(), 4)); }

std::string signer_key_text(const Key32& key) { return base::to_hex(base::ByteView(key.data(), 8)); }

}  // namespace qorvat::network::status
