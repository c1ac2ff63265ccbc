// What a resume sets going besides the tables it loads: the device tables of
// the network thread, the fleet's lock markers, the lane status of keyed
// friendships without chains, the own display name, the avatar-pin publish,
// the next key generation and the network tick.

#include <gtest/gtest.h>

#include <future>
#include <memory>

#include "base/testing/bytes.hpp"
#include "base/encoding.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/pong_tail.hpp"
#include "qorvat/network/time_base/time_base.hpp"
#include "qorvat/network/zemk/peer_store/peer_store.hpp"
#include "qorvat/storage/settings_blob.hpp"
#include "qorvat/storage/settings_store.hpp"
#include "qorvat/app/fleet/fleet_lock.hpp"
#include "qorvat/app/lifecycle/lane_status.hpp"
#include "qorvat/app/fleet/sibling_devices.hpp"
#include "qorvat/app/lifecycle/spawners.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "resume_fixture.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;

// A party key that is a point, so a friendship's Diffie-Hellman value exists.
Key point(std::uint8_t seed) { return primitives::Ed25519KeyPair::from_seed(filled(seed)).public_key(); }

Key bytes_of(const base::Secret<32>& s) {
  Key out;
  std::copy_n(s.data(), out.size(), out.begin());
  return out;
}

class ResumeSteps : public Resume {
 protected:
  // Every job the seal worker holds has run (the pong keys it derives are in the table).
  static void finish_seal_jobs(const qorvat::app::AppState& app) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ran = done->get_future();
    if (app.seal_worker.post([done] { done->set_value(); })) ran.wait();
  }
  Key device() const { return app->services->device_keys()->ed25519_public_key(); }
  const services::DeviceTables& tables() const { return app->services->device_tables(); }
  std::optional<Key> seal(const Key& d) {
    finish_seal_jobs(*app);
    std::lock_guard lock(tables().pong_seal_keys->mu);
    return network::status::keyed_map_get(tables().pong_seal_keys->map, d);
  }
  types::Contact sibling_device(const Key& key) {
    types::Contact s;
    s.sibling = true;
    s.pubkey = key;
    s.id = types::sibling_party_id(key);
    s.identity_key = s.id;
    s.identity_hash = filled(0x03);
    return s;
  }
  // Settings rows of the whole fleet, stored and loaded as the application's store.
  void settings(std::vector<storage::GlobalsRow> rows) {
    ASSERT_TRUE(storage::save_settings_blob(*h.vault, rows, {}, clock));
    app->settings = storage::load_settings_store(*h.vault, device());
  }
  const types::Contact* by_device(const Key& d) {
    for (const auto& c : app->contacts) {
      if (c.pubkey == d) return &c;
    }
    return nullptr;
  }
  const types::Contact* by_hash(std::uint8_t hash) {
    for (const auto& c : app->contacts) {
      if (c.identity_hash == filled(hash)) return &c;
    }
    return nullptr;
  }
  static storage::GlobalsRow lock_marker(const Key& d, std::string suffix = "", bool tombstone = false) {
    if (suffix.empty()) suffix = base::to_hex(d);
    return {"fleet.locked." + suffix, qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(d.begin(), d.end())), 1, tombstone};
  }
};

