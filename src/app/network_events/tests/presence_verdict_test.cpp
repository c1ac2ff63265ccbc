// The contact verdict of a presence event: refusals reported by a friend's
// fleet, addresses and the active device, relay-only, online state across a
// contact's devices, profile changes, the ceremony offer sent again, and
// devices that match no contact or are locked out.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/network_events/presence_state.hpp"
#include "qorvat/app/network_events/presence_verdict.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using network::SocketAddr;
using network::status::Online;

// Three devices of one friend; the logs show them as 61616161, 62626262 and 63636363.
const DrainKey kD1 = filled(0x61);
const DrainKey kD2 = filled(0x62);
const DrainKey kD3 = filled(0x63);

// One friend whose fleet has three devices. The members are public because the case lambdas
// further down reach them through a plain PresenceOffer reference, which protected access would
// not allow from inside a test.
class PresenceVerdict : public testing::TickTest {
 public:
  void SetUp() override {
    TickTest::SetUp();
    app->identity.user_identity_seed = base::Secret<32>(filled(0x11));
    types::Contact f;
    f.id = filled(0xA1);
    f.identity_key = filled(0xB1);
    f.identity_hash = filled(0xC1);
    f.pubkey = kD1;
    f.fleet_members = {kD1, kD2, kD3};
    f.friendship_id = filled(0xF1);
    // A completed ceremony keeps offers out of these tests; PresenceOffer sets it back to Pending.
    f.clutch_state = types::ClutchState::Complete;
    app->contacts = {f};
  }

  // Refers into the contacts vector, so the reference must not be kept across a push_back or an
  // assignment to contacts.
  types::Contact& friend_() { return app->contacts[0]; }

  static Online event(const DrainKey& device, bool online, std::optional<SocketAddr> addr = std::nullopt) {
    Online u;
    u.device = device;
    u.online = online;
    u.addr = addr;
    return u;
  }
  // Runs the verdict alone. The call is shared by all events of a test, as it would be within one
  // drain pass.
  void apply(const Online& u) { apply_presence_verdict(*app, call, u); }
  // The whole handler, as the drain runs it.
  void handle(const Online& u) {
    network::status::StatusUpdate update = u;
    // Relies on Online being the first alternative of StatusUpdate.
    app->status_handlers[0](*app, call, update);
  }
  // A lock is a settings row whose name ends in the device key in hex and whose value is the key
  // itself. Settings may not exist yet, so they are created on demand.
  void lock(const DrainKey& device) {
    if (!app->settings) app->settings.emplace();
    app->settings->globals.push_back(storage::GlobalsRow{
        "fleet.locked." + base::to_hex(device), qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device.begin(), device.end())),
        1, false});
  }

  StatusCall call;
};

