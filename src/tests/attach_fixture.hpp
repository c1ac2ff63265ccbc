#pragma once
// The fleet application of FleetArmTest with the friendship's chains held
// (history key 0x48), the network thread's events fed by the test, and
// recording doubles as the attachment job bodies: each runs on the real seal
// worker, keeps a copy of what its job took and answers on its result channel
// as the job would.

#include <mutex>
#include <optional>
#include <vector>

#include "fleet_arm_fixture.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/storage/blob_census.hpp"
#include "qorvat/network/status/status_update.hpp"
#include "qorvat/app/attachments/attach_drains.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {

namespace ns = network::status;

// What the doubles saw, in the order the worker ran them.
struct AttachJobRecord {
  struct Received {
    std::string kind;  // "blob", "manifest" or "chunk"
    types::Id32 hash{};
    types::Id32 wire_key{};
    base::Bytes data;
    std::optional<std::string> name;
    std::uint32_t index = 0;
  };
  struct Served {
    types::Id32 hash{};
    types::Id32 seal_key{};
    std::optional<base::Bytes> want;
    bool relay_copy = false;
  };
  std::mutex mu;
  std::vector<Received> received;
  std::vector<Served> served;
  std::vector<ui::AttachTransferJob> transfers;
  std::vector<types::Id32> heads;
  std::vector<types::Id32> previews;
};

class AttachTest : public FleetArmTest {
 protected:
  void SetUp() override {
    FleetArmTest::SetUp();
    auto [tx, rx] = ns::status_channel();
    events = std::move(tx);
    app->network_events.emplace(std::move(rx));
    hold_chains();
    app->contacts[kFriend].friendship_id = filled(0x31);
    app->contacts[kFriend].ip = network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    install_doubles();
  }

  // A stored blob the census already knows as held (as after its probe).
  types::Id32 held_blob() {
    const types::Id32 hash = stored_blob();
    EXPECT_EQ(storage::probe_blob_state(*app->services, hash), storage::kBlobPresent);
    return hash;
  }

  types::Id32 our_id() { return *types::party_id(app->identity, false); }
  types::Id32 friend_token() { return app->friendships.front().second.token; }
  static types::Id32 history_key() { return filled(0x48); }

  types::FriendshipChains& hold_chains() {
    auto c = types::make_friendship_chains(filled(0x31), {our_id(), app->contacts[kFriend].identity_key}, {}, {}, {},
                                           {}, {});
    c.lane_root = base::Secret<32>(filled(0x51));
    c.history_key = base::Secret<32>(history_key());
    app->friendships.emplace_back(filled(0x31), std::move(c));
    return app->friendships.back().second;
  }

  void install_doubles() {
    auto* r = &jobs;
    auto receive = [r](std::string kind) {
      return [r, kind](ui::AttachReceiveJob job) {
        std::lock_guard lock(r->mu);
        types::Id32 key{};
        std::copy_n(job.wire_key.data(), 32, key.begin());
        r->received.push_back({kind, job.hash, key, job.data, job.name, job.index});
      };
    };
    app->attach_jobs.receive_blob = receive("blob");
    app->attach_jobs.receive_manifest = receive("manifest");
    app->attach_jobs.receive_chunk = receive("chunk");
    app->attach_jobs.serve = [r](ui::AttachServeJob job) {
      std::lock_guard lock(r->mu);
      types::Id32 key{};
      std::copy_n(job.seal_key.data(), 32, key.begin());
      r->served.push_back({job.hash, key, job.want, job.relay_copy});
    };
    app->attach_jobs.transfer = [r](ui::AttachTransferJob job) {
      std::lock_guard lock(r->mu);
      r->transfers.push_back(std::move(job));
    };
  }

  // Applies the updates through the program's own drain, then lets the seal
  // worker run what the arms posted.
  void apply(std::vector<ns::StatusUpdate> updates) {
    for (ns::StatusUpdate& u : updates) ns::send_wake_event(events, std::move(u));
    last_changed = ui::check_status_updates(*app);
    drain_worker();
  }
  void apply(ns::StatusUpdate update) {
    std::vector<ns::StatusUpdate> v;
    v.push_back(std::move(update));
    apply(std::move(v));
  }

  template <class T>
  static T piece(std::uint8_t device, std::uint8_t hash, const types::Id32& tok) {
    T u;
    u.data = {1, 2, 3, hash};
    u.from = network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    u.tok = tok;
    u.hash = filled(hash);
    u.signer = filled(device);
    return u;
  }
  ns::AttachReqReceived request(std::uint8_t hash, std::optional<base::Bytes> want = std::nullopt,
                                std::uint8_t device = kFriendDev) {
    ns::AttachReqReceived u;
    u.want = std::move(want);
    u.from = network::SocketAddr::v4({203, 0, 113, 9}, 4383);
    u.tok = friend_token();
    u.hash = filled(hash);
    u.signer = filled(device);
    return u;
  }

  ns::StatusSender events;
  AttachJobRecord jobs;
  bool last_changed = false;
};

}  // namespace qorvat::testing
