// The storage warnings and the chrome's backdrop and accent as the tick keeps
// them, over a vault bound to a test identity with a friend and a sibling.

#include <gtest/gtest.h>

#include <cstdlib>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/ui/qorvat_app/chrome_notices.hpp"
#include "qorvat/ui/qorvat_app/link_colours.hpp"
#include "qorvat/ui/avatar/seeded_noise.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "yelb/process_vault.hpp"
#include "yelb/vault_files.hpp"

namespace qorvat::ui {
namespace {

using base::testing::filled;
using vimra::host::ChromeAccent;
using vimra::host::ChromeBackdrop;

// Raises and clears failures on the services and then ticks; the tick is what turns them into app
// flags, notices and redraw requests. asked() tells whether a redraw was requested with the given
// code.
class StorageNotices : public testing::ConversationAppTest {
 protected:
  bool asked(std::uint32_t code) const { return std::ranges::find(app->redraw_asks, code) != app->redraw_asks.end(); }
};

TEST_F(StorageNotices, AFailureMendedWithinOneTickShowsNothing) {
  app->services->raise_persist_failing();
  // Returns true because there was a failure to clear. The tick looks at the state only
  // afterwards, so it sees no change to report.
  EXPECT_TRUE(app->services->clear_persist_failing());
  tick();
  EXPECT_FALSE(app->storage_degraded);
  EXPECT_FALSE(app->status_notice);
  EXPECT_FALSE(asked(redraw_code::kStorageDegraded));
}

TEST_F(StorageNotices, DegradedWhileFailingThenRecoveredWithANotice) {
  app->services->raise_persist_failing();
  EXPECT_TRUE(tick());
  EXPECT_TRUE(app->storage_degraded);
  EXPECT_TRUE(asked(redraw_code::kStorageDegraded));
  // A second tick during the same failure must keep the flag, not toggle it.
  tick();
  EXPECT_TRUE(app->storage_degraded) << "still failing";

  // A notice ends when the screen differs from the one stored with it. If this old value stayed,
  // the recovery notice would count as belonging to another screen.
  app->notice_screen = Screen::settings(2);  // left by an earlier notice
  app->services->clear_persist_failing();
  EXPECT_TRUE(tick());
  EXPECT_FALSE(app->storage_degraded);
  // This flag records that the tick itself raised the warning. It is cleared together with the
  // warning, so that the next failure starts afresh.
  EXPECT_FALSE(app->storage_degraded_by_tick);
  EXPECT_EQ(app->status_notice, std::optional<std::string>("storage recovered"));
  ASSERT_TRUE(app->notice_screen);
  EXPECT_TRUE(*app->notice_screen == app->screen) << "the notice is new: it lasts until this screen changes";
  EXPECT_TRUE(asked(redraw_code::kStorageRecovered));

  app->services->raise_persist_failing();
  tick();
  EXPECT_TRUE(app->storage_degraded) << "it toggles any number of times";
}

TEST_F(StorageNotices, ADegradedStateSetByTheAttestationIsLeftAlone) {
  // Set without the tick's own mark, so the tick must neither take the warning over when
  // persisting fails nor lift it when persisting recovers.
  app->storage_degraded = true;
  app->services->raise_persist_failing();
  tick();
  EXPECT_FALSE(app->storage_degraded_by_tick);
  EXPECT_FALSE(asked(redraw_code::kStorageDegraded));
  app->services->clear_persist_failing();
  tick();
  EXPECT_TRUE(app->storage_degraded);
  EXPECT_FALSE(app->status_notice);
}

TEST_F(StorageNotices, AFailedVaultOpenShowsLostDataFromTheFirstTickOn) {
  yelb::set_cached_device_id(filled(0x47));
  unsetenv("XDG_CONFIG_HOME");
  unsetenv("HOME");  // the sandbox puts both back
  // With neither variable set there is no directory to keep the vault in, so opening fails. The
  // app is not passed in; the failure is remembered for the process and the next tick picks it up.
  ASSERT_FALSE(yelb::open_device_vault());
  EXPECT_TRUE(tick());
  EXPECT_TRUE(app->storage_lost_data);
  EXPECT_TRUE(asked(redraw_code::kStorageLostData));
  // Nothing fails again in these ticks, yet the flag stays: lost data is not something that
  // recovers.
  for (int i = 0; i < 3; ++i) tick();
  EXPECT_TRUE(app->storage_lost_data);
}

TEST_F(StorageNotices, ALossyRepairRaisesTheSameFlag) {
  yelb::raise_vault_trouble();  // what the opening does after a repair that lost values
  tick();
  EXPECT_TRUE(app->storage_lost_data);
}

// Sets up a chrome layer with known contents and lets the tick change its backdrop and accent. The
// default picture is 2 by 1 pixels, noise is 64 by 64 and an avatar 256 by 256, so the size alone
// tells which one is on show.
class ChromeBackdropTest : public testing::ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    app->chrome.emplace(ctx.viewport, 2, std::array<vimra::host::HitId, 4>{1, 2, 3, 4});
    app->orb_image = OrbImage{{0xFF102030u, 0xFF405060u}, 2, 1};
    app->chrome->backdrop = default_backdrop();
    app->chrome->accent = ChromeAccent{theme::kOfflineAccent, false};
  }
  static ChromeBackdrop default_backdrop() { return ChromeBackdrop{{0xFF102030u, 0xFF405060u}, 2, 1}; }
  // Opening the conversation and switching the screen are both needed; the chrome itself changes
  // only at the next tick.
  void enter_friend() {
    open_conversation_of(kFriend);
    app->screen = Screen::conversation();
  }
  // Builds the expected picture with the same functions the app has, so these tests check which
  // hash and size are chosen. The noise itself is tested separately.
  static ChromeBackdrop noise_of(const std::array<std::uint8_t, 32>& hash) {
    return ChromeBackdrop{rgb_to_canvas(seeded_noise_image(noise_seed(hash), 64)), 64, 64};
  }
  const ChromeBackdrop& backdrop() const { return *app->chrome->backdrop; }
  static void expect_same(const ChromeBackdrop& a, const ChromeBackdrop& b) {
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    // Compared as one boolean, so a mismatch does not print thousands of pixel values.
    EXPECT_TRUE(a.pixels == b.pixels);
  }
};

