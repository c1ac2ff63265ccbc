// Avatars through the program's own start-up against the in-process discovery
// service: a picked picture shown, cached, uploaded and the old slot deleted; a
// deletion answered with a 500 logged as an orphan; a friend's wall copy fetched
// and then read from the vault; our own copy recovered after the vault lost it;
// the start-up sync adopting a newer wall copy; the inbox's bind attempts shown.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "avatar_testing.hpp"
#include "base/testing/eventually.hpp"
#include "farnu/jpeg_export.hpp"
#include "fleet_app_fixture.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/app/fleet/pinned_avatar_fetch.hpp"
#include "qorvat/app/launch/fleet_starters.hpp"
#include "qorvat/app/settings/settings_apply.hpp"
#include "qorvat/avatar/avatar_cache.hpp"
#include "qorvat/avatar/avatar_wall.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/header_checks.hpp"
#include "qxd/verified.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Pin = std::array<std::uint8_t, 64>;

// Drives avatar pick, upload, fetch, recovery and sync against one running application, a memory
// vault and the fake service's stored slots. Background work does not run by itself: a started
// thread is held under its name until run_named executes it on the test's own thread, and a later
// tick hands finished pixels to the application. So the order is trigger, run_named, tick, then
// checks on settings, vault, wall slots and log lines. The tests share one manual clock, which
// they advance to put one copy's stamp after another's. The inbox fixture at the end adds events
// queued before that start-up.
class AvatarEndToEnd : public FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    vault = attach_memory_vault();
    if (!app->settings) app->settings.emplace(app->services->device_keys()->ed25519_public_key());
  }

  // A grey JPEG of w × h written in the sandbox, as a user would drop it.
  base::Bytes jpeg(std::uint32_t w, std::uint32_t h, std::int32_t level) {
    // Three equal samples per pixel give grey. Widening w to size_t first keeps the product out of
    // 32-bit arithmetic.
    const std::vector<std::int32_t> samples(std::size_t{w} * h * 3, level);
    auto path = farnu::encode_view_jpeg(samples, w, h, false, 0.0f, root() / "pick.jpg");
    EXPECT_TRUE(path) << path.error();
    std::ifstream in(*path, std::ios::binary);
    base::Bytes out{std::istreambuf_iterator<char>(in), {}};
    // The bytes are already in memory, so the file can go; the next call writes to the same name.
    std::filesystem::remove(*path);
    return out;
  }

  // Runs the held thread started under `name`; false when none was.
  bool run_named(std::string_view name) {
    const auto it = std::ranges::find(names, name);
    if (it == names.end()) return false;
    const std::size_t at = static_cast<std::size_t>(it - names.begin());
    // The body is moved out and both lists are shortened before it runs, because names and held
    // are matched by index and the body may start further threads. With names {"a",
    // "avatar-picker"}, asking for the second takes held[1] and leaves one entry in both.
    auto body = std::move(held[at]);
    held.erase(held.begin() + static_cast<std::ptrdiff_t>(at));
    names.erase(it);
    body();
    return true;
  }

  std::optional<Pin> pin() const { return ui::profile_avatar_pin(*app); }
  // Needs user_identity_seed to be set; it is dereferenced unchecked.
  std::array<std::uint8_t, 32> seed() const {
    std::array<std::uint8_t, 32> s{};
    std::ranges::copy(app->identity.user_identity_seed->span(), s.begin());
    return s;
  }
  // Gives nullopt both when the read fails and when no entry exists, so an absent copy and a vault
  // error look the same to the caller.
  std::optional<base::Bytes> vault_copy(std::span<const std::uint8_t, 32> of) {
    auto got = vault.vault->get(storage::entry_key(storage::entry_names::avatar, of));
    if (!got || !*got) return std::nullopt;
    return **got;
  }
  // Compares whole lines, so a message with a variable tail needs a prefix search instead.
  bool logged(std::string_view line) {
    const auto lines = logging::read_log_texts();
    return std::ranges::find(lines, line) != lines.end();
  }
  // Picks `file`, runs the picker and lets the tick take its display pixels.
  void pick(base::Bytes file) {
    // Two picks in one test thus never happen at the same clock time.
    clock.advance(std::chrono::seconds(1));
    ui::on_avatar_picked(*app, std::move(file));
    // A failed ASSERT here leaves this helper but not the calling test, which is why the tests
    // assert on the pin afterwards.
    ASSERT_TRUE(run_named("avatar-picker"));
    (void)tick();
  }
  // The handle-avatar key's public half for this device.
  std::array<std::uint8_t, 32> handle_avatar_public() const {
    // Derived from the device's signing seed together with the identity seed, so it is a different
    // key from the device key that signs requests.
    const auto s = seed();
    return avatar::public_key_of_seed(
        avatar::handle_avatar_seed(app->services->device_keys()->ed25519().seed(), s).span());
  }

  yelb::MemoryVaultHandle vault;
};

