// Finding contacts again: the adoption of phonebook entries, the peer-store
// harvest and the hunt's back-off through the pump, the gossip that never
// blocks the UI thread, and the seed pick with its cursor.

#include <gtest/gtest.h>

#include <algorithm>

#include "network_tick_fixture.hpp"
#include "qorvat/network/handle_query/handle_query.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/protocol/address_hunt.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/app/protocol/pump_run.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

using namespace std::chrono_literals;
using network::PhonebookEntry;
using network::SocketAddr;

// Public addresses from the ranges reserved for documentation. kElsewhere stands for a different
// address from the one an entry brings, so a test can tell a replaced address from a kept one.
const SocketAddr kAt = SocketAddr::v4({203, 0, 113, 7}, 4383);
const SocketAddr kElsewhere = SocketAddr::v4({198, 51, 100, 9}, 4390);
const SocketAddr kLan = SocketAddr::v4({192, 168, 1, 20}, 4383);

// The tag leads the three keys, so contacts with different tags never share an identity or a
// device unless a test makes them. No address is set, which leaves `ip` empty until something is
// adopted.
types::Contact hunted_friend_of(std::uint8_t tag) {
  types::Contact c;
  c.identity_key = Key32{tag};
  c.identity_hash = Key32{tag, 0xAB, 0xCD, 0xEF};
  c.pubkey = Key32{tag, 0x0D};
  c.clutch_state = types::ClutchState::Complete;
  return c;
}

// Keeps the friend's device key but takes an identity of its own form, so tag 2 logs as contact
// 5b020000 with device 020d0000.
types::Contact hunted_sibling_of(std::uint8_t tag) {
  types::Contact c = hunted_friend_of(tag);
  c.sibling = true;
  c.identity_hash = Key32{0x5B, tag};
  return c;
}

// Null means the contact has no entry for the device. Unlike contact_device_entry this never makes
// one, so the tests can use it to show that nothing was adopted.
const types::ContactDevice* hunted_device_of(const types::Contact& c, const Key32& key) {
  auto it = std::ranges::find(c.devices, key, &types::ContactDevice::device_key);
  return it == c.devices.end() ? nullptr : &*it;
}

