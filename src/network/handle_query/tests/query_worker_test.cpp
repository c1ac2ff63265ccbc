// The query worker on the in-process service with a device vault in the sandbox.

#include "lookup_fixture.hpp"
#include "oxq/handle_hash.hpp"
#include "pemv/session.hpp"
#include "qorvat/network/handle_query/vault_identity.hpp"
#include "qxd/section.hpp"

namespace qorvat::network::testing {
namespace {

using ::zemk::DeviceSigner;

struct QueryWorkerTest : LookupTest {
  std::shared_ptr<PeerStoreSlot> store_slot = std::make_shared<PeerStoreSlot>();
  std::shared_ptr<zemk::PeerStore> store = std::make_shared<zemk::PeerStore>(time);
  std::shared_ptr<Slot<std::optional<Key32>>> proof_slot = std::make_shared<Slot<std::optional<Key32>>>();
  std::shared_ptr<Slot<std::optional<Key32>>> seed_slot = std::make_shared<Slot<std::optional<Key32>>>();
  std::optional<base::Sender<QueryRequest>> tx;
  std::optional<base::Receiver<QueryResult>> rx;
  std::thread worker;
  DeviceSigner other = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0xE1)));
  const SessionRoots alice = session_roots_of("alice", cheap_hash);

  QueryWorkerEnv make_env() {
    QueryWorkerEnv env;
    env.lookup = lookup();
    env.bootstrap = zemk::BootstrapEnv{fake.endpoint(), &runtime, &time, &local_ip, &clock, nullptr};
    env.services = &services;
    env.keys = keys;
    env.device_id = device_id;
    env.port_slot = std::make_shared<Slot<std::uint16_t>>();
    env.port_slot->set(4383);
    env.peer_store_slot = store_slot;
    env.handle_proof_slot = proof_slot;
    env.party_seed_slot = seed_slot;
    return env;
  }
  void start(bool with_store = true) {
    if (with_store) store_slot->set(store);
    QueryWorkerEnv env = make_env();
    auto [qtx, qrx] = base::channel<QueryRequest>();
    auto [rtx, rrx] = base::channel<QueryResult>();
    tx.emplace(std::move(qtx));
    rx.emplace(std::move(rrx));
    worker = std::thread(query_worker_main, std::move(qrx), std::move(rtx), std::move(env));
  }
  void TearDown() override {
    tx.reset();
    if (worker.joinable()) worker.join();
    pemv::forget_session();
    LookupTest::TearDown();
  }
  std::optional<QueryResult> ask(QueryRequest request) {
    (void)tx->send(std::move(request));
    return next(*rx);
  }
  std::vector<std::string> operations_after(std::string_view op) {
    const auto all = fake.operations();
    auto it = std::find(all.rbegin(), all.rend(), op);
    return it == all.rend() ? all : std::vector<std::string>(it.base(), all.end());
  }
};

TEST_F(QueryWorkerTest, ProbeVerdicts) {
  const SessionRoots bob = session_roots_of("bob", cheap_hash);
  const SessionRoots carol = session_roots_of("carol", cheap_hash);
  const SessionRoots dave = session_roots_of("dave", cheap_hash);
  const DeviceSigner own_and_other[] = {other, keys};
  const DeviceSigner other_only[] = {other};
  fake.store_fleet_chain(bob.handle_proof, ::zemk::testing::fleet_chain_of(bob.handle_proof, own_and_other));
  fake.store_fleet_chain(carol.handle_proof, ::zemk::testing::fleet_chain_of(carol.handle_proof, other_only));
  // Under dave's proof a chain made for someone else's.
  fake.store_fleet_chain(dave.handle_proof, ::zemk::testing::fleet_chain_of(carol.handle_proof, other_only));
  start();
  const std::pair<const char*, ProbeVerdict> cases[] = {
      {"alice", ProbeVerdict::Fresh},
      {"bob", ProbeVerdict::Member},
      {"carol", ProbeVerdict::JoinOurs},
      {"dave", ProbeVerdict::Taken},
  };
  for (const auto& [handle, verdict] : cases) {
    SCOPED_TRACE(handle);
    auto result = ask(Probe{handle});
    ASSERT_TRUE(result);
    const auto* probed = std::get_if<Probed>(&*result);
    ASSERT_TRUE(probed) << result->index();
    EXPECT_EQ(probed->verdict, verdict);
    EXPECT_EQ(probed->roots, session_roots_of(handle, cheap_hash));
    EXPECT_TRUE(logged(std::string("Network: probe \xE2\x86\x92 ") + probe_verdict_name(verdict)));
  }
  EXPECT_EQ(fake.count("announce"), 0u);
}

