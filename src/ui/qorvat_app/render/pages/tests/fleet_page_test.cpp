// The Fleet page through the application's render: this device's row and the
// history note, retired rows, armed buttons on their own row only, state
// lines and their colours, the ninth row without ids, the rename and
// departure boxes, the signature lines; and the scheme and build texts.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/colours/link_badges.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/render/notices.hpp"
#include "qorvat/ui/theme/theme.hpp"
#include "settings_page_testing.hpp"
#include "text_testing.hpp"
#include "zemk/pair.hpp"

namespace qorvat::ui {
namespace {

namespace host = vimra::host;
using sync::DeviceKey;
using testing::BaseScope;

// Distinct n stand for distinct devices, so a test can name a device by its byte alone, as 0x44 or
// 0x21.
DeviceKey fleet_key(std::uint8_t n) { return base::testing::filled(n); }

// The fixture brings the page to the state of a signed-in device with no siblings. A test then
// adds contacts, or sets the page's view itself, and calls frame() to draw.
class FleetPage : public testing::SettingsPageTest {
 protected:
  void SetUp() override {
    // The base set-up has to come first, because the lines after it already reach through app.
    SettingsPageTest::SetUp();
    app->live_session.emplace();
    app->identity.user_identity_seed.emplace(std::span<const std::uint8_t, 32>(seed));
    // This device's key comes from the app's own key service and not from fleet_key, so tests
    // compare with own and not with a byte value.
    own = app->services->device_keys()->ed25519_public_key();
    show(SettingsPage::fleet);
  }
  // One key fills id, identity_key and pubkey, so the contact is found by the same fleet_key(n)
  // whichever of them is looked up. The reference points into app->contacts; finish with it before
  // adding another contact.
  types::Contact& add_sibling(std::uint8_t n, bool online) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = fleet_key(n);
    c.identity_key = fleet_key(n);
    c.sibling = true;
    c.pubkey = fleet_key(n);
    c.online = online;
    return c;
  }
  // The expected name is worked out from the key and this identity's party id. The party id is
  // dereferenced unchecked, so the identity must be set up first, as SetUp does.
  std::string name_of(const DeviceKey& key) { return zemk::device_name_words(key, *types::party_id(app->identity, false)); }
  // The mask under the middle of a drawn run.
  host::HitId hit_under(const vimra::text::DrawnRun& r) const {
    // A left-anchored run begins at x, so the probe goes 3 pixels in to land on the text. For a
    // centred run x already is the middle.
    const float x = r.anchor == vimra::text::Alignment::left ? r.x + 3 : r.x;
    return hit_at(x, r.y);
  }
  // The name and state of a row in the pre stage's place: the view as given.
  static sync::FleetPageRow row(std::string name, std::uint8_t n, bool online, std::uint8_t route) {
    // Fields not set here keep their defaults. Whether a device is revoked is not part of the row;
    // the view lists those keys separately.
    sync::FleetPageRow r;
    r.name = std::move(name);
    r.device = fleet_key(n);
    r.online = online;
    r.route = route;
    return r;
  }

  DeviceKey seed = fleet_key(0x11);
  DeviceKey own{};
};

TEST_F(FleetPage, ASingleDeviceShowsItsRowRenameAndTheHistoryNote) {
  // Each frame() leaves only its own runs behind, so a pointer got from run() is good until the
  // next frame() and must be looked up again after it.
  frame();
  const auto* heading = run("Your devices");
  ASSERT_NE(heading, nullptr);
  EXPECT_EQ(heading->weight, 600);
  EXPECT_NE(run("Tap a name to copy its key."), nullptr);
  ASSERT_NE(run("this device"), nullptr);
  EXPECT_EQ(run("this device")->colour, theme::kMuted);
  const auto* name = run(name_of(own));
  ASSERT_NE(name, nullptr);
  // Ids on this page are a slot plus the row's index. This device is row 0, so its name answers
  // with the bare slot.
  EXPECT_EQ(hit_under(*name), page_hit(kFleetNameSlot)) << "tapping the name copies the key";
  const auto renames = runs_of("Rename");
  ASSERT_EQ(renames.size(), 1u);
  EXPECT_EQ(hit_under(*renames[0]), page_hit(kFleetRenameSlot));
  // These actions belong to other devices' rows, and here there is no other row.
  for (const char* absent : {"Bridge", "Revoke", "Release", "Reinstate"}) EXPECT_TRUE(runs_of(absent).empty()) << absent;
  const auto* note = run_starting("Your message history lives only on this device");
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->colour, theme::kConfirmButton.second);
  EXPECT_EQ(note->weight, 500);
  const auto* add = run("Add device");
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add->family, "Open Sans");
  EXPECT_EQ(hit_under(*add), page_hit(kFleetAddDeviceSlot));
  // y grows downwards, so the button stands below the note.
  EXPECT_GT(add->y, note->y);
  // This device's build, its version word read as a version.
  const std::string version = "v" + shown_version(app->build_version) + " ";
  // The trailing space in the prefix ends the version word: "v11 " would not match a line that
  // begins "v118 ".
  EXPECT_TRUE(std::ranges::any_of(runs, [&](const auto& r) { return r.text.starts_with(version); }));
}

