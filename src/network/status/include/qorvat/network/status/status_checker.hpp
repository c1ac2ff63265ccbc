#pragma once
// The network thread's shared state as the receiving tasks see it: shared
// handles to the lists they read and change, the socket, the inject queue and
// the seams to the parts of the receiver that live elsewhere.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/clock.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/status/drain_notices.hpp"
#include "qorvat/network/status/frame_gate.hpp"
#include "qorvat/network/status/inject_queue.hpp"
#include "qorvat/network/status/liveness.hpp"
#include "qorvat/network/status/peer_frames.hpp"
#include "qorvat/network/status/receive_seams.hpp"
#include "qorvat/network/status/receiver_helpers.hpp"
#include "qorvat/network/status/shared_lists.hpp"
#include "qorvat/network/status/status_sender.hpp"
#include "qorvat/network/udp/datagram_socket.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/wave/media_slots.hpp"

namespace qorvat::network::status {

struct StatusChecker {
  StatusSender status;
  std::shared_ptr<udp::DatagramSocket> socket;
  std::shared_ptr<RelayInjectQueue> inject = std::make_shared<RelayInjectQueue>();
  std::shared_ptr<ContactKeys> contact_pubkeys = std::make_shared<ContactKeys>();
  std::shared_ptr<PingFailures> ping_failures = std::make_shared<PingFailures>();  // the time-out counts
  std::shared_ptr<PendingPings> pending_pings = std::make_shared<PendingPings>();
  std::shared_ptr<PunchRecords> punch_records = std::make_shared<PunchRecords>();
  std::shared_ptr<GroupRosterRegistry> rosters = std::make_shared<GroupRosterRegistry>();
  // The gate's memory every path shares: the strangers' rates, each known
  // sender's rate and the frames already posted.
  std::shared_ptr<FrameGuard> guard = std::make_shared<FrameGuard>();
  std::shared_ptr<KeyedMap> pong_seal_keys = std::make_shared<KeyedMap>();
  // What the sealed tail of our pongs carries: this identity's sync rows, its
  // other devices (only they learn our build), the fleet tip (used when 1 or
  // more), the profile slots and the devices locked out of the fleet.
  std::shared_ptr<SyncRowTable> sync_rows = std::make_shared<SyncRowTable>();
  std::shared_ptr<DeviceList> siblings = std::make_shared<DeviceList>();
  std::shared_ptr<std::atomic<std::int64_t>> fleet_tip = std::make_shared<std::atomic<std::int64_t>>(0);
  std::shared_ptr<ProfileSlots> profile = std::make_shared<ProfileSlots>();
  std::shared_ptr<LockedOutList> locked_out = std::make_shared<LockedOutList>();
  // "v{version} · {commit} · {os} {arch}", which only our own devices learn;
  // none: no build text is sent.
  std::optional<std::string> build_description;
  std::shared_ptr<zemk::PeerStore> peers;  // null until the application made it
  std::shared_ptr<wave::MediaSlots> media = std::make_shared<wave::MediaSlots>();
  std::shared_ptr<InterfaceChangeFlag> interface_changed = std::make_shared<InterfaceChangeFlag>();
  std::shared_ptr<ReaimedPeerNotice> reaimed_peer = std::make_shared<ReaimedPeerNotice>();
  std::shared_ptr<LocalIp> local_ip = std::make_shared<SystemLocalIp>();
  std::shared_ptr<TransferSeam> transfer = std::make_shared<NoTransferLayer>();
  std::shared_ptr<PeerMessageSeam> peer_messages = std::make_shared<UnhandledPeerMessages>();
  Key32 own_key{};  // this device's Ed25519 public key
  // Recognises this device's own LAN beacons.
  std::shared_ptr<OwnKeySlot> lan_identity = std::make_shared<OwnKeySlot>();
  base::Clock* clock = &base::system_clock();

  // What every path's frame gate reads.
  GateTables gate_tables() const { return GateTables{contact_pubkeys, rosters, guard, siblings}; }
};

}  // namespace qorvat::network::status
