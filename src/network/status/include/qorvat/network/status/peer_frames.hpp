#pragma once
// What pongs and probes are built from: the signed punch probe, the profile
// slots and tables a pong's sealed tail is made of, and the sealer of that tail.

#include <array>
#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/wire/sync_rows.hpp"

namespace qorvat::network::status {

using wire::Key32;

struct SignedProbe {
  base::Bytes datagram;  // the encoded "punch"; empty when it could not be built (logged)
  Key32 hash{};          // its hp, for the probe table
};

// A probe that names its prober, its moment and its target: hp = BLAKE3(our
// key, now as 8 bytes little-endian, `target`), signed with the device key.
// The caller makes `target` as BLAKE3 of the target address's text.
SignedProbe sign_frame(const primitives::Ed25519KeyPair& identity, const Key32& own_key, const Key32& target,
                       base::Clock& clock = base::system_clock());
// The probe toward `target`: its target digest is BLAKE3 of the address's text.
SignedProbe sign_probe_toward(const primitives::Ed25519KeyPair& identity, const Key32& own_key,
                              const SocketAddr& target, base::Clock& clock = base::system_clock());

// The user's profile as pongs tell it to contacts: the name (set from the
// setting "profile.name" when settings load) and the 64-byte avatar pin. Each
// slot has its own lock, held only to copy the value in or out.
class ProfileSlots {
 public:
  using AvatarPin = std::array<std::uint8_t, 64>;

  void set_profile_name(base::Bytes name);
  void publish_avatar_pin(const AvatarPin& pin);
  // Nothing when the name is empty.
  std::optional<base::Bytes> read_profile_name() const;
  // Nothing when all 64 bytes are zero.
  std::optional<AvatarPin> read_avatar_pin() const;

 private:
  mutable std::mutex name_mu_;
  base::Bytes name_;
  mutable std::mutex pin_mu_;
  AvatarPin pin_{};
};

// The sync rows of this identity, which the tail of our pongs carries.
class SyncRowTable {
 public:
  void replace(std::vector<wire::SyncRow> rows);
  std::vector<wire::SyncRow> copy() const;

 private:
  mutable std::mutex mu_;
  std::vector<wire::SyncRow> rows_;
};

// An owned copy of the rows, lane heads included, taken under the table's lock.
std::vector<wire::SyncRow> copy_sync_records(const SyncRowTable& table);

// This identity's other devices; the pong-seal keys are stored beside them.
using DeviceList = KeyList;

bool is_sibling_device(const DeviceList& siblings, const Key32& key);

// Devices locked out of this identity's fleet: nothing is relayed to them, and
// pongs tell the list to contacts. Shared with the relay's endpoint.
using LockedOutList = KeyList;

std::vector<Key32> read_locked_out_devices(const LockedOutList& list);

// What a pong's sealed tail holds, each field optional.
using PongTailRecord = wire::PongSec;

// The tail as the section "pongsec", serialised on its own and sealed under the
// pairwise key with a fresh nonce: 40 bytes longer than the section.
std::expected<base::Bytes, std::string> build_peer_frame(const PongTailRecord& tail, const Key32& pairwise_key);

}  // namespace qorvat::network::status