TEST_F(FleetPage, ARetiredRowShowsOnlyReleaseAndKeepsItsNameTappable) {
  // The key is in no contact, so the row comes from the retired list alone. It follows this device
  // and is row 1, hence the + 1 on its slots below.
  app->retired_devices = {fleet_key(0x44)};
  frame();
  ASSERT_NE(run("retired \u2014 still yours"), nullptr);
  const auto releases = runs_of("Release");
  ASSERT_EQ(releases.size(), 1u);
  EXPECT_EQ(hit_under(*releases[0]), page_hit(kFleetReleaseSlot + 1));
  EXPECT_EQ(runs_of("Rename").size(), 1u) << "only this device's";
  EXPECT_TRUE(runs_of("Bridge").empty());
  EXPECT_TRUE(runs_of("Revoke").empty());
  const auto* name = run(name_of(fleet_key(0x44)));
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(hit_under(*name), page_hit(kFleetNameSlot + 1));
  // The footer still speaks of history: no live sibling.
  EXPECT_NE(run_starting("Your message history lives only on this device"), nullptr);

  // Arming goes straight into the page's state, without a tap, and is keyed by device and not by
  // row index.
  app->fleet_page.release_armed.press(fleet_key(0x44));
  frame();
  EXPECT_NE(run("Release \u2014 sure?"), nullptr);
  EXPECT_TRUE(runs_of("Release").empty());
}

TEST_F(FleetPage, AnArmedRevokeShowsOnlyOnItsRow) {
  add_sibling(0x21, true);
  add_sibling(0x22, true);
  // The second sibling is armed, which is row 2; row 1 must keep its plain caption and its own id.
  app->fleet_page.revoke_armed.press(fleet_key(0x22));
  frame();
  const auto plain = runs_of("Revoke");
  const auto sure = runs_of("Revoke \u2014 sure?");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(sure.size(), 1u);
  EXPECT_EQ(hit_under(*plain[0]), page_hit(kFleetRevokeSlot + 1));
  EXPECT_EQ(hit_under(*sure[0]), page_hit(kFleetRevokeSlot + 2));
  // The siblings stand in the order they were added, so the unarmed row is the upper one.
  EXPECT_LT(plain[0]->y, sure[0]->y);
  EXPECT_EQ(runs_of("Bridge").size(), 2u);
  // Rename is offered on this device's row as well as on both siblings, while Bridge is on the
  // siblings only.
  EXPECT_EQ(runs_of("Rename").size(), 3u);
  EXPECT_NE(run_starting("Only a device can ask to leave"), nullptr);
  // One live sibling is enough to swap the footer: the history note goes and the line about
  // leaving takes its place.
  EXPECT_EQ(run_starting("Your message history"), nullptr);
}

