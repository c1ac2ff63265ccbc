// The development service over real HTTPS: what its folder says reaches it
// through the program's own clients, and it logs each request without its values.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <mutex>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "service_client/curl_transport.hpp"
#include "service_client/service_clients.hpp"
#include "service_client/zemk_calls.hpp"
#include "zemk/blob_service.hpp"
#include "zemk/fleet_join.hpp"
#include "zemk/fleet_service.hpp"
#include "zemk/testing/dev_service.hpp"
#include "fleet_chain_util.hpp"
#include "test_keys.hpp"

namespace zemk {
namespace {

using base::testing::filled;
using testing::DevService;

// Starts one service over the sandbox's "service" folder for each test. The log callback captures
// the fixture and writes to lines, so the service must stop before those members go. dev is
// declared last and is therefore destroyed first, even without the reset in TearDown.
class DevServiceTest : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    // Port 0 asks the system for a free port, so services started side by side do not collide.
    // Tests learn the chosen port from the conf file in the service's folder.
    auto started = DevService::start({root() / "service", 0, [this](const std::string& line) {
                                        // The callback may run on a thread of the service while a
                                        // test reads the lines, so both sides take mu.
                                        std::lock_guard lock(mu);
                                        lines.push_back(line);
                                      }});
    ASSERT_TRUE(started) << started.error();
    dev = std::move(*started);
  }
  void TearDown() override {
    // The service stops while its sandbox folder is still in place. Resetting an already empty dev
    // does nothing, which lets a test stop the service itself.
    dev.reset();
    SandboxTest::TearDown();
  }
  // Hands back a copy made under the lock, so the caller can walk through it while the service may
  // still append.
  std::vector<std::string> logged() {
    std::lock_guard lock(mu);
    return lines;
  }

  std::mutex mu;
  std::vector<std::string> lines;
  std::unique_ptr<DevService> dev;
};

TEST_F(DevServiceTest, TheProgramsClientsReachItWithWhatItsFolderSays) {
  auto conf = testing::read_dev_service_conf(root() / "service");
  ASSERT_TRUE(conf) << conf.error();
  EXPECT_EQ(conf->url, "https://127.0.0.1:" + std::to_string(conf->port));
  EXPECT_EQ(conf->signing_key, dev->service().service_key());
  EXPECT_EQ(conf->sealing_key, dev->service().sealing_key());

  // The clients get their address and keys from the conf file alone, so this also proves that the
  // file is enough to reach the service.
  service_client::ServiceClients clients(testing::dev_service_client_config(*conf));
  const auto endpoint = clients.endpoint();
  // An identity the service has never seen: a refusal "not_found" signed with
  // the pinned key reads as no chain (an unpinned or foreign signer would not).
  auto chain = zemk_fleet_get(endpoint, filled(0x44));
  ASSERT_TRUE(chain) << chain.error();
  EXPECT_FALSE(chain->has_value());

  // A signed write and its read back.
  const auto signer = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x31)));
  const std::string key = encode_storage_key(filled(0x09));
  const base::Bytes data = base::testing::text("sealed contacts");
  auto put = zemk_blob_put(endpoint, key, data, signer, filled(0x77));
  ASSERT_TRUE(put) << put.error().display();
  auto got = zemk_blob_get(endpoint, key);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(*got, data);

  // A plain transport is used here because /status is an ordinary GET and not a signed document.
  auto status_client = service_client::make_curl_transport(testing::dev_service_client_config(*conf));
  ASSERT_TRUE(status_client) << status_client.error();
  auto status = (*status_client)->get("/status", std::chrono::seconds(10));
  ASSERT_TRUE(status) << status.error().detail;
  EXPECT_EQ(status->status, 200);

  const auto lines = logged();
  // Four requests were made above, so four lines are due, in the order of the calls. The assertion
  // must come before the indexing below, and the local copy hides the fixture's member of the same
  // name, so no lock is needed from here on.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("fleet_get ")) << lines[0];
  EXPECT_TRUE(lines[0].ends_with(" B -> 404 not_found")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("blob_put ")) << lines[1];
  EXPECT_TRUE(lines[1].ends_with(" B -> 200")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("blob_get ")) << lines[2];
  // A GET has no body, so its size is known to be 0 B and the whole line can be compared. The
  // sizes of the other requests depend on the built documents, so only the two ends of those lines
  // are checked.
  EXPECT_EQ(lines[3], "GET /status 0 B -> 200");
  // The line tells the size, never what was sent.
  for (const std::string& line : lines) {
    // The data is searched for as hex as well as plain text, since a dump of the request's bytes
    // would not show the readable form.
    EXPECT_EQ(line.find(base::to_hex(data)), std::string::npos) << line;
    EXPECT_EQ(line.find("sealed contacts"), std::string::npos) << line;
  }
}