// Each case starts from one contact and adopts one entry.
TEST(PhonebookAdoption, TheAdoptionRule) {
  // One row of the rule's table. An empty `prepare` leaves the contact as it was built, and
  // `changed` can only be 0 or 1 because there is a single contact.
  struct Case {
    const char* name;
    std::function<void(types::Contact&)> prepare;
    PhonebookEntry entry;
    EntrySource source = EntrySource::peer_store;
    bool pathless_only = false;
    std::uint32_t changed;
    std::optional<SocketAddr> ip;          // the contact's `ip` afterwards
    std::optional<SocketAddr> device_addr;  // the entry's device's address afterwards
    std::optional<SocketAddr> device_lan;
  };
  const types::Contact base = hunted_friend_of(1);
  const Key32 primary = *base.pubkey;
  // Vouched for only in the case that lists it in fleet_members; the stranger below is never
  // listed, so only the registry can bring it in.
  const Key32 member{1, 0x0E};
  const Key32 stranger{0x66};
  const Key32 hp = base.identity_hash;
  // An entry reads address, identity, device, LAN address. The expected `ip` is empty wherever
  // nothing is adopted, even if the device's entry already holds kAt: the contact starts without
  // one, and only an adoption for its primary device sets it.
  const std::vector<Case> cases = {
      {"the friend's primary device: its ip too", {}, {kAt, hp, primary, std::nullopt}, EntrySource::peer_store,
       false, 1, kAt, kAt, std::nullopt},
      {"an unspecified address", {}, {SocketAddr::v4({0, 0, 0, 0}, 9), hp, primary, kLan}, EntrySource::peer_store,
       false, 0, std::nullopt, std::nullopt, std::nullopt},
      {"another identity", {}, {kAt, Key32{0x77}, primary, std::nullopt}, EntrySource::peer_store, false, 0,
       std::nullopt, std::nullopt, std::nullopt},
      {"the stored address and no LAN address",
       [&](types::Contact& c) { types::contact_device_entry(c, primary).public_addr = kAt; },
       {kAt, hp, primary, std::nullopt}, EntrySource::peer_store, false, 0, std::nullopt, kAt, std::nullopt},
      {"the stored address with a new LAN address",
       [&](types::Contact& c) { types::contact_device_entry(c, primary).public_addr = kAt; },
       {kAt, hp, primary, kLan}, EntrySource::peer_store, false, 1, kAt, kAt, kLan},
      {"the stored address and the stored LAN address",
       [&](types::Contact& c) {
         // Both addresses already match the entry, so store_addresses reports no change and the
         // contact's `ip` is left alone too.
         auto& d = types::contact_device_entry(c, primary);
         d.public_addr = kAt;
         d.lan_addr = kLan;
       },
       {kAt, hp, primary, kLan}, EntrySource::peer_store, false, 0, std::nullopt, kAt, kLan},
      {"a new address keeps the old LAN address",
       [&](types::Contact& c) {
         // The entry brings a new public address but no LAN address. store_addresses then replaces
         // only the first, so kLan must survive.
         auto& d = types::contact_device_entry(c, primary);
         d.public_addr = kElsewhere;
         d.lan_addr = kLan;
       },
       {kAt, hp, primary, std::nullopt}, EntrySource::peer_store, false, 1, kAt, kAt, kLan},
      {"an unspecified LAN address counts as none", {}, {kAt, hp, primary, SocketAddr::v4({0, 0, 0, 0}, 4383)},
       EntrySource::peer_store, false, 1, kAt, kAt, std::nullopt},
      {"a fleet member's device: not the friend's ip",
       [&](types::Contact& c) { c.fleet_members = {primary, member}; }, {kAt, hp, member, std::nullopt},
       EntrySource::peer_store, false, 1, std::nullopt, kAt, std::nullopt},
      {"a device nobody vouched for, from the peer store", {}, {kAt, hp, stranger, std::nullopt},
       EntrySource::peer_store, false, 0, std::nullopt, std::nullopt, std::nullopt},
      {"a device the registry checked against the fleet", {}, {kAt, hp, stranger, std::nullopt},
       EntrySource::registry, false, 1, std::nullopt, kAt, std::nullopt},
      {"a validated path passed over when limited",
       [&](types::Contact& c) { c.validated_path = types::ValidatedPath{kElsewhere, base::Clock::Monotonic{}}; },
       {kAt, hp, primary, std::nullopt}, EntrySource::peer_store, true, 0, std::nullopt, std::nullopt, std::nullopt},
      {"a validated path taken when not limited",
       [&](types::Contact& c) { c.validated_path = types::ValidatedPath{kElsewhere, base::Clock::Monotonic{}}; },
       {kAt, hp, primary, std::nullopt}, EntrySource::registry, false, 1, kAt, kAt, std::nullopt},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    std::vector<types::Contact> contacts{base};
    // Any value but 0 would do: it makes the reset that goes with a new `ip` visible.
    contacts[0].traverse_cycles = 9;
    if (k.prepare) k.prepare(contacts[0]);
    // The index is built from the contact after `prepare`, because it records keys such as those
    // of a locked-out sibling at the time it is made.
    EXPECT_EQ(adopt_phonebook_entries(contacts, AdoptionIndex(contacts), k.entry, k.source, k.pathless_only),
              k.changed);
    const types::Contact& c = contacts[0];
    EXPECT_EQ(c.ip, k.ip);
    // The cycles are reset in the same branch that sets `ip`. The fleet member's case shows the
    // difference: it counts as one adoption, yet the cycles stay at 9.
    EXPECT_EQ(c.traverse_cycles, k.ip ? 0 : 9);
    const types::ContactDevice* d = hunted_device_of(c, k.entry.device);
    // A missing entry and an entry without an address both read as empty here; `changed` above
    // tells whether anything was stored.
    EXPECT_EQ(d ? d->public_addr : std::nullopt, k.device_addr);
    EXPECT_EQ(d ? d->lan_addr : std::nullopt, k.device_lan);
  }
}