TEST_F(QueryWorkerTest, ADeviceBoundToAnotherPartyIsBusyWithoutAskingTheService) {
  auto vault = services.device_vault();
  ASSERT_TRUE(vault);
  base::Bytes bare(32, 0x77);  // another party
  ASSERT_TRUE(vault->put_device("binding/party", bare));
  start();
  auto result = ask(Probe{"alice"});
  ASSERT_TRUE(result);
  ASSERT_TRUE(std::holds_alternative<Probed>(*result));
  EXPECT_EQ(std::get<Probed>(*result).verdict, ProbeVerdict::DeviceBusy);
  EXPECT_TRUE(fake.operations().empty());
}

TEST_F(QueryWorkerTest, AttestWithoutAChainRegistersSealsAndBinds) {
  start();
  auto result = ask(AttestRoots{alice});
  ASSERT_TRUE(result);
  const auto* attested = std::get_if<Attested>(&*result);
  ASSERT_TRUE(attested) << (std::holds_alternative<Failed>(*result) ? std::get<Failed>(*result).text : "");
  EXPECT_EQ(attested->load->handle_proof, alice.handle_proof);
  EXPECT_EQ(attested->load->observed, SocketAddr::v4({198, 51, 100, 7}, 4383));
  EXPECT_EQ(proof_slot->get(), alice.handle_proof);
  EXPECT_EQ(seed_slot->get(), alice.party_seed);
  auto session = pemv::open_session();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->parts[2], base::Secret<32>(alice.handle_proof));
  auto vault = services.device_vault();
  ASSERT_TRUE(vault);
  EXPECT_EQ(vault->vault_seed(), yelb::Seed(alice.identity_seed));
  EXPECT_TRUE(logged("Network: Handle registered to this device"));

  // A resume registers again without sealing.
  pemv::forget_session();
  auto resumed = ask(ResumeRoots{alice});
  ASSERT_TRUE(resumed);
  EXPECT_TRUE(std::holds_alternative<Attested>(*resumed));
  EXPECT_FALSE(pemv::open_session());
}

TEST_F(QueryWorkerTest, ALockedDeviceIsToldSoAndNoChainIsFetched) {
  fake.refuse_next("announce", "device_locked", "by its fleet");
  start();
  auto result = ask(AttestRoots{alice});
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<DeviceLocked>(*result));
  EXPECT_TRUE(operations_after("announce").empty());
  EXPECT_FALSE(proof_slot->get());
}

TEST_F(QueryWorkerTest, AFailedAttestSaysWhetherTheFleetLacksOrAnotherHoldsTheDevice) {
  const DeviceSigner other_only[] = {other};
  const SessionRoots bob = session_roots_of("bob", cheap_hash);
  fake.store_fleet_chain(alice.handle_proof, ::zemk::testing::fleet_chain_of(alice.handle_proof, other_only));
  // bob's fleet is new, but the service says another fleet holds the device.
  fake.on("fleet", [](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
    return s.refuse("device_owned", "device belongs to another fleet");
  });
  start();
  const std::pair<SessionRoots, FailedKind> cases[] = {{alice, FailedKind::not_in_fleet},
                                                       {bob, FailedKind::device_owned}};
  for (const auto& [roots, kind] : cases) {
    auto result = ask(AttestRoots{roots});
    ASSERT_TRUE(result);
    ASSERT_TRUE(std::holds_alternative<Failed>(*result));
    EXPECT_EQ(std::get<Failed>(*result).kind, kind) << std::get<Failed>(*result).text;
  }
  EXPECT_FALSE(proof_slot->get());
}