TEST(RgbToCanvas, KeepsAlphaAboveTheComplementedChannels) {
  const base::Bytes rgb = {64, 224, 64, 0, 0, 0, 255, 1, 2};
  // Each channel is stored as 255 minus its value: 64, 224, 64 become BF, 1F, BF, and black
  // becomes FFFFFF. Alpha stays FF and is not complemented.
  EXPECT_EQ(rgb_to_canvas(rgb), (std::vector<std::uint32_t>{0xFFBF1FBFu, 0xFFFFFFFFu, 0xFF00FEFDu}));
}

TEST(SeededNoise, IsFixedBySeedAndBlackOutsideTheDisc) {
  const base::Bytes a = seeded_noise_image(7, 64);
  ASSERT_EQ(a.size(), 64u * 64u * 3u);
  EXPECT_EQ(a, seeded_noise_image(7, 64));
  EXPECT_NE(a, seeded_noise_image(8, 64));
  EXPECT_EQ(a[0], 0);  // a corner lies outside the disc
  // Row 32, column 32 of a picture 64 wide, at three bytes a pixel, is offset 6240. The sum of the
  // channels is tested because a single one may well be zero.
  const std::size_t centre = (32 * 64 + 32) * 3;
  EXPECT_GT(int{a[centre]} + a[centre + 1] + a[centre + 2], 0);
  EXPECT_TRUE(seeded_noise_image(7, 0).empty());
}

TEST_F(ChromeBackdropTest, AContactWithoutAvatarGetsTheNoiseOfItsHandleHash) {
  enter_friend();
  tick();
  ASSERT_TRUE(app->chrome->backdrop);
  expect_same(backdrop(), noise_of(app->contacts[kFriend].identity_hash));
  EXPECT_TRUE(app->chrome_for_contact);
  ASSERT_TRUE(app->chrome_key);
  EXPECT_EQ(app->chrome_key->contact_id, app->contacts[kFriend].id);

  auto other = app->contacts[kFriend].identity_hash;
  // One flipped bit is enough to give another seed.
  other[0] ^= 1;
  EXPECT_FALSE(noise_of(other).pixels == backdrop().pixels) << "another hash, another picture";
}