TEST(PhonebookAdoption, SiblingsMatchByDeviceKeyAndLockedOutOnesAreNeverAdopted) {
  std::vector<types::Contact> contacts{hunted_sibling_of(2), hunted_sibling_of(3)};
  // Being locked out puts this sibling's primary key among the exclusions, which are tested before
  // any contact is looked up.
  contacts[1].locked_out = true;
  const std::vector<AdoptKey> excluded = adoption_exclusions(contacts);
  EXPECT_EQ(excluded, std::vector<AdoptKey>{*contacts[1].pubkey});
  // Emptied so that the log check below sees the lines of this one adoption alone.
  logging::clear_log();
  // The identity named is anyone's: a sibling is matched by its device key.
  EXPECT_EQ(adopt_phonebook_entries(contacts, AdoptionIndex(contacts), {kAt, Key32{0x42}, *contacts[0].pubkey, kLan},
                                    EntrySource::peer_store, false),
            1u);
  EXPECT_EQ(contacts[0].ip, kAt);
  EXPECT_EQ(testing::log_lines_starting("PHONEBOOK: adopted"),
            std::vector<std::string>{"PHONEBOOK: adopted 203.0.113.7:4383 \u2192 contact 5b020000 (sib row) (dev "
                                     "020d0000, lan 192.168.1.20:4383)"});
  // Even a registry entry naming the sibling's own identity is refused: the exclusion goes by
  // device and does not ask where the entry came from.
  EXPECT_EQ(adopt_phonebook_entries(contacts, AdoptionIndex(contacts),
                                    {kAt, contacts[1].identity_hash, *contacts[1].pubkey, kLan}, EntrySource::registry,
                                    false),
            0u);
  // Refused before contact_device_entry is reached, so not even an empty device entry is left
  // behind.
  EXPECT_TRUE(contacts[1].devices.empty());
}

// One entry can be a sibling's device and a friend's at once: both take it, in
// contact order, as a scan of every contact would have it.
TEST(PhonebookAdoption, TheIndexFindsEverySiblingAndFriendAnEntryFitsInContactOrder) {
  // The friends at 0 and 2 are made to share an identity and a primary key, and the sibling at 1
  // gets that key as a fleet device. The friends' index yields 0 and 2, the siblings' yields 1,
  // and sorting them gives 0, 1, 2.
  std::vector<types::Contact> contacts{hunted_friend_of(6), hunted_sibling_of(7), hunted_friend_of(8)};
  const Key32 shared = *contacts[0].pubkey;
  contacts[1].fleet_members = {*contacts[1].pubkey, shared};
  // The key now stands in the sibling's fleet and among its devices; the index still lists the
  // sibling's position once for it.
  types::contact_device_entry(contacts[1], shared);
  contacts[2].identity_hash = contacts[0].identity_hash;
  contacts[2].pubkey = shared;
  logging::clear_log();
  EXPECT_EQ(adopt_phonebook_entries(contacts, AdoptionIndex(contacts), {kAt, contacts[0].identity_hash, shared, kLan},
                                    EntrySource::peer_store, false),
            3u);
  for (const types::Contact& c : contacts) {
    const types::ContactDevice* d = hunted_device_of(c, shared);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->public_addr, kAt);
  }
  const std::vector<std::string> lines = testing::log_lines_starting("PHONEBOOK: adopted");
  // An assertion rather than an expectation, because the next line indexes into the list.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[1].find("(sib row)"), std::string::npos) << "the sibling second, where it stands";
}