TEST_F(QueryWorkerTest, AForeignChainWithoutEchoedPeersIsARetryableFailure) {
  // The chain is replaced by another identity's while the announce is under way.
  const DeviceSigner other_only[] = {other};
  const auto foreign = ::zemk::testing::fleet_chain_of(filled(0x99), other_only);
  fake.on("announce", [&](FakeZemkService& s, const ::zemk::testing::ServiceRequest&) {
    s.store_fleet_chain(alice.handle_proof, foreign);
    qxd::QxdSection ok("announce_ok");
    ok.add_value("count", qxd::QxdType::u(1));
    return s.reply(std::move(ok));
  });
  start();
  auto result = ask(AttestRoots{alice});
  ASSERT_TRUE(result);
  ASSERT_TRUE(std::holds_alternative<Failed>(*result));
  EXPECT_EQ(std::get<Failed>(*result).text, "handle claimed by another identity (no peer record)");
  EXPECT_FALSE(proof_slot->get());
}

TEST_F(QueryWorkerTest, AVaultOfAnotherIdentityFailsThisAndEveryLaterAttest) {
  ASSERT_TRUE(device_vault_set_identity(services, filled(1), filled(2), device_id));
  start();
  const std::string text =
      "storage init failed: Crypto: vault already bound to a different identity (one identity per device)";
  for (int i = 0; i < 2; ++i) {
    auto result = ask(AttestRoots{alice});
    ASSERT_TRUE(result) << "attest " << i << " got no answer";
    ASSERT_TRUE(std::holds_alternative<Failed>(*result));
    EXPECT_EQ(std::get<Failed>(*result).text, text);
  }
}

TEST_F(QueryWorkerTest, AnAttestBeforeTheStoreIsServedOnceItIsThere) {
  start(false);
  (void)tx->send(AttestRoots{alice});
  ASSERT_TRUE(eventually([&] { return clock.slept() >= std::chrono::milliseconds(100); }));
  EXPECT_TRUE(fake.operations().empty());
  store_slot->set(store);
  auto result = next(*rx);
  ASSERT_TRUE(result);
  EXPECT_TRUE(std::holds_alternative<Attested>(*result));
}

TEST_F(QueryWorkerTest, TheServiceRunsBothWorkersUntilItIsDropped) {
  HandleQuery query(make_env(), nullptr, 4444);
  EXPECT_EQ(query.port(), 4444);
  EXPECT_FALSE(query.handle_proof());
  query.set_peer_store(store);
  (void)query.query_tx().send(AttestRoots{alice});
  (void)query.search_tx().send("nobody");
  auto attested = next(query.query_rx());
  auto searched = next(query.search_rx());
  ASSERT_TRUE(attested && searched);
  EXPECT_TRUE(std::holds_alternative<Attested>(*attested));
  EXPECT_TRUE(std::holds_alternative<SearchNotFound>(*searched));
  EXPECT_EQ(query.handle_proof(), alice.handle_proof);
  EXPECT_EQ(query.party_seed(), alice.party_seed);
}

TEST(HandleProofCheck, TheTypedHandlesHashMustBeTheSessionsProof) {
  auto [tx, rx] = base::channel<bool>();
  int woken = 0;
  const HandleHasher cheap = cheap_hash;
  handle_proof_check("alice", cheap_hash("alice"), tx, [&] { ++woken; }, cheap);
  handle_proof_check("alicf", cheap_hash("alice"), tx, {}, cheap);
  handle_proof_check("alice", std::nullopt, tx, {}, cheap);
  EXPECT_EQ(rx.try_recv(), true);
  EXPECT_EQ(rx.try_recv(), false);
  EXPECT_EQ(rx.try_recv(), false);
  EXPECT_EQ(woken, 1);
  // Once with the memory-hard hash itself.
  handle_proof_check("alice", oxq::hash_handle("alice"), tx, {}, memory_hard_handle_hash());
  EXPECT_EQ(rx.try_recv(), true);
}

}  // namespace
}  // namespace qorvat::network::testing
