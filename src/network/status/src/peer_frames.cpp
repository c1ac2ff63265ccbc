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

void SyncRowTable::replace(std::vector<wire::SyncRow> rows) {
  std::lock_guard lock(mu_);
  rows_ = std::move(rows);
}

std::vector<wire::SyncRow> SyncRowTable::copy() const {
  std::lock_guard lock(mu_);
  return rows_;
}

std::vector<wire::SyncRow> sibling_table_entries(const SyncRowTable& table) { return table.copy(); }

bool device_listed(const DeviceList& list, const Key32& key) { return list.contains(key); }

std::expected<base::Bytes, std::string> build_peer_frame(const Key32& seal_key, std::vector<wire::SyncRow> entries,
                                                         std::optional<std::int64_t> number,
                                                         std::optional<std::string> build) {
  wire::PongSec sec;
  sec.sync_rows = std::move(entries);
  sec.ftip = number;
  sec.abt = std::move(build);
  return wire::seal_pongsec(sec, seal_key);
}

}  // namespace qorvat::network::status
