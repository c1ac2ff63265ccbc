/*
 * Checks the in-memory peer store and its snapshot in the device vault against a hand-set clock,
 * so times can be compared to the exact tick. The first fixture drives lookup, replacement,
 * eviction and the recency limit through signed records built by `peer`. The second sends persist
 * requests through a channel or writes a document straight into the vault, then loads it into a
 * fresh store. Log lines are part of the expected result, so tests that read the log start from a
 * cleared one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/zemk/peer_store/peer_snapshot.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/wire/zemk_message.hpp"
#include "qxd/orven_time.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::network::zemk {
namespace {

using base::testing::filled;

// A clock whose wall time is 2030, so record times near "now" are easy to write.
struct PeerStoreClock {
  base::ManualClock clock;
  PeerStoreClock() { clock.set_wall(std::chrono::system_clock::time_point(std::chrono::seconds(1'900'000'000))); }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }
};

// The eight key pairs are built once, from seeds filled with 0x30 to 0x37, so a device number
// names the same key in every test. An `n` of 8 or more throws from at().
const primitives::Ed25519KeyPair& device(std::uint8_t n) {
  static std::vector<primitives::Ed25519KeyPair> keys = [] {
    std::vector<primitives::Ed25519KeyPair> k;
    for (std::uint8_t i = 0; i < 8; ++i) k.push_back(primitives::Ed25519KeyPair::from_seed(filled(0x30 + i)));
    return k;
  }();
  return keys.at(n);
}

// A record of `handle`'s device `dev`, signed by that device.
PeerRecord peer(std::uint8_t handle, std::uint8_t dev, std::int64_t time, Ipv4Octets ip = {10, 0, 0, 1},
                std::uint16_t port = 4383) {
  PeerRecord r;
  r.addr = SocketAddr::v4(ip, port);
  r.handle_proof = filled(handle);
  r.device_key = device(dev).public_key();
  r.last_seen = time;
  // Signing comes last because it covers fields set above; a test that changes the address
  // afterwards has a record whose signature no longer fits.
  wire::sign_peer_record(r, device(dev));
  return r;
}

struct PeerStoreTest : base::testing::SandboxTest {
  // Members are initialised in the order declared: the time base needs the clock and the store
  // needs the time base, so this order must stay.
  PeerStoreClock c;
  TimeBase time{c.clock};
  PeerStore store{time};

  void upsert(PeerRecord r) {
    auto locked = store.lock();
    peer_store_upsert(locked, std::move(r));
  }
  // Returns a copy, so a test can inspect the rows after the lock is released and call upsert in
  // between.
  std::vector<StoredPeer> rows() { return store.lock().rows(); }
};

TEST_F(PeerStoreTest, FindIsTheLowerBound) {
  EXPECT_EQ(peer_store_find(rows(), filled(5)), 0u);
  upsert(peer(2, 0, c.now()));
  upsert(peer(4, 0, c.now()));
  upsert(peer(4, 1, c.now()));
  upsert(peer(4, 2, c.now()));
  upsert(peer(6, 0, c.now()));
  const auto r = rows();
  EXPECT_EQ(peer_store_find(r, filled(9)), r.size());  // every row smaller
  // The rows are now 2, 4, 4, 4, 6, so handle 4 starts at index 1 and the absent 5 would go at
  // index 4, before the 6.
  EXPECT_EQ(peer_store_find(r, filled(4)), 1u);        // the first of three equal rows
  EXPECT_EQ(peer_store_find(r, filled(5)), 4u);
  EXPECT_EQ(peer_store_find(r, filled(1)), 0u);
}

TEST_F(PeerStoreTest, UpsertReplacesItsPairAndPutsANewDeviceInFront) {
  const std::int64_t t = c.now() - 1000;
  upsert(peer(7, 0, t, {10, 0, 0, 1}));
  upsert(peer(7, 0, t + 5, {10, 0, 0, 2}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].record.addr, SocketAddr::v4({10, 0, 0, 2}, 4383));

  // Device 1's record is older than device 0's (t against t + 5) yet lands in front: within a
  // handle the order follows insertion, not time.
  upsert(peer(7, 1, t));
  ASSERT_EQ(rows().size(), 2u);
  EXPECT_EQ(rows()[0].record.device_key, device(1).public_key());
  EXPECT_EQ(rows()[1].record.device_key, device(0).public_key());
}

TEST_F(PeerStoreTest, LastSeenIsNeverInTheFuture) {
  const std::int64_t now = c.now();
  upsert(peer(1, 0, now + 1'000'000'000));
  upsert(peer(2, 0, now - 1'000'000'000));
  // Exact equality holds because the manual clock stands still between the two reads.
  EXPECT_EQ(rows()[0].seen, now);
  EXPECT_EQ(rows()[1].seen, now - 1'000'000'000);
}

TEST_F(PeerStoreTest, UnspecifiedAddressesAreIgnoredButPortZeroIsKept) {
  upsert(peer(3, 0, c.now(), {10, 0, 0, 1}));
  // One tick newer than the stored record, so only the address check can keep it out.
  upsert(peer(3, 0, c.now() + 1, {0, 0, 0, 0}));  // would replace the row
  PeerRecord v6 = peer(3, 1, c.now());
  // The all-zero IPv6 address must be ignored as well; device 1 has no row yet, so accepting it
  // would show as a second row.
  v6.addr = SocketAddr::v6({}, 4383);
  upsert(v6);
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].record.addr.ip.v4_octets(), (Ipv4Octets{10, 0, 0, 1}));
  upsert(peer(4, 0, c.now(), {10, 0, 0, 9}, 0));
  EXPECT_EQ(rows().size(), 2u);
}

// An older record arriving later (the once-per-run snapshot load after gossip)
// must not undo the fresher address.
TEST_F(PeerStoreTest, AnOlderRecordDoesNotReplaceANewerOne) {
  const std::int64_t t = c.now() - 5000;
  upsert(peer(5, 0, t, {10, 0, 0, 2}));
  upsert(peer(5, 0, t - 1, {10, 0, 0, 1}));
  EXPECT_EQ(rows()[0].record.addr.ip.v4_octets(), (Ipv4Octets{10, 0, 0, 2}));
  upsert(peer(5, 0, t, {10, 0, 0, 3}));  // the same time replaces
  EXPECT_EQ(rows()[0].record.addr.ip.v4_octets(), (Ipv4Octets{10, 0, 0, 3}));
}

TEST_F(PeerStoreTest, AFullStoreDropsTheRowSeenLongestAgoAndSaysSoOnce) {
  // Hides the fixture's store with one of capacity 3, so the fourth and fifth inserts each have to
  // evict.
  PeerStore store{time, 3};
  const std::int64_t now = c.now();
  logging::clear_log();
  {
    auto locked = store.lock();
    peer_store_upsert(locked, peer(1, 0, now - 30));
    peer_store_upsert(locked, peer(2, 0, now - 10));
    peer_store_upsert(locked, peer(3, 0, now - 20));
    peer_store_upsert(locked, peer(4, 0, now - 5));  // evicts handle 1
    // Handle 3 goes although handle 2 was inserted earlier: its seen time, now - 20, is older than
    // now - 10.
    peer_store_upsert(locked, peer(5, 0, now - 1));  // evicts handle 3
  }
  auto locked = store.lock();
  ASSERT_EQ(locked.rows().size(), 3u);
  EXPECT_EQ(locked.rows()[0].record.handle_proof, filled(2));
  EXPECT_EQ(locked.rows()[1].record.handle_proof, filled(4));
  EXPECT_EQ(locked.rows()[2].record.handle_proof, filled(5));
  std::size_t said = 0;
  // Each matching line adds 1, so two evictions that both logged would give 2.
  for (const std::string& line : logging::read_log_texts()) said += line.starts_with("PHONEBOOK: peer store full");
  EXPECT_EQ(said, 1u);
  logging::clear_log();
}

TEST_F(PeerStoreTest, RecentReachesBackJustUnderSevenDays) {
  constexpr std::int64_t kTicksPerHour = 1'420'407'826LL * 3600;
  const std::int64_t now = c.now();
  // 6 * 24 + 23 is 167 hours, one hour short of the 168 in seven days.
  upsert(peer(1, 0, now - (6 * 24 + 23) * kTicksPerHour));
  // Exactly at the limit, and the comparison is strict, so this row is left out.
  upsert(peer(2, 0, now - kPeerRecentTicks));
  upsert(peer(3, 0, now + 1000));  // stamped now
  const auto recent = peer_store_recent(store);
  ASSERT_EQ(recent.size(), 2u);
  EXPECT_EQ(recent[0].record.handle_proof, filled(1));
  EXPECT_EQ(recent[1].record.handle_proof, filled(3));
}

struct PeerSnapshotTest : base::testing::SandboxTest {
  PeerStoreClock c;
  TimeBase time{c.clock};
  const yelb::EntryKey key = filled(0xE1);

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    yelb::set_cached_device_id(filled(0x42));
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  // Requests share one vault entry and one signing device, so a later write replaces an earlier
  // one.
  PeerStorePersistRequest request(std::vector<StoredPeer> rows, std::shared_ptr<yelb::DeviceVault> vault) {
    return PeerStorePersistRequest{std::move(rows), std::move(vault), device(7), key};
  }
};

TEST_F(PeerSnapshotTest, OnlyTheNewestOfQueuedRequestsIsWrittenAndTheLoaderReadsItBack) {
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(filled(5)));
  const std::int64_t now = c.now();
  auto [tx, rx] = base::channel<PeerStorePersistRequest>();
  tx.send(request({StoredPeer{peer(1, 0, now), now}}, vault)).value();
  tx.send(request({StoredPeer{peer(2, 0, now), now}}, vault)).value();
  PeerRecord forged = peer(3, 2, now);
  forged.addr.port = 1;  // no longer what its device signed
  tx.send(request({StoredPeer{peer(3, 0, now), now}, StoredPeer{forged, now}, StoredPeer{peer(3, 1, now), now}}, vault))
      .value();
  { auto gone = std::move(tx); }
  // The sender is already destroyed and the worker runs on this very thread, so it has to return
  // once the queue is drained; with a live sender it could wait for more.
  peer_store_persist_worker(rx, c.clock);

  const auto lines = logging::read_log_texts();
  ASSERT_EQ(lines.size(), 1u);
  // One line for three requests shows that the first two were skipped, and 2 rows out of 3 that
  // the altered record was left out.
  EXPECT_TRUE(lines[0].starts_with("PHONEBOOK: persisted (2 rows, ")) << lines[0];

  logging::clear_log();
  PeerStore store{time};
  auto loaded = load_peer_snapshot(store, *vault, key);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(*loaded, 2u);
  auto locked = store.lock();
  ASSERT_EQ(locked.rows().size(), 2u);
  // Merged one by one, each device of the handle goes in front of those before it.
  EXPECT_EQ(locked.rows()[0].record, peer(3, 0, now));
  // Device 0 in front means device 1 was merged first, the reverse of their order in the request.
  // Comparing whole records works because Ed25519 signatures are deterministic: signing the same
  // fields again gives the same bytes.
  EXPECT_EQ(locked.rows()[1].record, peer(3, 1, now));
  EXPECT_EQ(logging::read_log_texts(), std::vector<std::string>{"PHONEBOOK: loaded 2 signed record(s) from the vault"});
}

TEST_F(PeerSnapshotTest, TheSnapshotIsSignedOverTheFixedDigest) {
  // An empty row list still encodes to a complete signed document.
  const base::Bytes doc = encode_peer_snapshot({}, device(7), c.now()).doc;
  auto message = wire::from_qxd_bytes(doc);
  ASSERT_TRUE(message);
  const auto& resp = std::get<wire::PbResp>(*message);
  EXPECT_TRUE(resp.peers.empty());
  EXPECT_EQ(resp.head.provenance, primitives::blake3(base::as_bytes("QORVAT_PEERSTORE_SNAPSHOT_v1")));
  EXPECT_TRUE(primitives::ed25519_verify(resp.head.signer, resp.head.provenance, resp.head.signature));
}

TEST_F(PeerSnapshotTest, AnotherKindOfDocumentIsRefusedAndNothingLoads) {
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(filled(5)));
  // A well-formed message of another kind: it decodes, so the refusal comes from the check of the
  // kind and not from a parse error.
  ASSERT_TRUE(vault->put(key, wire::to_qxd_bytes(wire::Ping{})));
  PeerStore store{time};
  auto loaded = load_peer_snapshot(store, *vault, key);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(logging::read_log_texts(),
            std::vector<std::string>{
                "PHONEBOOK: persisted phonebook unreadable, starting fresh: persisted phonebook is not a peer list"});
}

TEST_F(PeerSnapshotTest, AQueuedPassWritesTheNewestWithoutWaitingAndReleasesEveryTicket) {
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(filled(5)));
  const std::int64_t now = c.now();
  auto [tx, rx] = base::channel<PeerStorePersistRequest>();
  // The sender is still alive here, so a pass that waited for a request would hang the test.
  EXPECT_FALSE(peer_store_persist_queued(rx, c.clock)) << "nothing queued: returns at once";

  // The use count shows how many requests are still alive, since each one holds a copy as its
  // ticket: 1 here plus 2 queued makes 3.
  auto held = std::make_shared<int>(0);
  for (std::uint8_t h : {1, 2}) {
    PeerStorePersistRequest r = request({StoredPeer{peer(h, 0, now), now}}, vault);
    r.ticket = held;
    tx.send(std::move(r)).value();
  }
  EXPECT_EQ(held.use_count(), 3);
  EXPECT_TRUE(peer_store_persist_queued(rx, c.clock));
  EXPECT_EQ(held.use_count(), 1) << "the written request and the dropped one both let go";
  EXPECT_FALSE(peer_store_persist_queued(rx, c.clock));

  PeerStore store{time};
  ASSERT_EQ(load_peer_snapshot(store, *vault, key), 1u);
  EXPECT_EQ(store.lock().rows().at(0).record, peer(2, 0, now));
}

TEST_F(PeerSnapshotTest, TheLoaderKeepsOnlyRowsSeenInTheLastSevenDays) {
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(filled(5)));
  const std::int64_t now = c.now();
  const std::int64_t week_ago = now - kPeerRecentTicks;
  // Encoded and stored directly, without the persist worker, so the week-old row is sure to reach
  // the loader. Handle 1 has an age of exactly kPeerRecentTicks and is dropped; handle 2's record
  // is 1'000'000'000 ticks younger, under a second, and stays.
  const auto snapshot = encode_peer_snapshot(
      std::vector<StoredPeer>{{peer(1, 0, week_ago), week_ago}, {peer(2, 0, week_ago + 1'000'000'000), now}}, device(7),
      now);
  ASSERT_TRUE(vault->put(key, snapshot.doc));
  PeerStore store{time};
  ASSERT_EQ(load_peer_snapshot(store, *vault, key), 1u);
  EXPECT_EQ(store.lock().rows().at(0).record.handle_proof, filled(2));
  EXPECT_EQ(logging::read_log_texts(), std::vector<std::string>{"PHONEBOOK: loaded 1 signed record(s) from the vault"});
}

TEST_F(PeerSnapshotTest, AnAbsentSnapshotLoadsNothingAndSaysNothing) {
  auto vault = yelb::open_device_vault();
  ASSERT_TRUE(vault);
  ASSERT_TRUE(vault->set_identity(filled(5)));
  PeerStore store{time};
  // A missing entry gives the same empty result as a refused document; only the silent log tells
  // the two apart.
  EXPECT_FALSE(load_peer_snapshot(store, *vault, key));
  EXPECT_TRUE(store.lock().rows().empty());
  EXPECT_TRUE(logging::read_log_texts().empty());
}

}  // namespace
}  // namespace qorvat::network::zemk
