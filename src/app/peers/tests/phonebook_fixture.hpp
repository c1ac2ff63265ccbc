#pragma once
// An application with a test identity's session on a sandbox vault, a peer
// store on the manual clock, and recording doubles for the phonebook's tasks,
// the address push and the persist worker (whose queued writes run inline).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/local_ip/local_ip.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::ui::peers {

using base::testing::filled;
using network::SocketAddr;
using network::wire::PeerRecord;
using network::zemk::PeerStorePersistRequest;
using network::zemk::StoredPeer;

struct SeedPublish {
  SocketAddr address;
  Key32 handle_hash{};
  std::optional<network::IpAddr> lan;
};

class PhonebookTest : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    yelb::set_cached_device_id(filled(0x42));
    open_vault();
    start_run();
  }
  void TearDown() override {
    app.reset();
    vault.reset();
    TickTest::TearDown();
  }

  // The sandbox vault, bound to the test identity.
  void open_vault() {
    vault = yelb::open_device_vault();
    ASSERT_TRUE(vault);
    ASSERT_TRUE(vault->set_identity(test_roots().parts[1].span()));
  }
  // A fresh application (a new run) signed in on the vault, with its doubles.
  void start_run() {
    app = testing::make_test_app(testing::services_with_keys(clock));
    app->storage = vault;
    sign_in();
    app->peer_store = std::make_shared<network::zemk::PeerStore>(time_base);
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(network::Ipv4Octets{192, 168, 1, 20});
    app->phonebook_seams.registry_task = [this](IdentitySnapshot, Key32 handle, std::vector<Key32> members) {
      registry_runs.push_back({handle, std::move(members)});
    };
    app->phonebook_seams.seed_publish_task = [this](IdentitySnapshot, SocketAddr a, Key32 h,
                                                    std::optional<network::IpAddr> lan) {
      seed_publishes.push_back({a, h, lan});
    };
    app->phonebook_seams.address_push = [this](AppState&, std::vector<Key32> devices) {
      pushes.push_back(std::move(devices));
      clock.advance(push_takes);
    };
    app->phonebook_seams.persist_worker = [this](base::Receiver<PeerStorePersistRequest> rx) {
      ++persist_workers;
      persist_rx.emplace(std::move(rx));
      return true;
    };
    persist_rx.reset();
  }

  // The persist requests posted since the last call, taken without writing them.
  std::vector<PeerStorePersistRequest> posted() {
    std::vector<PeerStorePersistRequest> out;
    if (!persist_rx) return out;
    while (auto r = persist_rx->try_recv()) out.push_back(std::move(*r));
    return out;
  }
  // Runs the persist worker over what is queued, as its thread would.
  bool write_posted() { return persist_rx && network::zemk::peer_store_persist_queued(*persist_rx, clock); }

  const primitives::Ed25519KeyPair& own_keys() const { return app->services->device_keys()->ed25519(); }
  std::int64_t now_ticks() { return time_base.now_ticks(); }

  // A record of handle `handle`'s device with seed `device`, signed by it.
  static PeerRecord friend_record(std::uint8_t handle, std::uint8_t device, std::int64_t time,
                                  std::uint16_t port = 4383) {
    const auto keys = primitives::Ed25519KeyPair::from_seed(filled(device));
    PeerRecord r;
    r.addr = SocketAddr::v4({198, 51, 100, handle}, port);
    r.handle_proof = filled(handle);
    r.device_key = keys.public_key();
    r.last_seen = time;
    network::wire::sign_peer_record(r, keys);
    return r;
  }
  // Stores `records` as the phonebook, as they are (no signature check).
  void store_phonebook(std::vector<PeerRecord> records) {
    network::wire::PbResp resp;
    const auto keys = primitives::Ed25519KeyPair::from_seed(filled(0x77));
    resp.head.timestamp = now_ticks();
    resp.head.signer = keys.public_key();
    resp.head.provenance = network::zemk::peer_snapshot_digest();
    resp.head.signature = keys.sign(resp.head.provenance);
    resp.peers = std::move(records);
    store_phonebook_bytes(network::wire::to_qxd_bytes(resp, clock));
  }
  void store_phonebook_bytes(const base::Bytes& doc) {
    ASSERT_TRUE(vault->put(*phonebook_entry_key(*app), doc));
  }
  std::vector<PeerRecord> store_rows() {
    std::vector<PeerRecord> out;
    for (const StoredPeer& row : app->peer_store->lock().rows()) out.push_back(row.record);
    return out;
  }

  network::TimeBase time_base{clock};
  std::shared_ptr<yelb::DeviceVault> vault;
  std::optional<base::Receiver<PeerStorePersistRequest>> persist_rx;
  int persist_workers = 0;
  std::vector<std::pair<Key32, std::vector<Key32>>> registry_runs;
  std::vector<SeedPublish> seed_publishes;
  std::vector<std::vector<Key32>> pushes;
  std::chrono::milliseconds push_takes{0};
};

}  // namespace qorvat::ui::peers