// The reporters of kD3 go from kD1 to both, then to kD2 alone, then to none, and the refusal has
// to last until the final step. Since each step builds on the previous one, their order matters.
TEST_F(PresenceVerdict, TwoReportersRefuseADeviceUntilBothWithdraw) {
  struct Step {
    const char* name;
    DrainKey reporter;
    std::vector<DrainKey> locked;
    bool refused;
  };
  const std::vector<Step> steps = {
      {"the first report refuses", kD1, {kD3}, true},
      {"a second report", kD2, {kD3}, true},
      {"one withdraws, the other stands", kD1, {}, true},
      {"both withdrew", kD2, {}, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    Online u = event(s.reporter, true);
    // The list is the reporter's whole current locked set, so sending it empty withdraws an
    // earlier report.
    u.tail.lockd = s.locked;
    apply(u);
    EXPECT_EQ(friend_().refused_devices, s.refused ? std::vector<DrainKey>{kD3} : std::vector<DrainKey>{});
  }
  // The second report and the first withdrawal change nothing in the outcome and log nothing. The
  // count of 1 in the refusal is from the first report.
  EXPECT_EQ(testing::log_lines_starting("FRIEND-"),
            (std::vector<std::string>{
                "FRIEND-REFUSE: c1c1c1c1 device 63636363 refused \u2014 reported stolen by 1 fleet device(s)",
                "FRIEND-UNREFUSE: c1c1c1c1 device 63636363 restored \u2014 no standing reporter and 62626262's current "
                "locked set doesn't name it (unlock propagated)"}));
}

TEST_F(PresenceVerdict, AnAnswerWithoutAddressMarksAnOfflineContactRelayOnlyUntilAnAddressComes) {
  const SocketAddr relay = SocketAddr::v4({0, 0, 0, 0}, 0);
  struct Step {
    const char* name;
    std::optional<SocketAddr> addr;
    bool relay_only;
  };
  // The same marker gives true in the first step and false in the last, because it takes effect
  // when the contact was offline before. Once online, the contact keeps its state until a real
  // address arrives.
  const std::vector<Step> steps = {
      {"offline contact, relay marker", relay, true},
      {"still online, relay marker again: kept", relay, true},
      {"a real address clears it", SocketAddr::v4({203, 0, 113, 5}, 4383), false},
      {"already online, relay marker: kept clear", relay, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    apply(event(kD1, true, s.addr));
    EXPECT_TRUE(friend_().online);
    EXPECT_EQ(friend_().relay_only, s.relay_only);
  }
  EXPECT_EQ(friend_().ip, SocketAddr::v4({203, 0, 113, 5}, 4383)) << "the relay marker is no address";
}

// The first device to answer becomes the active one. Answers from others are stored in their own
// device entry, ready for a later rotation, without touching the contact's address.
TEST_F(PresenceVerdict, OnlyTheActiveDeviceMovesTheContactsAddresses) {
  const SocketAddr first = SocketAddr::v4({203, 0, 113, 5}, 4383);
  const SocketAddr second = SocketAddr::v4({198, 51, 100, 7}, 4383);
  const SocketAddr lan = SocketAddr::v4({192, 168, 1, 9}, 5000);
  apply(event(kD1, true, first));
  EXPECT_EQ(friend_().active_device, kD1);
  EXPECT_EQ(friend_().ip, first);
  apply(event(kD2, true, second));
  EXPECT_EQ(friend_().ip, first) << "not the active device";
  ASSERT_EQ(friend_().devices.size(), 2u);
  EXPECT_EQ(friend_().devices[1].public_addr, second);
  // A private address from the active device goes to the LAN fields of both the device and the
  // contact, and leaves the public address alone.
  apply(event(kD1, true, lan));
  EXPECT_EQ(friend_().ip, first) << "a local address is no public one";
  EXPECT_EQ(friend_().devices[0].lan_addr, lan);
  EXPECT_EQ(friend_().lan_ip, (network::Ipv4Octets{192, 168, 1, 9}));
  EXPECT_EQ(friend_().lan_port, 5000);
  apply(event(kD1, true, second));
  // Two changes are logged, none to first and first to second; neither kD2's answer nor the local
  // address may appear.
  EXPECT_EQ(testing::log_lines_starting("Status: Updated"),
            (std::vector<std::string>{
                "Status: Updated c1c1c1c1 public IP from active-device pong: None -> 203.0.113.5:4383",
                "Status: Updated c1c1c1c1 public IP from active-device pong: Some(203.0.113.5:4383) -> "
                "198.51.100.7:4383"}));
}

TEST_F(PresenceVerdict, TheContactStaysOnlineWhileADeviceIsUpAndRotatesPastLockedDevicesWhenAllAreDown) {
  // Device entries are appended in the order of first answers, so kD1, kD2 and kD3 sit at 0, 1 and
  // 2. Every one has an address, which rotation requires.
  apply(event(kD1, true, SocketAddr::v4({203, 0, 113, 1}, 1)));
  apply(event(kD2, true, SocketAddr::v4({203, 0, 113, 2}, 2)));
  apply(event(kD3, true, SocketAddr::v4({203, 0, 113, 3}, 3)));
  apply(event(kD2, false));
  apply(event(kD3, false));
  EXPECT_TRUE(friend_().online) << "kD1 is still up";
  EXPECT_EQ(friend_().active_device, kD1) << "no rotation while a device is up";
  lock(kD2);
  call = {};  // a new call reads the lock markers anew
  // kD2 went down earlier, so if this answer were accepted its flag_a would turn true and the
  // contact would not go offline below.
  apply(event(kD2, true));
  EXPECT_FALSE(friend_().devices[1].flag_a) << "a locked-out device's answer changes nothing";
  // The last device goes down, and the search passes over kD2 despite its address because it is
  // locked. kD3 is chosen although it is down as well: rotation asks for an address, not for a
  // device that is up.
  apply(event(kD1, false));
  EXPECT_FALSE(friend_().online);
  EXPECT_EQ(friend_().active_device, kD3) << "the first other device with an address that is not locked";
  EXPECT_EQ(friend_().ip, SocketAddr::v4({203, 0, 113, 3}, 3));
  EXPECT_EQ(testing::log_lines_starting("Status: active device"),
            std::vector<std::string>{"Status: active device 61616161 unreachable \u2014 rotating to fleet member 63636363"});
  // Five devices' worth of events after the first give no line, since the contact's own state
  // flips just twice.
  EXPECT_EQ(testing::log_lines_starting("Status: c1c1c1c1 is now"),
            (std::vector<std::string>{"Status: c1c1c1c1 is now ONLINE (device 61616161 up)",
                                      "Status: c1c1c1c1 is now offline (device 61616161 down)"}));
}

// Each round sends the opposite state first, so the second event has to undo it. Judging a pass by
// its first event, or merging the two, would fail in one of the rounds.
TEST_F(PresenceVerdict, UpThenDownOfOneDeviceInOnePassEndsAsTheLastEventSays) {
  for (bool last : {false, true}) {
    SCOPED_TRACE(last);
    handle(event(kD1, !last, SocketAddr::v4({203, 0, 113, 1}, 1)));
    handle(event(kD1, last));
    EXPECT_EQ(friend_().online, last);
    EXPECT_EQ(friend_().devices[0].flag_a, last);
  }
}

// The event carries an address, a name and a locked set, each of which would leave its own trace
// on the contact. All of them must be missing, which shows that the lock is checked before any
// part is read in.
TEST_F(PresenceVerdict, ALockedOutDeviceIsDroppedBeforeAnything) {
  lock(kD1);
  Online u = event(kD1, true, SocketAddr::v4({203, 0, 113, 1}, 1));
  u.tail.name = base::Bytes{'E', 'v', 'e'};
  u.tail.lockd = {kD3};
  apply(u);
  const types::Contact& c = friend_();
  EXPECT_FALSE(c.online);
  EXPECT_FALSE(c.ip);
  EXPECT_TRUE(c.devices.empty());
  EXPECT_TRUE(c.published_name.empty());
  EXPECT_TRUE(c.refused_devices.empty());
  EXPECT_EQ(testing::log_lines_starting("Status: frame from LOCKED-OUT"),
            std::vector<std::string>{"Status: frame from LOCKED-OUT device 61616161 \u2014 refused"});
}

TEST_F(PresenceVerdict, ADeviceHeldByTwoContactsUpdatesEachOnce) {
  // A copy, taken before the push_back that may move the vector's elements. Its ids change, but
  // the three fleet keys stay, so kD1 matches both contacts.
  types::Contact second = friend_();
  second.id = filled(0xA2);
  second.identity_hash = filled(0xC2);
  second.friendship_id = filled(0xF2);
  app->contacts.push_back(second);
  Online u = event(kD1, true, SocketAddr::v4({203, 0, 113, 1}, 1));
  u.tail.name = base::Bytes{'E', 'v', 'e'};
  apply(u);
  for (const types::Contact& c : app->contacts) {
    EXPECT_TRUE(c.online);
    EXPECT_EQ(c.published_name, "Eve");
    // kD1 is both the contact's pubkey and a fleet member, and still may produce just one device
    // entry.
    EXPECT_EQ(c.devices.size(), 1u);
  }
  EXPECT_EQ(testing::log_lines_starting("CONTACT:"),
            (std::vector<std::string>{"CONTACT: c1c1c1c1 published name  -> Eve", "CONTACT: c2c2c2c2 published name  -> Eve"}));
  EXPECT_EQ(testing::log_lines_starting("Status: c").size(), 2u);
  ASSERT_EQ(call.came_online.size(), 2u);
  // The entry already has the name that came with this very event, so the profile change has to be
  // applied before the note is taken.
  EXPECT_EQ(call.came_online[0].name, "Eve");
  EXPECT_EQ(call.came_online[0].best, SocketAddr::v4({203, 0, 113, 1}, 1));
  EXPECT_EQ(call.came_online[1].friendship_id, filled(0xF2));
}

TEST_F(PresenceVerdict, ANewNameAndPinAreAdoptedAndMarked) {
  Online u = event(kD1, true);
  u.tail.name = base::Bytes{'Z', 'o', 'e'};
  network::wire::Sig64 pin{};
  pin.fill(0x5A);
  u.tail.apin = pin;
  apply(u);
  EXPECT_EQ(friend_().published_name, "Zoe");
  EXPECT_TRUE(friend_().name_changed);
  EXPECT_EQ(friend_().identity_signature, pin);
  EXPECT_TRUE(friend_().pin_changed);
  EXPECT_NE(friend_().roster_updated, 0);
  // The flags are cleared by hand, as nothing in this test consumes them; the same event again
  // must then leave them down.
  friend_().name_changed = friend_().pin_changed = false;
  apply(u);
  EXPECT_FALSE(friend_().name_changed || friend_().pin_changed) << "unchanged values mark nothing";
}

// The stranger and 63 made-up keys fill the memory to its cap of 64. The next unknown key empties
// it and is stored alone, so the stranger is logged a second time: 64 lines, then 65 for the fresh
// key, then 66.
TEST_F(PresenceVerdict, ADeviceMatchingNoContactIsLoggedOnceUntilSixtyFourOthers) {
  const DrainKey stranger = filled(0xEE);
  apply(event(stranger, true));
  apply(event(stranger, true));
  EXPECT_EQ(testing::log_lines_starting("Status: presence verdict").size(), 1u);
  // The second byte, 0x42, keeps these keys apart from both the stranger and the fresh one,
  // whatever the counter in the first byte is.
  for (std::uint8_t i = 0; i < 63; ++i) {
    DrainKey k{};
    k[0] = i;
    k[1] = 0x42;
    apply(event(k, false));
  }
  EXPECT_EQ(app->presence_dedupe.size(), kPresenceDedupeCap);
  apply(event(stranger, true));
  EXPECT_EQ(testing::log_lines_starting("Status: presence verdict").size(), 64u) << "still remembered";
  DrainKey fresh{};
  fresh.fill(0x43);
  apply(event(fresh, true));
  EXPECT_EQ(app->presence_dedupe.size(), 1u) << "full: started afresh";
  apply(event(stranger, true));
  EXPECT_EQ(testing::log_lines_starting("Status: presence verdict").size(), 66u);
}

// Puts the friend in the middle of a ceremony with everything an offer needs: pending state,
// consent and a keypair record. The tests then take one of these away at a time.
class PresenceOffer : public PresenceVerdict {
 public:
  void SetUp() override {
    PresenceVerdict::SetUp();
    requests.emplace(attach_network_requests());
    types::Contact& c = friend_();
    c.clutch_state = types::ClutchState::Pending;
    c.consent = true;
    c.round.keypairs.emplace();
    // Counts attempts apart from successes, so a test can tell an offer that was never tried from
    // one whose build failed.
    app->presence_seams.build_clutch_offer = [this](AppState&, std::size_t, const types::Id32&,
                                                    std::int64_t) -> std::expected<network::wire::BuiltClutchOffer, std::string> {
      ++builds;
      if (!build_ok) return std::unexpected(std::string("no keys"));
      return network::wire::BuiltClutchOffer{base::Bytes{1, 2, 3}, filled(0x7E)};
    };
  }
  // Takes the offers out of the channel while counting, so a second call sees just those sent
  // since.
  std::size_t offers_sent() {
    std::size_t n = 0;
    while (requests->ceremonies.offers.try_recv()) ++n;
    return n;
  }
  std::optional<network::status::NetworkRequestReceivers> requests;
  int builds = 0;
  bool build_ok = true;
  bool up = true;
};

// The first answer builds and sends the offer and sets offer_sent, which stops the second answer
// from sending another. The provenance returned by the builder is kept with the round.
TEST_F(PresenceOffer, AFriendWithConsentGetsOneOfferAcrossItsAnswers) {
  apply(event(kD1, true, SocketAddr::v4({203, 0, 113, 1}, 1)));
  apply(event(kD1, true, SocketAddr::v4({203, 0, 113, 1}, 1)));
  EXPECT_EQ(offers_sent(), 1u);
  EXPECT_TRUE(friend_().round.offer_sent);
  EXPECT_EQ(friend_().round.offer_provenances, std::vector<types::Id32>{filled(0x7E)});
  EXPECT_EQ(testing::log_lines_starting("CLUTCH: Sending full offer"),
            std::vector<std::string>{"CLUTCH: Sending full offer to c1c1c1c1 (prov=7e7e7e7e...)"});
}

TEST_F(PresenceOffer, NoOfferGoesOutWhenItCannotOrMustNot) {
  struct Case {
    const char* name;
    std::function<void(PresenceOffer&)> set;
    int builds;
    std::size_t knocks;
  };
  // Two answers arrive in each case, so a failing build is tried twice: offer_sent stays false and
  // the next answer may try again. Without consent both answers leave a knock, 2 in all, and the
  // builder is not called.
  const std::vector<Case> cases = {
      {"a build that fails is tried again", [](PresenceOffer& t) { t.build_ok = false; }, 2, 0},
      {"no ceremony record", [](PresenceOffer& t) { t.friend_().round.keypairs.reset(); }, 0, 0},
      {"complete", [](PresenceOffer& t) { t.friend_().clutch_state = types::ClutchState::Complete; }, 0, 0},
      {"an owner that has woven",
       [](PresenceOffer& t) {
         t.friend_().ceremony_owner = filled(0x09);
         t.friend_().owner_woven = true;
       },
       0, 0},
      {"without consent a knock instead", [](PresenceOffer& t) { t.friend_().consent = false; }, 0, 2},
      {"the device is down", [](PresenceOffer& t) { t.up = false; }, 0, 0},
  };
  // A copy of the contact as SetUp left it, since every case replaces the contacts with it and
  // then alters them.
  const types::Contact fresh = friend_();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->contacts = {fresh};
    call = {};
    builds = 0;
    build_ok = true;
    up = true;
    // Runs after the resets, which would otherwise undo what the case changes.
    c.set(*this);
    apply(event(kD1, up));
    apply(event(kD1, up));
    EXPECT_EQ(builds, c.builds);
    EXPECT_EQ(offers_sent(), 0u);
    EXPECT_FALSE(friend_().round.offer_sent);
    EXPECT_EQ(call.consent_knocks.size(), c.knocks);
  }
}

}  // namespace
}  // namespace qorvat::ui