TEST_F(ResumeSteps, AContactsDevicesAreItsOwnKeyThenItsFleetLessRefusedOnes) {
  struct Case {
    const char* name;
    bool locked_out, folded;
    std::optional<Key> pubkey;
    std::vector<Key> members, refused, want;
  };
  const Key p = filled(0xA0), a = filled(0xA1), b = filled(0xA2);
  const std::vector<Case> cases = {
      {"locked out: none", true, false, p, {a}, {}, {}},
      {"own key first, then members", false, false, p, {a, p, b}, {b}, {p, a}},
      {"a refused own key", false, false, p, {a}, {p}, {a}},
      {"folded: the members alone", false, true, p, {a, b}, {b}, {a}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    types::Contact contact;
    contact.locked_out = c.locked_out;
    contact.fleet_folded_once = c.folded;
    contact.pubkey = c.pubkey;
    contact.fleet_members = c.members;
    contact.refused_devices = c.refused;
    EXPECT_EQ(sibling_device_keys(contact), c.want);
  }
}

TEST_F(ResumeSteps, TheDeviceTablesHoldEveryContactDeviceOnceAndTheirPongSealKeys) {
  const base::Secret<32> seed(filled(0x01));
  app->identity.user_identity_seed = seed;
  types::Contact friend_a = contact(0, 0x21);
  friend_a.identity_key = point(0x21);
  friend_a.pubkey = filled(0xB1);
  types::Contact friend_b = contact(0, 0x22);  // shares a device with friend_a and lists ours
  friend_b.identity_key = point(0x22);
  friend_b.pubkey = filled(0xB1);
  friend_b.fleet_members = {device(), filled(0xB2)};
  types::Contact self = contact(0, 0x03);  // nobody else in its conversation
  self.identity_key = own;
  self.pubkey = filled(0xB3);
  types::Contact laptop = sibling_device(filled(0xD1));
  types::Contact revoked = sibling_device(filled(0xD2));
  revoked.locked_out = true;
  app->contacts = {friend_a, friend_b, self, laptop, revoked};

  rebuild_sibling_device_table(*app);
  EXPECT_EQ(tables().known_devices->copy(), (std::vector<Key>{filled(0xB1), filled(0xB2), filled(0xB3), filled(0xD1)}));
  EXPECT_EQ(tables().siblings->copy(), std::vector<Key>{filled(0xD1)});
  auto friend_key = [&](const types::Contact& c) {
    return bytes_of(primitives::blake3_derive_key("qorvat.pong.seal.v0",
                                                   types::friendship_dh(seed.span(), c.identity_key)->span()));
  };
  EXPECT_EQ(seal(filled(0xB1)), friend_key(friend_b)) << "the later contact's key wins";
  EXPECT_EQ(seal(filled(0xB2)), friend_key(friend_b));
  EXPECT_EQ(seal(filled(0xB3)), bytes_of(sibling_pong_seal_key(seed.span(), device(), filled(0xB3))));
  EXPECT_EQ(seal(filled(0xD1)), bytes_of(sibling_pong_seal_key(seed.span(), device(), filled(0xD1))));
  EXPECT_FALSE(seal(filled(0xD2)));
  // Both devices of a pair derive the same key.
  EXPECT_EQ(bytes_of(sibling_pong_seal_key(seed.span(), device(), filled(0xD1))),
            bytes_of(sibling_pong_seal_key(seed.span(), filled(0xD1), device())));

  // Without the identity seed no device gets a seal key; the lists still follow.
  app->identity.user_identity_seed.reset();
  rebuild_sibling_device_table(*app);
  EXPECT_FALSE(seal(filled(0xD1)));
  EXPECT_EQ(tables().siblings->copy(), std::vector<Key>{filled(0xD1)});
}

TEST_F(ResumeSteps, AResumeHandsTheNetworkThreadItsStoredSiblings) {
  stored(sibling_device(filled(0xD1)));
  resume_now();
  EXPECT_TRUE(tables().siblings->contains(filled(0xD1)));
  EXPECT_TRUE(tables().known_devices->contains(filled(0xD1)));
  EXPECT_TRUE(seal(filled(0xD1)));
}

TEST_F(ResumeSteps, LockMarkersLockSiblingsOutAndTheirRemovalTrustsThemAgain) {
  types::Contact laptop = sibling_device(filled(0xD1)), phone = sibling_device(filled(0xD2));
  app->contacts = {laptop};
  app->contacts[0].locked_out = true;
  EXPECT_FALSE(apply_fleet_lock_state(*app));
  EXPECT_TRUE(app->contacts[0].locked_out) << "no store loaded: its markers are unknown, not absent";

  resume_now();  // the settings store is loaded from here on
  for (auto* s : {&laptop, &phone}) stored(*s);
  app->contacts = {laptop, phone};
  settings({lock_marker(filled(0xD1)), lock_marker(filled(0xD2), std::string(63, 'd'))});
  EXPECT_TRUE(apply_fleet_lock_state(*app));
  EXPECT_TRUE(app->contacts[0].locked_out);
  EXPECT_FALSE(app->contacts[1].locked_out) << "a marker without 64 hex digits is ignored";
  EXPECT_EQ(lines_starting("FLEET:"),
            std::vector<std::string>{"FLEET: d1d1d1d1 is LOCKED OUT \u2014 frames refused, key rotating away"});
  EXPECT_FALSE(tables().known_devices->contains(filled(0xD1)));
  EXPECT_FALSE(apply_fleet_lock_state(*app)) << "nothing left to change";

  // The lock was saved: the next resume loads it and the marker keeps it.
  resume_now();
  ASSERT_TRUE(by_device(filled(0xD1)));
  EXPECT_TRUE(by_device(filled(0xD1))->locked_out);

  logging::clear_log();
  settings({lock_marker(filled(0xD1), "", true)});
  EXPECT_TRUE(apply_fleet_lock_state(*app));
  EXPECT_FALSE(by_device(filled(0xD1))->locked_out);
  EXPECT_EQ(lines_starting("FLEET:"),
            std::vector<std::string>{"FLEET: d1d1d1d1 is UNLOCKED \u2014 the fleet trusts it again"});
  EXPECT_TRUE(tables().known_devices->contains(filled(0xD1)));
}

TEST_F(ResumeSteps, ALockMarkerForThisDeviceTakesTheSessionDownAndNothingElse) {
  resume_now();
  int forgotten = 0;
  app->session_file.forget = [&] { ++forgotten; };
  app->contacts = {sibling_device(filled(0xD1))};
  app->peer_store = std::make_shared<network::zemk::PeerStore>(network::process_time_base());
  {
    network::wire::PeerRecord r;
    r.addr = network::SocketAddr::v4({198, 51, 100, 1}, 4383);
    auto locked = app->peer_store->lock();
    network::zemk::peer_store_upsert(locked, r);
  }
  app->phonebook_loaded = true;
  app->published_addr = network::SocketAddr::v4({203, 0, 113, 9}, 4383);
  app->fleet_member_keys = {filled(0xD1)};
  settings({lock_marker(device()), lock_marker(filled(0xD1))});
  EXPECT_TRUE(apply_fleet_lock_state(*app));
  EXPECT_EQ(lines_starting("SELF-LOCK:").size(), 1u);
  // A later session loads the phonebook anew and publishes our record again.
  EXPECT_TRUE(app->peer_store->lock().rows().empty());
  EXPECT_FALSE(app->phonebook_loaded);
  EXPECT_FALSE(app->published_addr);
  EXPECT_TRUE(app->fleet_member_keys.empty());
  EXPECT_EQ(forgotten, 1);
  EXPECT_FALSE(app->live_session);
  EXPECT_FALSE(app->identity.user_identity_seed);
  EXPECT_FALSE(app->contacts[0].locked_out);
  EXPECT_TRUE(lines_starting("FLEET:").empty());
}

TEST_F(ResumeSteps, KeyedFriendshipsWithoutChainsGetALaneLine) {
  app->identity.user_identity_seed = base::Secret<32>(filled(0x01));
  auto keyed = [&](Key party, std::uint8_t hash, std::uint8_t friendship) {
    types::Contact c = contact(0, hash);
    c.identity_key = party;
    c.clutch_state = types::ClutchState::Complete;
    c.friendship_id = filled(friendship);
    return c;
  };
  Key above = own, below = own;
  above[0] = 0xFF;
  below[0] = 0x00;
  ASSERT_LT(own, above);
  ASSERT_LT(below, own);
  types::Contact waiting = keyed(below, 0x21, 0xF1);
  waiting.clutch_state = types::ClutchState::AwaitingProof;
  types::Contact self = keyed(own, 0x03, 0xF4);
  types::Contact no_pubkey_sibling = sibling_device(filled(0xD1));
  no_pubkey_sibling.pubkey.reset();
  no_pubkey_sibling.sibling_participant_count = 1;
  no_pubkey_sibling.clutch_state = types::ClutchState::Complete;
  no_pubkey_sibling.friendship_id = filled(0xF6);
  app->identity.fleet_party_id = filled(0xF7);
  app->contacts = {keyed(above, 0x22, 0xF2), keyed(below, 0x23, 0xF3), keyed(above, 0x24, 0xF5), waiting, self,
                   no_pubkey_sibling};
  app->friendships.emplace_back(filled(0xF5), types::FriendshipChains{});
  annotate_lane_status(*app, "resume load");
  EXPECT_EQ(lines_starting("LANE:"),
            (std::vector<std::string>{
                "LANE: 22222222 \u2014 re-clutch (we initiate) (keyed but holds no chains \u2014 resume load)",
                "LANE: 23232323 \u2014 awaiting their offer (they initiate) (keyed but holds no chains \u2014 resume load)",
                "LANE: 03030303 \u2014 awaiting their offer (they initiate) (keyed but holds no chains \u2014 resume load)"}));
}

TEST_F(ResumeSteps, TheProfileNameShowsOnContactsThatStandForUs) {
  resume_now();
  types::Contact self = contact(0, 0x03);
  self.identity_key = own;
  self.published_name = "old";
  types::Contact friend_contact = contact(0x11, 0x21);
  friend_contact.published_name = "Bea";
  for (auto* c : {&self, &friend_contact}) stored(*c);
  struct Case {
    const char* name;
    std::optional<std::string> profile;
    std::string want;
  };
  const std::vector<Case> cases = {{"an empty name changes nothing", "", "old"},
                                   {"no name changes nothing", std::nullopt, "old"},
                                   {"the name", "Ada", "Ada"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<storage::GlobalsRow> rows;
    if (c.profile) rows.push_back({"profile.name", qxd::QxdType::x(*c.profile), 1, false});
    settings(rows);
    resume_now();
    ASSERT_TRUE(by_hash(0x03));
    EXPECT_EQ(by_hash(0x03)->published_name, c.want);
    EXPECT_EQ(find(0x11)->published_name, "Bea");
  }
}

TEST_F(ResumeSteps, WithoutAStoredAvatarTheStoredPinIsPublishedOnAThreadOfItsOwn) {
  std::vector<std::function<void()>> held;
  std::vector<std::string> names;
  app->thread_starter = [&](std::string name, std::function<void()> body) {
    names.push_back(std::move(name));
    held.push_back(std::move(body));
    return true;
  };
  std::vector<std::pair<Key, std::array<std::uint8_t, 64>>> published;
  app->spawners.avatar_pin_publish = [&](const base::Secret<32>& seed, const std::array<std::uint8_t, 64>& pin) {
    published.emplace_back(bytes_of(seed), pin);
  };
  resume_now();
  EXPECT_TRUE(app->pending_avatar_pin_seed) << "no pin stored: nothing to publish yet";

  app->pending_avatar_pin_seed.reset();
  settings({{"profile.avatar_pin", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(64, 0x5A)), 1, false}});
  resume_now();
  EXPECT_FALSE(app->pending_avatar_pin_seed);
  EXPECT_EQ(names, std::vector<std::string>{"avatar-pin"});
  ASSERT_EQ(held.size(), 1u);
  EXPECT_TRUE(published.empty()) << "nothing is published on the UI thread";
  held[0]();
  ASSERT_EQ(published.size(), 1u);
  EXPECT_EQ(published[0].first, filled(0x01));
  std::array<std::uint8_t, 64> pin;
  pin.fill(0x5A);
  EXPECT_EQ(published[0].second, pin);
}

TEST_F(ResumeSteps, OneKeyGenerationStartsForTheFirstPendingContactWeMayActFor) {
  std::vector<Key> started;
  auto progress = std::make_shared<types::KeygenProgress>();
  app->spawners.clutch_keygen = [&](const Key& id) {
    started.push_back(id);
    return progress;
  };
  auto pending = [&](std::uint8_t key) {
    types::Contact c = contact(key, key);
    c.clutch_state = types::ClutchState::Pending;
    return c;
  };
  types::Contact no_consent = pending(0x11);
  no_consent.consent = false;
  types::Contact owned_elsewhere = pending(0x12);
  owned_elsewhere.ceremony_owner = point(0x31);  // our laptop runs it
  types::Contact self = pending(0);
  self.identity_key = own;  // nobody to agree keys with
  types::Contact mine = pending(0x14);
  types::Contact next = pending(0x15);
  for (const auto* c : {&no_consent, &owned_elsewhere, &self, &mine, &next}) stored(*c);
  types::Contact laptop = sibling_device(point(0x31));
  laptop.clutch_state = types::ClutchState::Complete;
  stored(laptop);
  resume_now();
  ASSERT_EQ(find(0x12)->ceremony_owner, point(0x31));
  EXPECT_TRUE(started.empty()) << "friends wait until the laptop was heard from";

  for (types::Contact& c : app->contacts) {
    if (!c.sibling) continue;
    c.presence_heard = true;  // heard, and online: it keeps the ceremony it owns
    c.online = true;
  }
  clock.advance(std::chrono::milliseconds(250));
  spawn_next_pending_keygen(*app);
  EXPECT_EQ(started, std::vector<Key>{mine.id});
  EXPECT_TRUE(find(0x14)->keygen_in_flight);
  EXPECT_EQ(find(0x14)->keygen_handle, progress);
  EXPECT_EQ(lines_starting("CLUTCH: spawning keygen").size(), 1u);

  clock.advance(std::chrono::milliseconds(250));
  spawn_next_pending_keygen(*app);
  EXPECT_EQ(started.size(), 1u) << "one at a time";
}

TEST_F(ResumeSteps, TheNetworkTicksOnceAfterEveryResume) {
  std::vector<bool> ticks;
  app->spawners.network_tick = [&](AppState&, std::optional<std::size_t> contact) { ticks.push_back(contact.has_value()); };
  resume_now();
  resume_now(false);
  EXPECT_EQ(ticks, (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace qorvat::ui