TEST_F(FleetPage, StateLinesAndTheirColours) {
  struct Case {
    sync::FleetPageRow row;
    bool revoked;
    std::string state;
    std::uint32_t colour;
  };
  // Offline wins over the route, and revoked wins over both: the last row is online with a route
  // and still reads "revoked". Route 4 gives a bare "online" with no route name.
  const std::vector<Case> cases = {
      {row("kind four", 0x31, true, 4), false, "online", theme::kAccent},
      {row("lan", 0x32, true, 0), false, "online \u00b7 LAN", theme::kRouteLan},
      {row("direct", 0x33, true, 1), false, "online \u00b7 Direct", theme::kLinkDirect},
      {row("relay", 0x34, true, 3), false, "online \u00b7 Relay", theme::kRouteRelay},
      {row("away", 0x35, false, 4), false, "offline", theme::kMuted},
      {row("locked", 0x36, true, 2), true, "revoked", 0xFF44E5D1u},
  };
  // The canvas is made tall so that all six rows are drawn; a row that is not drawn leaves no run
  // to find.
  resize(900, 3000);
  // The rows below are given and not built from contacts, so the view must be held before frame()
  // or they would not be what is drawn.
  hold_view_data();
  for (const Case& c : cases) {
    app->fleet_page.view.rows.push_back(c.row);
    if (c.revoked) app->fleet_page.view.revoked.push_back(c.row.device);
  }
  frame();
  for (const Case& c : cases) {
    const auto* state = run(c.state);
    ASSERT_NE(state, nullptr) << c.state;
    EXPECT_EQ(state->colour, c.colour) << c.state;
  }
  // The name takes the colour of the route. With route 4 it stays muted, though the state line
  // under it has the accent colour.
  EXPECT_EQ(run("kind four")->colour, theme::kMuted) << "a name without a route";
  EXPECT_EQ(run("lan")->colour, theme::kRouteLan);
  const auto reinstate = runs_of("Reinstate");
  ASSERT_EQ(reinstate.size(), 1u) << "the revoked row offers Reinstate instead of Revoke";
  // The view holds only the given rows, with no row for this device in front, so the sixth case
  // has index 5.
  EXPECT_EQ(hit_under(*reinstate[0]), page_hit(kFleetReinstateSlot + 5));
  // Six rows less the revoked one; the offline row still offers Revoke.
  EXPECT_EQ(runs_of("Revoke").size(), 5u);
}

TEST_F(FleetPage, RowsFromTheNinthOnAnswerNoPress) {
  resize(900, 4600);
  // The keys run from 0x50 to 0x58 and fill rows 1 to 9, so 0x56 is row 7. The cast is needed
  // because the sum is promoted to int.
  for (std::uint8_t n = 0; n < 9; ++n) add_sibling(static_cast<std::uint8_t>(0x50 + n), true);
  frame();
  // Rows: this device, then the nine siblings.
  const auto* eighth = run(name_of(fleet_key(0x56)));
  const auto* ninth = run(name_of(fleet_key(0x57)));
  const auto* tenth = run(name_of(fleet_key(0x58)));
  ASSERT_NE(eighth, nullptr);
  ASSERT_NE(ninth, nullptr);
  ASSERT_NE(tenth, nullptr);
  // Row 7 is the last with ids, as the offsets run from 0 to 7. Later rows are drawn in full, but
  // a press on them must hit nothing; an id of slot + 8 could run into another control's range.
  EXPECT_EQ(hit_under(*eighth), page_hit(kFleetNameSlot + 7));
  EXPECT_EQ(hit_under(*ninth), host::kNoHit);
  EXPECT_EQ(hit_under(*tenth), host::kNoHit);
  std::vector<const vimra::text::DrawnRun*> revokes = runs_of("Revoke");
  // Nine and not ten: this device's own row has no Revoke.
  ASSERT_EQ(revokes.size(), 9u);
  // Sorting by height makes the index follow the rows. Row 0 has no button, so revokes[i] belongs
  // to row i + 1 and revokes[6] is row 7.
  std::ranges::sort(revokes, {}, &vimra::text::DrawnRun::y);
  EXPECT_EQ(hit_under(*revokes[6]), page_hit(kFleetRevokeSlot + 7));
  EXPECT_EQ(hit_under(*revokes[7]), host::kNoHit);
  EXPECT_EQ(hit_under(*revokes[8]), host::kNoHit);
}