// A peer-store record is signed by its device alone: naming a friend's handle
// proof must not get an unknown device adopted for that friend (then pinged).
TEST(PhonebookAdoption, AnUnvouchedDeviceForAFriendIsIgnored) {
  std::vector<types::Contact> contacts{hunted_friend_of(4)};
  // The entry names the friend's real identity, so the index does find the contact. It is the
  // device check that turns it down: this key is neither the primary nor a fleet member, and the
  // peer store vouches for nobody.
  const Key32 impostor{0x99, 0x99};
  EXPECT_EQ(adopt_phonebook_entries(contacts, AdoptionIndex(contacts),
                                    {kAt, contacts[0].identity_hash, impostor, std::nullopt}, EntrySource::peer_store,
                                    true),
            0u);
  // The match is tested before the device's entry is fetched, so a refused device leaves no trace
  // in the contact.
  EXPECT_EQ(hunted_device_of(contacts[0], impostor), nullptr);
  EXPECT_EQ(contacts[0].ip, std::nullopt);
}

TEST(AddressBackoff, FifteenSecondsDoubledUpToSevenTimes) {
  EXPECT_EQ(address_backoff(0), 15s);
  EXPECT_EQ(address_backoff(1), 30s);
  EXPECT_EQ(address_backoff(6), 960s);
  EXPECT_EQ(address_backoff(7), 1920s);
  // The doubling stops at seven: 15 s times 128 is 1920 s, and thirty hunts wait no longer than
  // that.
  EXPECT_EQ(address_backoff(30), 1920s);
}

// Drives the pump on the Ready screen with a real peer store, while the registry lookup and the
// network tick only record their calls. A test answers a lookup through the sender kept in
// `replies`, or ends it by dropping that sender.
class AddressHunt : public NetworkTick {
 protected:
  void SetUp() override {
    NetworkTick::SetUp();
    app->screen = Screen::ready();
    app->peer_store = std::make_shared<network::zemk::PeerStore>(network::process_time_base());
    // Keeping the sender alive leaves the resolve pending, which blocks another from starting
    // until the test answers or clears `replies`.
    app->phonebook_seams.seed_lookup_task = [this](std::vector<network::SeedLookupJob> j,
                                                   base::Sender<std::vector<PhonebookEntry>> reply) {
      jobs.push_back(std::move(j));
      replies.push_back(std::move(reply));
    };
    app->spawners.network_tick = [this](AppState&, std::optional<std::size_t>) { ++network_ticks; };
  }
  // A friend without an address and no ceremony yet: it needs one.
  types::Contact& add_addressless(std::uint8_t tag) {
    types::Contact& c = add_friend(tag, std::nullopt);
    c.clutch_state = types::ClutchState::Pending;
    return c;
  }
  // Files a record as if the device had just been seen there; a later pump on a folding screen may
  // harvest it.
  void remember(const Key32& hp, const Key32& device, const SocketAddr& at) {
    network::wire::PeerRecord r;
    r.addr = at;
    r.handle_proof = hp;
    r.device_key = device;
    r.last_seen = network::process_time_base().now_ticks();
    // Held until the return, and so released before a pump harvests from the same store.
    auto locked = app->peer_store->lock();
    network::zemk::peer_store_upsert(locked, r);
  }
  // Runs the whole protocol pump, not just the hunt, so the order of its steps counts in these
  // tests. Time moves only when a test advances the clock.
  void pump() { advance_protocol(*app, clock.monotonic_now()); }
  // Counts the hunts by the line each one logs. The count runs over the whole test, so a second
  // hunt shows as 2.
  std::size_t hunts() { return testing::log_lines_starting("ZEMK: a Pending contact has no address").size(); }

  std::vector<std::vector<network::SeedLookupJob>> jobs;
  std::vector<base::Sender<std::vector<PhonebookEntry>>> replies;
  std::size_t network_ticks = 0;  // the presence step's and the harvest's
};