// A new device's join request to a handle that has a fleet: the service takes
// it, and a member of the fleet lists it verified.
TEST_F(DevServiceTest, ANewDevicesJoinRequestIsTakenAndListedToTheFleet) {
  auto conf = testing::read_dev_service_conf(root() / "service");
  ASSERT_TRUE(conf) << conf.error();
  service_client::ServiceClients clients(testing::dev_service_client_config(*conf));
  const auto endpoint = clients.endpoint();
  const std::array<std::uint8_t, 32> seed = filled(0x77);
  // The identity key comes from the same seed that the join request is made with below. The
  // genesis operation carries this key, and the listed request is verified against it.
  const Key32 identity = bind_identity_key(seed).public_key();
  const DeviceSigner member = testing::ed_device(0xA1);
  testing::ChainBuilder chain;
  FleetOp genesis = chain.op(FleetOpKind::genesis, testing::key_of(member));
  genesis.identity = identity;
  chain.push(std::move(genesis), member);
  // The chain is planted straight into the service and not sent by a client. It has to be there
  // before the join request, which is addressed to a handle that already has a fleet.
  dev->service().store_fleet_chain(chain.hp, chain.ops);

  base::ManualClock clock;
  const DeviceSigner joiner = DeviceSigner::full(testing::derived_keys());
  const std::array<std::uint8_t, 32> no_nonce{};
  auto t = send_bind_request(endpoint, joiner, seed, chain.hp, no_nonce, clock);
  ASSERT_TRUE(t) << t.error();
  // The manual clock stands still unless it is moved, so this step gives the listing a later time
  // than the join request.
  clock.advance(std::chrono::seconds(1));
  auto listed = list_bind_requests(endpoint, member, chain.hp, identity, clock);
  ASSERT_TRUE(listed) << listed.error();
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].dk, testing::key_of(joiner));
  // Being listed is not taken as proof: the request is verified again here against the handle and
  // the fleet's identity key.
  EXPECT_TRUE(verify_fleet_request((*listed)[0], chain.hp, identity));
}

TEST_F(DevServiceTest, ASecondServiceOnATakenPortSaysSoAndLeavesTheFirstsFolderAlone) {
  const auto before = testing::read_dev_service_conf(root() / "service");
  ASSERT_TRUE(before);
  // This port is held by the fixture's running service, so the start must fail at listening. The
  // empty third field means no log callback.
  auto second = DevService::start({root() / "other", before->port, {}});
  ASSERT_FALSE(second);
  EXPECT_NE(second.error().find("cannot listen on 127.0.0.1:" + std::to_string(before->port)), std::string::npos)
      << second.error();
  // A failed start leaves no conf file behind, so no client can read the address of a service that
  // never ran.
  EXPECT_FALSE(std::filesystem::exists(root() / "other" / testing::kDevServiceConf));
  // A restart on the port of a service that went takes it again.
  dev.reset();
  // The first service was reset just above, which frees the port. This one reuses the same folder,
  // and its conf must name the same port again.
  auto again = DevService::start({root() / "service", before->port, {}});
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(testing::read_dev_service_conf(root() / "service")->port, before->port);
}

TEST_F(DevServiceTest, AServiceStartedAgainOverItsStateFileGoesOnWhereTheLastStopped) {
  // The state file lies outside both service folders, so whatever the second service knows of the
  // first has come through this file.
  const std::filesystem::path state = root() / "kept" / "state.qxd";
  std::filesystem::create_directories(state.parent_path());
  auto first = DevService::start({root() / "first", 0, {}, state});
  ASSERT_TRUE(first) << first.error();
  auto conf = testing::read_dev_service_conf(root() / "first");
  ASSERT_TRUE(conf) << conf.error();
  const std::string key = encode_storage_key(filled(0x09));
  const base::Bytes data = base::testing::text("sealed contacts");
  {
    // The inner scope ends the clients before the service they talk to is stopped.
    service_client::ServiceClients clients(testing::dev_service_client_config(*conf));
    const auto signer = DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(filled(0x31)));
    auto put = zemk_blob_put(clients.endpoint(), key, data, signer, filled(0x77));
    ASSERT_TRUE(put) << put.error().display();
  }
  // Keeps the put request exactly as the service received it, to be sent again later. It has to be
  // fetched before the reset, because the record belongs to the running service.
  const base::Bytes taken = (*first)->service().received("blob_put").at(0).bytes;
  first->reset();  // stopping keeps the state
  ASSERT_TRUE(std::filesystem::exists(state));

  auto second = DevService::start({root() / "second", 0, {}, state});
  ASSERT_TRUE(second) << second.error();
  // The second service has its own folder and may have another port, so the conf is read afresh
  // before new clients are made.
  conf = testing::read_dev_service_conf(root() / "second");
  ASSERT_TRUE(conf) << conf.error();
  service_client::ServiceClients clients(testing::dev_service_client_config(*conf));
  // Same keys in every run: the client pinned to the last run's key reads the new one.
  EXPECT_EQ(conf->signing_key, (*second)->service().service_key());
  auto got = zemk_blob_get(clients.endpoint(), key);
  ASSERT_TRUE(got) << got.error().display();
  EXPECT_EQ(*got, data);
  // A document the last run took is still a replay.
  auto replayed = (*second)->service().post(taken, std::chrono::seconds(5));
  ASSERT_TRUE(replayed);
  // Even a refusal arrives as a signed response, so the signature is checked first and the reason
  // is read from the verified answer.
  auto answer = service_client::verify_zemk_response(replayed->body, conf->signing_key);
  ASSERT_TRUE(answer) << answer.error();
  const auto refusal = service_client::zemk_refusal_of(*answer);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->reason, testing::reason::replay);
}

TEST_F(DevServiceTest, AStateFileThatDoesNotReadStopsTheStartAndIsLeftAsItWas) {
  const std::filesystem::path state = root() / "broken.qxd";
  const std::string junk = "not a kept state";
  // The temporary stream is closed at the end of this statement, so the junk is on disk before the
  // service starts.
  std::ofstream(state, std::ios::binary) << junk;
  auto started = DevService::start({root() / "other", 0, {}, state});
  ASSERT_FALSE(started);
  // The error has to name the file, so that whoever starts the service can tell which one did not
  // read.
  EXPECT_NE(started.error().find("broken.qxd"), std::string::npos) << started.error();
  std::ifstream in(state, std::ios::binary);
  // Reads the whole file back in binary mode and compares it byte for byte, which would show a
  // truncated or rewritten file.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), junk);
}

}  // namespace
}  // namespace zemk