TEST_F(FleetPage, TheRenameAndDepartureBoxesSitInTheirRows) {
  const types::Contact& sibling = add_sibling(0x61, true);
  // The boxes take fresh ids from the app's counter and not page slots, so the hits on them below
  // are compared with the box's own id.
  app->device_name_box.emplace(app->hit_ids.next());
  // A box is drawn in the row whose key is stored beside it. The box and the key are set together,
  // here and for the departure words.
  app->fleet_page.name_box_device = own;
  app->departure_words_box.emplace(app->hit_ids.next());
  app->fleet_page.words_box_device = *sibling.pubkey;
  app->departure_request = DepartureRequest{*sibling.pubkey, 1};
  frame();
  EXPECT_EQ(run(name_of(own)), nullptr) << "the box takes the name's place";
  const SettingsLayout l = layout();
  const vimra::widgets::TextBox& rename = *app->device_name_box;
  // The width leaves 1.15 body sizes free but does not go under 6 of them. With a body size of 20,
  // a content width of 600 gives 577, and one of 100 gives 120 instead of 77.
  EXPECT_FLOAT_EQ(rename.width, std::max(l.content.w - 1.15f * l.body_size, 6.0f * l.body_size));
  EXPECT_EQ(hit_at(rename.centre_x, rename.centre_y), rename.id);

  const auto* leave = run("wants to leave \u2014 going to a NEW OWNER (approving also frees the hardware)");
  ASSERT_NE(leave, nullptr);
  EXPECT_EQ(leave->colour, theme::kFleetButton.second);
  const auto approve = runs_of("Approve departure");
  ASSERT_EQ(approve.size(), 1u);
  EXPECT_EQ(hit_under(*approve[0]), page_hit(kFleetDepartureSlot + 1));
  EXPECT_TRUE(runs_of("Revoke").empty()) << "the departure takes Revoke's place";
  const auto* prompt = run("Type the words shown on the departing device:");
  ASSERT_NE(prompt, nullptr);
  const vimra::widgets::TextBox& words = *app->departure_words_box;
  EXPECT_FLOAT_EQ(words.width, 0.66f * l.content.w);
  EXPECT_GT(words.centre_y, prompt->y);
  EXPECT_EQ(hit_at(words.centre_x, words.centre_y), words.id);

  // The departure has an armed state of its own, apart from those of Revoke and Release.
  app->fleet_page.departure_armed.press(*sibling.pubkey);
  frame();
  EXPECT_NE(run("Approve departure \u2014 sure?"), nullptr);
}

TEST_F(FleetPage, SignatureLinesOnlyWithTheFleetView) {
  hold_view_data();
  sync::FleetPageView& view = app->fleet_page.view;
  // Neither row has any contact behind it; rows, declarations and locked_out are joined by the
  // device key alone.
  view.rows = {row("first", 0x71, true, 0), row("second", 0x72, true, 0)};
  view.declarations = {{fleet_key(0x71), sync::kFullBasket}, {fleet_key(0x72), sync::kSchemeEd25519}};
  frame();
  // The declarations are already in the view here, so it is the absent floor that keeps the lines
  // away.
  EXPECT_TRUE(std::ranges::none_of(runs, [](const auto& r) { return r.text.starts_with("signs with"); }))
      << "no floor, no declarations shown";
  EXPECT_EQ(run_starting("Signatures:"), nullptr);

  view.floor = sync::SignatureFloor{sync::kFullBasket, 2};
  frame();
  // The first device declares the full basket and the second only Ed25519, which leaves one of the
  // two at this floor.
  const auto* floor = run_starting("Signatures: fleet floor Ed25519 \u00b7 Falcon \u00b7 SPHINCS+ \u2014 1 of 2");
  ASSERT_NE(floor, nullptr);
  EXPECT_EQ(floor->colour, theme::kInk);
  EXPECT_EQ(floor->weight, 600);
  ASSERT_NE(run("signs with Ed25519 \u00b7 Falcon \u00b7 SPHINCS+"), nullptr);
  EXPECT_EQ(run("signs with Ed25519 \u00b7 Falcon \u00b7 SPHINCS+")->colour, theme::kInk);
  ASSERT_NE(run("signs with Ed25519"), nullptr);
  // A row's line follows the same rule as the floor's: ink for the full basket, muted for less.
  EXPECT_EQ(run("signs with Ed25519")->colour, theme::kMuted);

  // Rows and declarations stay as they were; only the floor and the lock-out change between these
  // two frames.
  view.floor = sync::SignatureFloor{sync::kSchemeEd25519, 2};
  view.locked_out = {fleet_key(0x72)};
  frame();
  const auto* weak = run_starting("Signatures: fleet floor Ed25519 \u2014 1 of 2");
  ASSERT_NE(weak, nullptr);
  EXPECT_EQ(weak->colour, theme::kMuted);
  EXPECT_EQ(weak->weight, 400);
  const auto locked = runs_of("locked out on the chain");
  ASSERT_EQ(locked.size(), 1u);
  // The line must stand below the second row's name, since that is the device whose key is in
  // locked_out.
  EXPECT_GT(locked[0]->y, run("second")->y);
}