TEST_F(AddressHunt, TheHuntBacksOffAndOnlyAProductiveHarvestResetsIt) {
  add_addressless(1);
  // The first hunt has nothing to wait for and runs at once, raising n to 1.
  pump();
  EXPECT_EQ(hunts(), 1u);
  EXPECT_EQ(app->address_hunts, 1u);
  replies.clear();  // the lookup ends unanswered
  pump();
  clock.advance(29s);
  pump();
  EXPECT_EQ(hunts(), 1u) << "n = 1 waits 30 s";
  // 29 s and 1 s make the 30 s that n = 1 asks for. The next wait is 60 s, so no further hunt
  // falls within the two seconds the rest of the test takes.
  clock.advance(1s);
  pump();
  EXPECT_EQ(hunts(), 2u);
  EXPECT_EQ(app->address_hunts, 2u);
  replies.clear();

  // An unproductive harvest (a stranger's record) leaves n; the presence
  // step's network tick is not due again before 30 s.
  const std::size_t ticks = network_ticks;
  remember(Key32{0x70}, Key32{0x70, 1}, kAt);
  clock.advance(1s);
  pump();
  EXPECT_EQ(app->address_hunts, 2u);
  EXPECT_EQ(network_ticks, ticks);

  // A productive one resets it and runs the network tick at once.
  remember(app->contacts[0].identity_hash, *app->contacts[0].pubkey, kAt);
  clock.advance(1s);
  pump();
  EXPECT_EQ(app->address_hunts, 0u);
  EXPECT_EQ(app->contacts[0].ip, kAt);
  // Only 2 s have passed since the presence step's last tick, so the one extra tick must come from
  // the harvest.
  EXPECT_EQ(network_ticks, ticks + 1);
}

TEST_F(AddressHunt, OffTheFoldingScreensNothingIsHarvestedNorHunted) {
  add_addressless(1);
  // This record would give the friend its address at the first harvest, so an empty `ip` after the
  // loop proves that none ran.
  remember(app->contacts[0].identity_hash, *app->contacts[0].pubkey, kAt);
  const std::vector<Screen> screens = {Screen::launch(LaunchStatus{}), Screen::searching(), Screen::add_device(),
                                       Screen::contact_panel(0),       Screen::molecule_panel(0),
                                       Screen::connected("x")};
  for (const Screen& s : screens) {
    app->screen = s;
    pump();
    // Longer than the longest back-off of 1920 s, so waiting cannot be what keeps the hunt from
    // running.
    clock.advance(2000s);
  }
  EXPECT_EQ(hunts(), 0u);
  EXPECT_EQ(app->contacts[0].ip, std::nullopt);
  EXPECT_TRUE(jobs.empty());
  // Settings is a folding screen. One pump both hunts and adopts here, because whether a hunt is
  // due is settled before the harvest fills in the address.
  app->screen = Screen::settings(0);
  pump();
  EXPECT_EQ(hunts(), 1u);
  EXPECT_EQ(app->contacts[0].ip, kAt);
}

// A gossip send that waited for room in the handle lookup's full queue would
// hang the UI thread here; a full queue drops the address instead.
TEST_F(AddressHunt, AFullGossipQueueDoesNotBlockTheTick) {
  // No worker empties this queue, so once filled to its cap it is still full when the hunt runs.
  auto [query, ends] = network::HandleQuery::without_workers(4383);
  query->record_handle_proof(Key32{0x0F});
  for (std::size_t i = 0; i < network::kAddressGossipCap; ++i) ASSERT_TRUE(query->gossip_address(kElsewhere));
  ASSERT_FALSE(query->gossip_address(kElsewhere));
  app->lookup.query = std::move(query);
  // The friend with a validated path supplies the address the hunt gossips; the one without an
  // address, added below, is the reason to hunt.
  types::Contact& reached = add_friend(2, kAt);
  reached.validated_path = types::ValidatedPath{kAt, clock.monotonic_now()};
  add_addressless(1);
  pump();
  EXPECT_EQ(hunts(), 1u);
  // Exactly the cap: the hunt's address was dropped rather than queued. Taking the addresses also
  // makes room for the next hunt.
  EXPECT_EQ(app->lookup.query->gossip().take().size(), network::kAddressGossipCap);
  // No time has passed since the first hunt, so this pump must not gossip. The hunt 30 s later
  // then leaves kAt in the queue once, not twice.
  pump();
  clock.advance(30s);
  pump();
  const std::vector<SocketAddr> gossiped = app->lookup.query->gossip().take();
  EXPECT_EQ(gossiped, std::vector<SocketAddr>{kAt}) << "an emptied queue takes the next hunt's addresses";
}

