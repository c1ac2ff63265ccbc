#pragma once
// The two jobs of the blind exchange, run on a job worker with snapshots of
// contacts taken on the UI thread. The holder stores the depositor's contact
// with the new deposit and only then acknowledges it; the depositor stores the
// contact whose blind-deposited flag it has just set. Each job ends by dropping
// everything it holds: the snapshot, the vault handle, the channel's sending end,
// and the signing seed, overwritten with zeros.

#include <memory>
#include <optional>
#include <vector>

#include "base/channel.hpp"
#include "base/clock.hpp"
#include "qorvat/network/address/socket_addr.hpp"
#include "qorvat/network/status/send_requests.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/types/contact.hpp"
#include "yelb/device_vault.hpp"

namespace qorvat::network::blind {

using Key32 = std::array<std::uint8_t, 32>;

// Where the acknowledgement goes, as the transfer layer takes it.
struct BlindReply {
  SocketAddr addr;                // the depositing device's address
  std::optional<SocketAddr> alt;
  Key32 device_key{};             // the depositing device
  std::vector<Key32> relay_keys;  // devices that also get a relay copy
};

struct BlindStoreJob {
  types::Contact contact;  // the depositor's contact, the received deposit already appended
  std::shared_ptr<yelb::DeviceVault> vault;
  std::optional<base::Sender<status::PtSendRequest>> pt_send;
  BlindReply reply;
  Key32 tok{};
  Key32 rid{};
  wire::FrameSigner signer;
};

struct BlindMarkJob {
  types::Contact contact;  // the friend's contact, its blind-deposited flag just set
  std::shared_ptr<yelb::DeviceVault> vault;
};

// Stores the contact; then builds the "blind_ack" (the job's tok and rid, signed
// by the device key) and hands it to the network thread. A store that fails logs
// "BLIND: deposit persist failed: {}", a build that fails "BLIND: ack build
// failed: {}", and nothing is sent. Leaves `job` empty, its seed all zero.
void blind_store_deposit(BlindStoreJob& job, base::Clock& clock = base::system_clock());

// Stores the contact; a failure logs "BLIND: deposited-flag persist failed: {}".
// Leaves `job` empty.
void blind_mark_deposited(BlindMarkJob& job);

}  // namespace qorvat::network::blind