TEST_F(AvatarEndToEnd, APickWritesThePinCachesUploadsSignedAndDeletesTheOldSlotOnlyAfterTheUpload) {
  ASSERT_FALSE(pin());
  pick(jpeg(300, 200, 40000));
  const std::optional<Pin> first = pin();
  ASSERT_TRUE(first);
  ASSERT_TRUE(app->settings->get("profile.avatar_ts"));
  ASSERT_TRUE(app->self_avatar) << "the picked picture is shown at once";
  // The 300 × 200 source ends as a square of side 256.
  EXPECT_EQ(app->self_avatar->side, 256u);
  // The vault copy opens under our seed to a square picture.
  const auto own = vault_copy(seed());
  ASSERT_TRUE(own);
  EXPECT_TRUE(avatar::open_and_decode_avatar(*own, seed(), avatar::system_av1_decoder()));
  // The wall copy sits under the pin's slot, signed by the handle-avatar key.
  const auto wall = service.avatar_slot(avatar::avatar_slot_text(*first));
  ASSERT_TRUE(wall);
  EXPECT_EQ(qxd::header_signer_pubkey(qxd::parse_verified_header(*wall).value()).value(), handle_avatar_public());
  // The first 32 of the pin's 64 bytes open the wall copy, while the slot's address comes from the
  // whole pin. The vault copy above opens with the identity seed instead.
  EXPECT_TRUE(avatar::open_avatar(*wall, std::span<const std::uint8_t, 32>(first->data(), 32), avatar::system_av1_decoder()));
  const auto puts = service.received("avatar_put");
  // Asserted, not expected, because puts[0] is read next.
  ASSERT_EQ(puts.size(), 1u);
  // The request is signed by the device key, unlike the uploaded document, whose signer is checked
  // above.
  EXPECT_EQ(puts[0].signer, app->services->device_keys()->ed25519_public_key());
  EXPECT_EQ(service.count("avatar_delete"), 0u) << "a first avatar deletes nothing";

  pick(jpeg(64, 64, 20000));
  const std::optional<Pin> second = pin();
  ASSERT_TRUE(second);
  EXPECT_NE(*second, *first);
  EXPECT_TRUE(service.avatar_slot(avatar::avatar_slot_text(*second)));
  EXPECT_FALSE(service.avatar_slot(avatar::avatar_slot_text(*first))) << "the old slot is gone";
  EXPECT_TRUE(logged("avatar picker: old wall slot deleted (pin rotated)"));
}

TEST_F(AvatarEndToEnd, APickBeforeAttestationChangesNothing) {
  // Without a live session the pick must stop before it changes settings or starts a worker; the
  // last check finds no held picker thread.
  app->live_session.reset();
  ui::on_avatar_picked(*app, jpeg(32, 32, 30000));
  EXPECT_TRUE(logged("avatar picker: ignored \u2014 not attested yet"));
  EXPECT_FALSE(pin());
  EXPECT_FALSE(run_named("avatar-picker"));
}

