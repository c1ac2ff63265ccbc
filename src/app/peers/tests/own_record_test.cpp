// Publication of our own signed phonebook record: when it happens, what the
// record holds, the tasks it starts and the devices our address is pushed to.

#include "base/testing/bytes.hpp"
#include "phonebook_fixture.hpp"
#include "qorvat/network/wire/peer_record.hpp"

namespace qorvat::ui::peers {
namespace {

using namespace std::chrono_literals;

// Sets app->reflexive_address, runs a tick or publish_own_record directly, and checks the results
// in the phonebook store, published_addr, the log and the recorded task and push calls. A new,
// specified address is signed into our one row and remembered in published_addr, which keeps the
// next tick from publishing it again. The push to other devices is a separate step that runs even
// when no record can be published. Table tests call start_run before each case, so that an earlier
// publication does not count.
const SocketAddr kPublic = SocketAddr::v4({203, 0, 113, 9}, 4383);

// Gives addresses in the IPv6 documentation range that differ in the last byte. Two calls with the
// same value are equal, so the cases below can vary the scope id or flow information alone.
network::Ipv6Octets v6(std::uint8_t last) {
  network::Ipv6Octets a{0x20, 0x01, 0x0d, 0xb8};
  a[15] = last;
  return a;
}

class OwnRecord : public PhonebookTest {
 protected:
  std::vector<std::string> published_lines() { return lines_starting("PHONEBOOK: published"); }
  // Appends a contact whose keys are single repeated bytes, so a push list can be read at sight:
  // 0xA1 is its own key, 0xD1 a device's. The devices have keys but no addresses, and the returned
  // reference lets a caller change the stored contact.
  types::Contact& add_contact(std::uint8_t key, std::optional<SocketAddr> ip, bool online, bool sibling,
                              std::vector<std::uint8_t> devices) {
    types::Contact c;
    c.pubkey = filled(key);
    c.ip = ip;
    c.online = online;
    c.sibling = sibling;
    for (std::uint8_t d : devices) c.devices.push_back(types::ContactDevice{std::nullopt, std::nullopt, filled(d)});
    app->contacts.push_back(std::move(c));
    return app->contacts.back();
  }
};

TEST_F(OwnRecord, OurRecordIsSignedByThisDeviceStoredLoggedAndPublishedOnce) {
  const struct {
    const char* name;
    std::optional<network::Ipv4Octets> observed;
    std::optional<network::Ipv4Octets> routed;
    std::optional<network::IpAddr> lan;
  } cases[] = {
      {"the beacon's LAN address first", network::Ipv4Octets{10, 0, 0, 5}, network::Ipv4Octets{192, 168, 1, 20},
       network::IpAddr::v4({10, 0, 0, 5})},
      {"else the routed one", std::nullopt, network::Ipv4Octets{192, 168, 1, 20}, network::IpAddr::v4({192, 168, 1, 20})},
      {"else none", std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // The recorder gathers over the whole test, so each case has to start from an empty list for
    // its count of one to hold.
    seed_publishes.clear();
    start_run();
    app->observed_lan_ip = c.observed;
    app->lookup.local_ip = std::make_shared<network::FixedLocalIp>(c.routed);
    app->reflexive_address = kPublic;
    tick();

    const std::vector<PeerRecord> rows = store_rows();
    ASSERT_EQ(rows.size(), 1u);
    const PeerRecord& r = rows[0];
    EXPECT_EQ(r.addr, kPublic);
    EXPECT_EQ(r.handle_proof, filled(0x03)) << "the session's handle hash";
    EXPECT_EQ(r.device_key, own_keys().public_key());
    // The clock stands still during the tick, so the record's time can be compared exactly.
    EXPECT_EQ(r.last_seen, now_ticks());
    EXPECT_EQ(r.lan, c.lan);
    EXPECT_TRUE(network::wire::verify_peer_record(r));
    EXPECT_EQ(app->published_addr, kPublic);
    EXPECT_EQ(published_lines(), std::vector<std::string>{
                                     "PHONEBOOK: published our own signed record at 203.0.113.9:4383 \u2014 gossip "
                                     "can now carry it"});
    // The seed task gets the same address, handle hash and LAN address as the signed row, so the
    // two publications cannot disagree.
    ASSERT_EQ(seed_publishes.size(), 1u);
    EXPECT_EQ(seed_publishes[0].address, kPublic);
    EXPECT_EQ(seed_publishes[0].handle_hash, filled(0x03));
    EXPECT_EQ(seed_publishes[0].lan, c.lan);

    clock.advance(1s);
    tick();
    EXPECT_EQ(published_lines().size(), 1u) << "the same address is not published again";
    EXPECT_EQ(seed_publishes.size(), 1u);
    EXPECT_FALSE(app->phonebook_dirty);
  }
}

TEST_F(OwnRecord, ANewAddressIsPublishedWhenAnyPartOfItDiffers) {
  const SocketAddr scoped = SocketAddr::v6(v6(1), 4383, 0, 2);
  // One row per difference. Addresses are compared in full, so port, scope id, flow information
  // and family each count, and an IPv4 address is not taken as equal to its mapped IPv6 form.
  const struct {
    const char* name;
    SocketAddr first, second;
    bool again;
  } cases[] = {
      {"the same address", kPublic, kPublic, false},
      {"only the port", kPublic, SocketAddr::v4({203, 0, 113, 9}, 4384), true},
      {"only the IPv6 scope id", scoped, SocketAddr::v6(v6(1), 4383, 0, 3), true},
      {"only the IPv6 flow information", scoped, SocketAddr::v6(v6(1), 4383, 7, 2), true},
      {"an IPv4 address and its IPv6-mapped form", kPublic,
       SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 203, 0, 113, 9}, 4383), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    start_run();
    app->reflexive_address = c.first;
    tick();
    app->reflexive_address = c.second;
    tick();
    // The log line counts publications: one for the first address and a second only where the row
    // calls the two different.
    EXPECT_EQ(published_lines().size(), c.again ? 2u : 1u);
    EXPECT_EQ(app->published_addr, c.second);
    const std::vector<PeerRecord> rows = store_rows();
    ASSERT_EQ(rows.size(), 1u) << "our one row, replaced";
    EXPECT_EQ(rows[0].addr, c.again ? c.second : c.first);
  }
}

TEST_F(OwnRecord, AnUnspecifiedAddressIsNeverPublishedButPushedAndMarkedOnEveryTick) {
  add_contact(0x51, SocketAddr::v4({198, 51, 100, 1}, 4383), true, false, {});
  for (const SocketAddr& unspecified : {SocketAddr::v4({0, 0, 0, 0}, 4383), SocketAddr::v6({}, 4383)}) {
    SCOPED_TRACE(unspecified.to_text());
    pushes.clear();
    // Keeps persistence from falling due within the three ticks, where it could clear the flag
    // that is checked after each.
    app->phonebook_persisted_at = clock.monotonic_now();  // the last persistence was just now
    app->reflexive_address = unspecified;
    for (int i = 0; i < 3; ++i) {
      // Cleared by hand so that every tick has to set it anew; otherwise the first tick's mark
      // would satisfy all three checks.
      app->phonebook_dirty = false;
      tick();
      EXPECT_TRUE(app->phonebook_dirty) << "tick " << i;
      clock.advance(1s);
    }
    // Three ticks one second apart give three pushes, each to the single contact. With no
    // published address remembered, nothing marks this one as dealt with.
    EXPECT_EQ(pushes, std::vector<std::vector<Key32>>(3, {filled(0x51)}));
    EXPECT_TRUE(store_rows().empty());
    EXPECT_FALSE(app->published_addr);
    EXPECT_TRUE(published_lines().empty());
    EXPECT_TRUE(seed_publishes.empty());
  }
}

TEST_F(OwnRecord, TheRegistryIsRewrittenOnlyForAFleetWithMembersWhileTheSeedIsAlwaysPublished) {
  const std::vector<Key32> none;
  const std::vector<Key32> two = {filled(0x61), filled(0x62)};
  for (const std::vector<Key32>& members : {none, two}) {
    registry_runs.clear();
    seed_publishes.clear();
    start_run();
    // An empty list must start no registry task, while the seed task runs in both rounds.
    app->fleet_member_keys = members;
    app->reflexive_address = kPublic;
    tick();
    EXPECT_EQ(seed_publishes.size(), 1u);
    if (members.empty()) {
      EXPECT_TRUE(registry_runs.empty());
    } else {
      ASSERT_EQ(registry_runs.size(), 1u);
      EXPECT_EQ(registry_runs[0].first, filled(0x03));
      EXPECT_EQ(registry_runs[0].second, members);
    }
  }
}

TEST_F(OwnRecord, WithoutOurHandleHashOrKeysNothingIsPublishedButThePushStillRuns) {
  add_contact(0x51, SocketAddr::v4({198, 51, 100, 1}, 4383), true, false, {});
  // Without a session there is no handle hash to put in a record, so the row, the published
  // address and the seed task must all be absent.
  app->live_session.reset();  // and the handle query has recorded none
  app->reflexive_address = kPublic;
  (void)publish_own_record(*app);
  EXPECT_TRUE(store_rows().empty());
  EXPECT_FALSE(app->published_addr);
  EXPECT_EQ(pushes.size(), 1u);
  // The push and the dirty mark do not depend on a record having been stored.
  EXPECT_TRUE(app->phonebook_dirty);
  EXPECT_TRUE(seed_publishes.empty());
}

TEST_F(OwnRecord, OurAddressIsPushedToTheCallPeerAndTheContactsWeAreInTouchWithEachOnce) {
  // The push goes to the peer's device, 0x71, and not to its party, 0x70.
  app->call = wave::WaveState{.phase = wave::WavePhase::Active, .peer_party = filled(0x70), .peer_device = filled(0x71)};
  add_contact(0xA1, SocketAddr::v4({198, 51, 100, 1}, 4383), false, false, {0xD1});  // its key only
  add_contact(0xB1, std::nullopt, true, false, {0xD2, 0xD3});                        // devices, then its key
  add_contact(0xC1, std::nullopt, false, false, {0xD4});                             // offline: nothing
  add_contact(0xE1, std::nullopt, true, true, {0xD5});                               // our own device: nothing
  add_contact(0xE2, SocketAddr::v4({192, 168, 1, 30}, 4383), true, true, {0xD6});    // ours, with an address
  // Its own key is already listed through the call and 0xD2 through the contact 0xB1, so both are
  // dropped as repeats.
  add_contact(0x71, std::nullopt, true, false, {0xD2});                              // nothing new
  // The address alone is no use without a key to send to, and this contact has no devices to take
  // its place.
  add_contact(0xF1, SocketAddr::v4({198, 51, 100, 2}, 4383), true, false, {}).pubkey.reset();  // no key
  app->reflexive_address = kPublic;
  (void)publish_own_record(*app);
  ASSERT_EQ(pushes.size(), 1u);
  // The order shows the steps: the call's device, then the contacts with an address (0xA1, then
  // 0xE2, though 0xB1 was added between them), then the online contacts that are not our own,
  // devices before key: 0xD2, 0xD3, 0xB1.
  EXPECT_EQ(pushes[0], (std::vector<Key32>{filled(0x71), filled(0xA1), filled(0xE2), filled(0xD2), filled(0xD3),
                                           filled(0xB1)}));
}

TEST_F(OwnRecord, AnEmptyPushListPushesNothing) {
  // Offline and without an address, this contact qualifies in neither way, so the list of
  // recipients ends up empty.
  add_contact(0xC1, std::nullopt, false, false, {0xD4});
  app->reflexive_address = kPublic;
  (void)publish_own_record(*app);
  EXPECT_TRUE(pushes.empty());
  // The record was still published, so the phonebook is marked although nobody was there to be
  // told.
  EXPECT_TRUE(app->phonebook_dirty);
}

}  // namespace
}  // namespace qorvat::ui::peers