TEST(FleetTexts, SchemeBadges) {
  // The set is a bit mask with 1, 2 and 4 for the three schemes, listed in that order: 6 is 2 + 4
  // and gives the last two. Unknown bits are ignored, so 8 alone reads "none" and 0xFFFF reads as
  // 7 does.
  const std::pair<std::uint16_t, std::string_view> cases[] = {
      {0, "none"},
      {1, "Ed25519"},
      {2, "Falcon"},
      {4, "SPHINCS+"},
      {6, "Falcon \u00b7 SPHINCS+"},
      {5, "Ed25519 \u00b7 SPHINCS+"},
      {7, "Ed25519 \u00b7 Falcon \u00b7 SPHINCS+"},
      {8, "none"},
      {0xFFFF, "Ed25519 \u00b7 Falcon \u00b7 SPHINCS+"},
  };
  for (const auto& [set, text] : cases) EXPECT_EQ(scheme_badge(set), text) << set;
}

TEST(FleetTexts, BuildLines) {
  struct Case {
    std::uint8_t base;
    std::string_view build, shown;
  };
  const Case cases[] = {
      {10, "qorvat v0.118.0 linux x86_64", "v118 linux x86_64"},
      {16, "qorvat v0.118.0 linux x86_64", "v76 linux x86_64"},
      {10, "qorvat v1.2.3 linux", "v1.2.3 linux"},
      {10, "qorvat v+0.+118.+0 linux", "v118 linux"},
      {10, "qorvat v0.118.0", "v118"},
      {10, "qorvat v0.4294967295.0 linux", "v4294967295 linux"},
      {10, "qorvat v0.4294967296.0 linux", "qorvat v0.4294967296.0 linux"},
      {10, "qorvat v0.118 linux", "qorvat v0.118 linux"},
      {10, "qorvat v0.118.0.1 linux", "qorvat v0.118.0.1 linux"},
      {10, "qorvat v0.1a8.0 linux", "qorvat v0.1a8.0 linux"},
      {10, "qorvat v0..0 linux", "qorvat v0..0 linux"},
      {10, "qorvat v-1.0.0 linux", "qorvat v-1.0.0 linux"},
      {10, "qorvat v0.+.0 linux", "qorvat v0.+.0 linux"},
      {10, "qorvat 0.118.0 linux", "qorvat 0.118.0 linux"},
      {10, "v0.118.0 \u00b7 0123456789ab \u00b7 linux x86_64", "v0.118.0 \u00b7 0123456789ab \u00b7 linux x86_64"},
      {10, "qorvat", "qorvat"},
      {10, "", ""},
  };
  for (const Case& c : cases) {
    // The scope lives for one turn of the loop, so one case's number base does not reach the next.
    BaseScope base(c.base);
    EXPECT_EQ(fleet_build_line(c.build), c.shown) << c.build;
  }
  BaseScope dozenal(12);
  EXPECT_EQ(fleet_build_line("qorvat v0.118.0 x"), "v" + shown_version({0, 118, 0}) + " x");
  EXPECT_EQ(shown_version({0, 118, 0}), "\x19\x1A") << "the dozenal glyphs for nine and ten";
}

TEST(FleetTexts, VersionsPast32BitsReadAsTheyCame) {
  struct Case {
    std::uint8_t base;
    network::UpdateVersion version;
    std::string_view shown;
  };
  // The first value that no longer fits 32 bits, 4294967296.
  constexpr std::uint64_t kPast = std::uint64_t{1} << 32;
  // One part past 32 bits turns off both the shortening and the number base for the whole version:
  // 0.118.4294967296 keeps its leading 0, and in base 16 the large part is still written in
  // decimal. 4294967295 is the largest that is shortened.
  const Case cases[] = {
      {10, {0, 118, 0}, "118"},
      {10, {1, 2, 3}, "1.2.3"},
      {10, {0, 0, 0}, "0"},
      {10, {0, 4294967295, 0}, "4294967295"},
      {16, {0, 118, 0}, "76"},
      {10, {0, kPast, 0}, "0.4294967296.0"},
      {16, {0, kPast + 5, 0}, "0.4294967301.0"},
      {10, {kPast << 8, 1, 1}, "1099511627776.1.1"},
      {10, {0, 118, kPast}, "0.118.4294967296"},
  };
  for (const Case& c : cases) {
    BaseScope base(c.base);
    EXPECT_EQ(shown_version(c.version), c.shown) << c.shown;
  }
}

}  // namespace
}  // namespace qorvat::ui