TEST_F(AddressHunt, ASeedPickTakesSixteenKeysAndTheNextStartsAfterIt) {
  for (std::uint8_t i = 0; i < 20; ++i) {
    types::Contact& c = add_friend(static_cast<std::uint8_t>(i + 1), kAt);
    // Two keys to a friend, so sixteen keys are used up after eight friends. The primary is listed
    // in the fleet as well, yet the job must name it only once.
    c.fleet_members = {*c.pubkey, Key32{static_cast<std::uint8_t>(i + 1), 0x0E}};
  }
  spawn_seed_resolve(*app);
  ASSERT_EQ(jobs.size(), 1u);
  ASSERT_EQ(jobs[0].size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(jobs[0][i].identity, app->contacts[i].identity_hash);
    EXPECT_EQ(jobs[0][i].devices, (std::vector<network::PhonebookKey>{*app->contacts[i].pubkey,
                                                                      app->contacts[i].fleet_members[1]}));
  }
  EXPECT_EQ(app->seed_resolve_cursor, 8u);
  spawn_seed_resolve(*app);
  EXPECT_EQ(jobs.size(), 1u) << "one resolve at a time";
  // Dropping the sender closes the channel, as a lookup that ends without an answer would.
  replies.clear();
  // False because nothing was adopted, but the call also clears the pending reply, without which
  // the next resolve could not start.
  ASSERT_FALSE(take_seed_resolve(*app));
  EXPECT_FALSE(app->seed_resolve_reply) << "a closed channel ends the resolve";
  spawn_seed_resolve(*app);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[1].front().identity, app->contacts[8].identity_hash);
}

TEST_F(AddressHunt, TheCursorWrapsAndValidatedPathsArePassedOver) {
  for (std::uint8_t i = 0; i < 5; ++i) add_friend(static_cast<std::uint8_t>(i + 1), kAt);
  app->contacts[3].validated_path = types::ValidatedPath{kAt, clock.monotonic_now()};
  // Beyond the five contacts, so it wraps: 7 modulo 5 starts the pick at 2. It goes on to 3,
  // passed over for its validated path, then 4, 0 and 1.
  app->seed_resolve_cursor = 7;
  spawn_seed_resolve(*app);
  ASSERT_EQ(jobs.size(), 1u);
  std::vector<network::PhonebookKey> picked;
  for (const auto& j : jobs[0]) picked.push_back(j.identity);
  EXPECT_EQ(picked, (std::vector<network::PhonebookKey>{app->contacts[2].identity_hash, app->contacts[4].identity_hash,
                                                        app->contacts[0].identity_hash, app->contacts[1].identity_hash}));
  EXPECT_EQ(app->seed_resolve_cursor, 2u) << "one past the last contact processed (the second)";
}

TEST_F(AddressHunt, AResolvedEndpointIsAdoptedPingedAndRedrawn) {
  add_addressless(1);
  spawn_seed_resolve(*app);
  ASSERT_EQ(replies.size(), 1u);
  // Answered before the pump, so that one pump takes the reply, adopts the address and runs the
  // network tick.
  ASSERT_TRUE(replies[0].send({{kAt, app->contacts[0].identity_hash, *app->contacts[0].pubkey, kLan}}));
  pump();
  EXPECT_EQ(network_ticks, 2u) << "the presence step's and the resolve's";
  EXPECT_EQ(app->contacts[0].ip, kAt);
  EXPECT_EQ(testing::log_lines_starting("PHONEBOOK: resolved"),
            std::vector<std::string>{"PHONEBOOK: resolved 1 device endpoint(s) from the seed registry \u2014 punching"});
  EXPECT_NE(std::ranges::find(app->redraw_asks, redraw_code::kRefoldAdopt), app->redraw_asks.end());
  // An answer ends the resolve just as a closed channel does, leaving the way free for the next.
  EXPECT_FALSE(app->seed_resolve_reply);
}

}  // namespace
}  // namespace qorvat::ui::sync
