#include "qorvat/network/status/peer_frames.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {

SignedProbe sign_frame(const primitives::Ed25519KeyPair& identity, const Key32& own_key, const Key32& target,
                       base::Clock& clock) {
  const std::int64_t now = qxd::OrvenTime::now(clock);
  std::array<std::uint8_t, 72> in;
  std::copy(own_key.begin(), own_key.end(), in.begin());
  for (int i = 0; i < 8; ++i) in[32 + i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(now) >> (8 * i));
  std::copy(target.begin(), target.end(), in.begin() + 40);
  wire::Punch p;
  p.head.timestamp = now;
  p.head.signer = own_key;
  p.head.provenance = primitives::blake3(in);
  p.head.signature = identity.sign(p.head.provenance);
  return {wire::to_qxd_bytes(p, clock), p.head.provenance};
}

SignedProbe sign_probe_toward(const primitives::Ed25519KeyPair& identity, const Key32& own_key,
                              const SocketAddr& target, base::Clock& clock) {
  const std::string text = target.to_text();
  const Key32 digest =
      primitives::blake3(base::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
  return sign_frame(identity, own_key, digest, clock);
}

void ProfileSlots::set_profile_name(base::Bytes name) {
  std::lock_guard lock(name_mu_);
  name_ = std::move(name);
}

void ProfileSlots::publish_avatar_pin(const AvatarPin& pin) {
  std::lock_guard lock(pin_mu_);
  pin_ = pin;
}

std::optional<base::Bytes> ProfileSlots::read_profile_name() const {
  std::lock_guard lock(name_mu_);
  if (name_.empty()) return std::nullopt;
  return name_;
}

std::optional<ProfileSlots::AvatarPin> ProfileSlots::read_avatar_pin() const {
  std::lock_guard lock(pin_mu_);
  if (std::all_of(pin_.begin(), pin_.end(), [](std::uint8_t b) { return b == 0; })) return std::nullopt;
  return pin_;
}

void SyncRowTable::replace(std::vector<wire::SyncRow> rows) {
  std::lock_guard lock(mu_);
  rows_ = std::move(rows);
}

std::vector<wire::SyncRow> SyncRowTable::copy() const {
  std::lock_guard lock(mu_);
  return rows_;
}

std::vector<wire::SyncRow> copy_sync_records(const SyncRowTable& table) { return table.copy(); }

bool is_sibling_device(const DeviceList& siblings, const Key32& key) { return siblings.contains(key); }

std::vector<Key32> read_locked_out_devices(const LockedOutList& list) { return list.copy(); }

std::expected<base::Bytes, std::string> build_peer_frame(const PongTailRecord& tail, const Key32& pairwise_key) {
  return wire::seal_pongsec(tail, pairwise_key);
}

}  // namespace qorvat::network::status