TEST_F(AvatarEndToEnd, APictureThatDoesNotDecodeStillLeavesTheNewPinAndKeepsTheVaultCopy) {
  ui::on_avatar_picked(*app, base::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c'});
  ASSERT_TRUE(run_named("avatar-picker"));
  EXPECT_TRUE(pin());
  EXPECT_TRUE(app->settings->get("profile.avatar_ts"));
  // No earlier pick filled the vault in this test, so an undecodable file shows as a vault entry
  // that never appears.
  EXPECT_FALSE(vault_copy(seed()));
  EXPECT_EQ(service.count("avatar_put"), 0u);
}

TEST_F(AvatarEndToEnd, ADeletionAnsweredWith500IsAnOrphanNotASuccess) {
  pick(jpeg(48, 48, 30000));
  const std::optional<Pin> first = pin();
  ASSERT_TRUE(first);
  // Replaced after the first pick, which sends no deletion. The handler answers without touching
  // the stored slots, so the old slot survives.
  service.on("avatar_delete", [](::zemk::testing::FakeZemkService&, const ::zemk::testing::ServiceRequest&) {
    return service_client::HttpReply{base::Bytes{'o', 'o', 'p', 's'}, 500};
  });
  // Drops the first pick's lines, so the log checks below see the second pick alone.
  logging::clear_log();
  pick(jpeg(48, 48, 10000));
  EXPECT_EQ(service.count("avatar_delete"), 1u);
  EXPECT_FALSE(logged("avatar picker: old wall slot deleted (pin rotated)"));
  const auto lines = logging::read_log_texts();
  EXPECT_TRUE(std::ranges::any_of(lines, [](const std::string& l) {
    // A prefix match, since the text after the colon depends on the error.
    return l.starts_with("avatar picker: old slot delete failed (orphan blob remains): ");
  }));
  EXPECT_TRUE(service.avatar_slot(avatar::avatar_slot_text(*first))) << "the orphan is still there";
}

TEST_F(AvatarEndToEnd, OurAvatarComesBackFromTheWallAfterTheVaultLostIt) {
  pick(jpeg(64, 64, 50000));
  const std::optional<Pin> own_pin = pin();
  ASSERT_TRUE(own_pin);
  const auto s = seed();
  ASSERT_TRUE(vault.vault->delete_entry(storage::entry_key(storage::entry_names::avatar, s)));
  // With the vault entry and the shown picture both gone, the wall is the remaining source.
  app->self_avatar.reset();
  ASSERT_TRUE(app->clutch_starters.own_avatar_recovery) << "init fills the recovery";
  app->clutch_starters.own_avatar_recovery(app->storage, s, *own_pin);
  ASSERT_TRUE(run_named("avatar-recover"));
  EXPECT_TRUE(vault_copy(s)) << "cached again";
  // Ticks repeatedly, because the recovered pixels may not be ready at the first one.
  EXPECT_TRUE(base::testing::eventually([&] {
    (void)tick();
    return app->self_avatar.has_value();
  }));
  EXPECT_EQ(app->self_avatar->side, 256u);
}

TEST_F(AvatarEndToEnd, TheStartUpSyncAdoptsANewerWallCopy) {
  using avatar::testing::kSquareAv1;
  // The pin is planted straight into the settings, so no picker runs and no upload from this
  // device competes with the wall copy.
  const Pin p = avatar::testing::pin_of(0x5C, 0x6D);
  ASSERT_TRUE(app->settings->set("profile.avatar_pin",
                                 qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(p.begin(), p.end())), 1));
  // Our vault copy is older than what a sibling put on the wall.
  ASSERT_TRUE(avatar::cache_avatar_in_vault(avatar::testing::kWideAv1, seed(), *vault.vault, clock));
  // Orders the copies by clock: the vault copy at T, the wall copy at T+5, the sync at T+6.
  // Without this step both would carry the same time and neither would be newer.
  clock.advance(std::chrono::seconds(5));
  service.store_avatar_slot(avatar::avatar_slot_text(p),
                            avatar::build_signed_avatar_doc(kSquareAv1, std::span<const std::uint8_t, 32>(p.data(), 32),
                                                            filled(0x31), "Sib", clock)
                                .value());
  clock.advance(std::chrono::seconds(1));
  ui::spawn_avatar_sync(*app);
  ASSERT_TRUE(run_named("avatar-sync"));
  EXPECT_TRUE(logged("Avatar: ZEMK copy newer \u2014 adopted it (startup sync)"));
  // Opening the cached pixels with our seed must give exactly the bytes put on the wall under the
  // pin's key: adoption changes the key but not the encoded picture.
  EXPECT_EQ(avatar::open_avatar_with_seed(avatar::avatar_pixels_field(*vault_copy(seed())).value(), seed()).value(), kSquareAv1);
  EXPECT_TRUE(base::testing::eventually([&] {
    (void)tick();
    return app->self_avatar.has_value();
  }));
  // The shown side is 16 here, not the 256 of a picked picture, so it comes from the adopted copy.
  EXPECT_EQ(app->self_avatar->side, 16u);
}

