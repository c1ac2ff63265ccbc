// The search worker against the in-process service and a local peer store.

#include "lookup_fixture.hpp"
#include "qorvat/network/zemk/phonebook_client/phonebook_client.hpp"

namespace qorvat::network::testing {
namespace {

using ::zemk::DeviceSigner;

std::array<std::uint8_t, 16> mapped(Ipv4Octets v4) {
  std::array<std::uint8_t, 16> ip{};
  ip[10] = ip[11] = 0xFF;
  std::copy(v4.begin(), v4.end(), ip.begin() + 12);
  return ip;
}

struct SearchWorkerTest : LookupTest {
  std::shared_ptr<PeerStoreSlot> slot = std::make_shared<PeerStoreSlot>();
  std::shared_ptr<zemk::PeerStore> store = std::make_shared<zemk::PeerStore>(time);
  std::optional<base::Sender<std::string>> tx;
  std::optional<base::Receiver<SearchResult>> rx;
  std::thread worker;
  std::vector<DeviceSigner> fleet = {
      DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xA1))),
      DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xA2))),
      DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xA3)))};
  const Key32 alice = cheap_hash("alice");

  void start(bool with_store = true) {
    if (with_store) slot->set(store);
    auto [qtx, qrx] = base::channel<std::string>();
    auto [rtx, rrx] = base::channel<SearchResult>();
    tx.emplace(std::move(qtx));
    rx.emplace(std::move(rrx));
    worker = std::thread(search_worker_main, std::move(qrx), std::move(rtx), slot, lookup());
  }
  void TearDown() override {
    tx.reset();
    if (worker.joinable()) worker.join();
    LookupTest::TearDown();
  }
  std::optional<SearchResult> search(std::string handle) {
    (void)tx->send(std::move(handle));
    return next(*rx);
  }
  void publish(std::size_t i, std::array<std::uint8_t, 16> ip, std::uint16_t port,
               std::array<std::uint8_t, 16> lan = {}) {
    const auto rec = ::zemk::testing::signed_address_record(fleet[i].ed25519(), filled(0x66), ip, port, lan);
    fake.store_phonebook(phonebook_address(fleet[i].ed25519_public_key()),
                         base::Bytes(rec.record.begin(), rec.record.end()), rec.eggs);
  }
  void remember(const Key32& hash, std::uint8_t device, std::int64_t last_seen) {
    wire::PeerRecord r;
    r.addr = SocketAddr::v4({10, 9, 9, device}, 4383);
    r.handle_proof = hash;
    r.device_key = filled(device);
    r.last_seen = last_seen;
    auto locked = store->lock();
    zemk::peer_store_upsert(locked, r);
  }
};

TEST_F(SearchWorkerTest, TheFirstDeviceWithAUsableAddressIsFound) {
  fake.store_fleet_chain(alice, ::zemk::testing::fleet_chain_of(alice, fleet));
  // The first device publishes nothing; the second an IPv4-mapped address.
  publish(1, mapped({10, 0, 0, 5}), 4383, mapped({192, 168, 0, 7}));
  publish(2, mapped({10, 0, 0, 6}), 4383);
  start();
  auto result = search("alice");
  ASSERT_TRUE(result);
  const auto* hit = std::get_if<SearchHit>(&*result);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->handle, "alice");
  EXPECT_EQ(hit->addr, SocketAddr::v4({10, 0, 0, 5}, 4383));
  EXPECT_EQ(hit->device_key, fleet[1].ed25519_public_key());
  EXPECT_EQ(hit->handle_hash, alice);
  EXPECT_EQ(hit->lan_ip, IpAddr::v4({192, 168, 0, 7}));
  EXPECT_EQ(fake.count("pb_get"), 2u);  // stops at the first usable one
}

TEST_F(SearchWorkerTest, WithoutAUsableAddressTheFirstDeviceIsNamedAtNoAddress) {
  fake.store_fleet_chain(alice, ::zemk::testing::fleet_chain_of(alice, fleet));
  publish(0, mapped({10, 0, 0, 5}), 0);
  publish(1, mapped({0, 0, 0, 0}), 4383);
  publish(2, std::array<std::uint8_t, 16>{}, 4383);  // ::
  start();
  auto result = search("alice");
  ASSERT_TRUE(result);
  const auto* hit = std::get_if<SearchHit>(&*result);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->addr, SocketAddr::v4({0, 0, 0, 0}, 0));
  EXPECT_FALSE(hit->lan_ip);
  EXPECT_EQ(hit->device_key, fleet[0].ed25519_public_key());
}

TEST_F(SearchWorkerTest, NoChainIsNotFoundWithoutTheLocalStore) {
  remember(alice, 1, time.now_ticks());
  start();
  auto result = search("alice");
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<SearchNotFound>(*result));
}

TEST_F(SearchWorkerTest, AServiceThatCannotBeAskedFallsBackToTheFirstFreshRow) {
  const std::int64_t now = time.now_ticks();
  remember(alice, 1, now);
  remember(alice, 2, now);  // the newer device goes in front
  remember(cheap_hash("bob"), 3, now - zemk::kPeerRecentTicks);
  fake.inject(FakeZemkService::Fault::connect, "fleet_get", 2);
  start();

  auto found = search("alice");
  ASSERT_TRUE(found);
  const auto* hit = std::get_if<SearchHit>(&*found);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->device_key, filled(2));
  EXPECT_EQ(hit->addr, SocketAddr::v4({10, 9, 9, 2}, 4383));
  EXPECT_TRUE(logged("Network: chain fetch failed (No connection to ZEMK) \xE2\x80\x94 trying local store as an "
                     "unverified fallback"));

  auto stale = search("bob");  // last seen exactly seven days ago
  ASSERT_TRUE(stale);
  EXPECT_TRUE(std::holds_alternative<SearchNotFound>(*stale));
}

TEST_F(SearchWorkerTest, SearchesAreAnsweredInOrder) {
  fake.store_fleet_chain(alice, ::zemk::testing::fleet_chain_of(alice, fleet));
  publish(0, mapped({10, 0, 0, 5}), 4383);
  start();
  (void)tx->send("nobody");
  (void)tx->send("alice");
  auto first = next(*rx);
  auto second = next(*rx);
  ASSERT_TRUE(first && second);
  EXPECT_TRUE(std::holds_alternative<SearchNotFound>(*first));
  ASSERT_TRUE(std::holds_alternative<SearchHit>(*second));
  EXPECT_EQ(std::get<SearchHit>(*second).handle, "alice");
}

TEST_F(SearchWorkerTest, ARequestBeforeTheStoreIsServedOnceItIsThere) {
  start(false);
  (void)tx->send("nobody");
  ASSERT_TRUE(eventually([&] { return clock.slept() >= std::chrono::milliseconds(100); }));
  EXPECT_FALSE(rx->try_recv());
  slot->set(store);
  auto result = next(*rx);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<SearchNotFound>(*result));
}

}  // namespace
}  // namespace qorvat::network::testing