TEST_F(ChromeBackdropTest, OnlyAnAvatarOf256By256RgbIsUsed) {
  struct Case {
    std::size_t bytes;
    std::uint32_t side;
  };
  // 256 * 256 * 3 is 196608 bytes. The others are a smaller square, one pixel too many and an
  // empty avatar, and each falls back to the 64-pixel noise.
  for (const Case c : {Case{196'608, 256}, Case{100 * 100 * 3, 64}, Case{196'611, 64}, Case{0, 64}}) {
    SCOPED_TRACE(c.bytes);
    // Leaving the conversation and ticking resets chrome_key. Without that the tick would keep the
    // picture of the previous case, since the contact is the same.
    app->screen = Screen::ready();
    tick();
    app->contacts[kFriend].avatar = base::Bytes(c.bytes, 0x10);
    enter_friend();
    tick();
    ASSERT_TRUE(app->chrome->backdrop);
    EXPECT_EQ(backdrop().width, c.side);
    EXPECT_EQ(backdrop().pixels.size(), std::size_t{c.side} * c.side);
    if (c.side == 256) {
      // The avatar bytes are 0x10, and 255 - 16 = 239, which is EF.
      EXPECT_EQ(backdrop().pixels[0], 0xFFEFEFEFu);
    }
  }
}

TEST_F(ChromeBackdropTest, TheAccentIsTheContactsLinkColourLitWhenOnline) {
  enter_friend();
  tick();
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kLinkOffline, false}));
  app->contacts[kFriend].online = true;
  app->contacts[kFriend].ip = network::SocketAddr::v4({192, 168, 49, 7}, 4000);
  // The link counts as direct only with a validated path; being online at that address would not
  // be enough.
  app->contacts[kFriend].validated_path = types::ValidatedPath{*app->contacts[kFriend].ip, clock.monotonic_now()};
  // Cleared by hand, so that finding it set again proves this tick marked the accent as changed.
  app->chrome->accent_dirty = false;
  tick();
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kLinkDirect, true}));
  EXPECT_TRUE(app->chrome->accent_dirty);
}

TEST_F(ChromeBackdropTest, LeavingTheConversationRestoresTheDefaultOnce) {
  enter_friend();
  tick();
  app->screen = Screen::ready();
  tick();
  expect_same(backdrop(), default_backdrop());
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kOfflineAccent, false}));
  // An empty key means that no contact's picture is on show, which is how later ticks know there
  // is nothing left to restore.
  EXPECT_FALSE(app->chrome_key);

  app->chrome->backdrop->pixels[0] = 0xFF000000u;  // a marker a second restore would overwrite
  app->chrome->accent_dirty = false;
  tick();
  tick();
  EXPECT_EQ(backdrop().pixels[0], 0xFF000000u);
  EXPECT_FALSE(app->chrome->accent_dirty);
}

TEST_F(ChromeBackdropTest, StayingInTheConversationConvertsThePictureOnce) {
  enter_friend();
  tick();
  // A marker again: converting the contact's picture a second time would overwrite this pixel.
  app->chrome->backdrop->pixels[0] = 0xFF000000u;
  app->chrome->accent_dirty = false;
  tick();
  EXPECT_EQ(backdrop().pixels[0], 0xFF000000u);
  EXPECT_FALSE(app->chrome->accent_dirty);
}

TEST_F(ChromeBackdropTest, AConnectedCallShowsThePeersColourThenTheDefaultsReturn) {
  enter_friend();
  app->contacts[kFriend].online = true;
  app->contacts[kFriend].ip = network::SocketAddr::v4({203, 0, 113, 9}, 4000);
  app->contacts[kFriend].validated_path = types::ValidatedPath{*app->contacts[kFriend].ip, clock.monotonic_now()};
  // The peer is found among the contacts by its identity key; its address is neither local nor in
  // the Wi-Fi Direct group, so the reachable colour is expected.
  app->call = wave::WaveState{.phase = wave::WavePhase::Active, .peer_party = app->contacts[kFriend].identity_key};
  tick();
  // During a connected call there is no backdrop at all, even though the friend's conversation is
  // still open underneath.
  EXPECT_FALSE(app->chrome->backdrop);
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kLinkReachable, true}));
  EXPECT_EQ(app->call_accent, std::optional(theme::kLinkReachable));

  app->call.reset();
  // The default accent depends on our own online state: here it is the lit online colour, where
  // the earlier test, left offline, got the unlit one.
  app->online = true;
  app->screen = Screen::ready();
  tick();
  expect_same(backdrop(), default_backdrop());
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kOnlineAccent, true}));
  EXPECT_FALSE(app->call_accent);
}

TEST_F(ChromeBackdropTest, ACallAwaitingAnswerOrWithTheAddEntryOpenLeavesTheConversationBranch) {
  enter_friend();
  app->call = wave::WaveState{.phase = wave::WavePhase::Ringing, .peer_party = app->contacts[kFriend].identity_key};
  tick();
  // A ringing call is not connected yet, so the conversation's picture stays.
  expect_same(backdrop(), noise_of(app->contacts[kFriend].identity_hash));
  app->call->phase = wave::WavePhase::Active;
  // The call is connected now, but the open add entry alone keeps the call's look away: the
  // backdrop remains and no call accent is set.
  app->call_add_handle_open = true;
  tick();
  EXPECT_TRUE(app->chrome->backdrop);
  EXPECT_FALSE(app->call_accent);
}