TEST_F(AvatarEndToEnd, AFriendsWallCopyIsFetchedCachedAndThenReadFromTheVault) {
  using avatar::testing::kSquareAv1;
  const Pin p = avatar::testing::pin_of(0x71, 0x72);
  types::Contact c;
  c.id = filled(0xC1);
  c.identity_key = filled(0xC2);
  c.identity_hash = filled(0xC3);
  c.pubkey = filled(0xC4);
  // The contact's identity_signature serves as its pin, which leads the fetch to the wall slot
  // filled below.
  c.identity_signature = p;
  app->contacts.push_back(c);
  service.store_avatar_slot(avatar::avatar_slot_text(p),
                            avatar::build_signed_avatar_doc(kSquareAv1, std::span<const std::uint8_t, 32>(p.data(), 32),
                                                            filled(0x32), "Ana", clock)
                                .value());
  // Forgets both the record of finished fetches and the shown picture, so a second call really
  // fetches again. The vault is left alone, which lets that call be answered from it.
  const auto fetch = [&] {
    app->pinned_avatars_fetched.clear();
    app->contacts.back().avatar.reset();
    ui::sync::spawn_pinned_avatar_fetch(*app, app->contacts.size() - 1);
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(run_named(""));
    return base::testing::eventually([&] {
      (void)tick();
      return app->contacts.back().avatar.has_value();
    });
  };
  ASSERT_TRUE(fetch());
  // The name comes from the signed wall document, not from the contact, which was created without
  // one.
  EXPECT_EQ(app->contacts.back().published_name, "Ana");
  EXPECT_EQ(service.count("avatar_get"), 1u);
  EXPECT_TRUE(vault_copy(c.identity_key)) << "cached under the contact";
  ASSERT_TRUE(fetch());
  EXPECT_EQ(service.count("avatar_get"), 1u) << "the second fetch reads the vault";
}

// The inbox holds two bind attempts before the program starts; the drain that
// init starts takes them once.
class InboxEndToEnd : public AvatarEndToEnd {
 protected:
  void SetUp() override {
    base::Bytes records;
    for (std::uint8_t by : {0x21, 0x22}) {
      // A record is 1 + 32 + 32 + 8 = 73 bytes, so two make the 146 checked below. They differ in
      // the second 32-byte field alone, 0x21 against 0x22.
      records.push_back(0);
      records.insert(records.end(), 32, 0x11);
      records.insert(records.end(), 32, by);
      records.insert(records.end(), 8, 0);
    }
    EXPECT_EQ(records.size(), 146u);
    // Must come before the base SetUp, which starts the application and with it the drain.
    service.queue_inbox_event(hp, qxd::QxdType::v('r', records));
    AvatarEndToEnd::SetUp();
    text::set_display_base(10);  // the count in decimal digits
  }
  void TearDown() override {
    // The display base outlives the fixture, so the earlier value is put back for later tests.
    text::set_display_base(base_before);
    AvatarEndToEnd::TearDown();
  }
  // Initialised when the fixture is constructed, hence before SetUp changes the base.
  const std::uint8_t base_before = text::display_base();
};

TEST_F(InboxEndToEnd, TwoBindAttemptsShowOneNotice) {
  EXPECT_TRUE(base::testing::eventually([&] {
    (void)tick();
    // Both records are summed into one notice, while the log keeps a line for each. The 11111111
    // in those lines matches the 0x11 bytes of the first field.
    return app->status_notice == std::optional<std::string>("\u26a0 2 attempts to enrol your device");
  })) << app->status_notice.value_or("no notice") << " / " << ::testing::PrintToString(lines_starting("INBOX"))
      << " / " << ::testing::PrintToString(service.operations());
  EXPECT_EQ(lines_starting("INBOX: bind_attempt \u2014 device 11111111 attempted-by ").size(), 2u);
  // The repeated ticks above must not drain the inbox again.
  EXPECT_EQ(service.count("inbox_drain"), 1u);
}

}  // namespace
}  // namespace qorvat::testing
