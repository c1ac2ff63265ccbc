#pragma once
// What the pings and the pong push ask of the receiving side: the signed punch
// probe, the sealed tail of a pushed pong, and the two tables they read.

#include <cstdint>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "base/clock.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/socket_addr.hpp"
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

// The sync rows of this identity that a pushed pong carries to a sibling.
class SyncRowTable {
 public:
  void replace(std::vector<wire::SyncRow> rows);
  std::vector<wire::SyncRow> copy() const;

 private:
  mutable std::mutex mu_;
  std::vector<wire::SyncRow> rows_;
};

// A copy of the table's rows, taken under its lock.
std::vector<wire::SyncRow> sibling_table_entries(const SyncRowTable& table);

// This identity's other devices.
using DeviceList = KeyList;

bool device_listed(const DeviceList& list, const Key32& key);

// The sealed "pongsec" section of a pushed pong: the rows, the fleet tip
// (`number`, when given) and the build description, sealed under the sibling's
// pong seal key.
std::expected<base::Bytes, std::string> build_peer_frame(const Key32& seal_key, std::vector<wire::SyncRow> entries,
                                                         std::optional<std::int64_t> number,
                                                         std::optional<std::string> build);

}  // namespace qorvat::network::status