TEST_F(ChromeBackdropTest, ACallWithSomeoneWhoIsNoContactTakesTheDefaultCallColour) {
  // No contact has this party, so there is no link to take a colour from, but the accent is still
  // lit.
  app->call = wave::WaveState{.phase = wave::WavePhase::Active, .peer_party = filled(0x77)};
  tick();
  EXPECT_EQ(app->chrome->accent, (ChromeAccent{theme::kDefaultCallColour, true}));
}

// A contact's kind follows its online flag, its validated path and the
// address it is reached at; a conversation with our own devices only shows the
// best sibling that is not locked out.
TEST(LinkColours, KindsFollowTheValidatedPathAndSiblingsGiveTheirBest) {
  const auto validated = [](network::SocketAddr at, bool same_lan) {
    types::Contact c;
    c.online = true;
    c.ip = at;
    // The time is the clock's zero point and still counts as validated; what marks a path as aged
    // out is having no time at all, as the reset below does.
    c.validated_path = types::ValidatedPath{at, std::chrono::steady_clock::time_point{}};
    c.same_lan = same_lan;
    return c;
  };
  types::Contact offline;
  types::Contact relay_only;
  relay_only.online = true;
  // Has an address but no validated path, so it counts as relay only; an address alone proves
  // nothing about the route.
  relay_only.ip = network::SocketAddr::v4({8, 8, 8, 8}, 1);
  types::Contact aged_out = validated(network::SocketAddr::v4({10, 0, 0, 9}, 1), true);
  aged_out.validated_path->at.reset();
  types::Contact v6 = validated(network::SocketAddr::v6({0x20, 0x01, 0x0d, 0xb8}, 1), false);
  struct Case {
    const char* what;
    types::Contact contact;
    LinkKind kind;
    std::uint32_t colour;
  };
  const std::vector<Case> cases = {
      {"offline", offline, LinkKind::offline, 0xFFFFFFFFu},
      {"online, no validated path", relay_only, LinkKind::relay_only, 0xFF004BECu},
      {"validated path aged out", aged_out, LinkKind::relay_only, 0xFF004BECu},
      {"Wi-Fi Direct group, even on the same LAN", validated(network::SocketAddr::v4({192, 168, 49, 7}, 1), true),
       LinkKind::direct, 0xFFC8FF01u},
      {"same LAN", validated(network::SocketAddr::v4({10, 1, 2, 3}, 1), true), LinkKind::lan, 0xFFFF0000u},
      {"IPv6, not the same LAN", v6, LinkKind::reachable, 0xFFFF00E4u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(contact_link_kind(c.contact), c.kind);
    EXPECT_EQ(contact_link_colour(std::vector<types::Contact>{c.contact}, c.contact, true), c.colour);
  }
  // No enumerator has the value 9; the cast checks that an unexpected kind still gives a usable
  // colour.
  EXPECT_EQ(link_kind_colour(static_cast<LinkKind>(9)), 0xFFFF0000u) << "out of range: the LAN colour";

  // Our own entry with three siblings (offline, relay only, LAN) shows the LAN
  // colour; a locked-out sibling is ignored; with no sibling, the LAN colour.
  types::Contact own;
  // Takes the contact by value, so the contacts from the cases above can be reused unchanged.
  auto sibling = [](types::Contact c, bool locked) {
    c.sibling = true;
    c.locked_out = locked;
    return c;
  };
  const types::Contact lan = validated(network::SocketAddr::v4({10, 1, 2, 3}, 1), true);
  const std::vector<types::Contact> three = {own, sibling(offline, false), sibling(relay_only, false),
                                             sibling(lan, false)};
  // The LAN sibling comes last and still decides the colour, so the best link counts and not the
  // first one found.
  EXPECT_EQ(contact_link_colour(three, own, false), theme::kLinkLan);
  const std::vector<types::Contact> locked = {own, sibling(relay_only, false), sibling(lan, true)};
  // With the LAN sibling locked out, the relay-only one is the best left and gives its own colour.
  EXPECT_EQ(contact_link_colour(locked, own, false), theme::kLinkNoAddress);
  EXPECT_EQ(contact_link_colour(std::vector<types::Contact>{own}, own, false), theme::kLinkLan);
}

}  // namespace
}  // namespace qorvat::ui
