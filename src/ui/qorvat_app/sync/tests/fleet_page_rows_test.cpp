// The Fleet page's rows: this device, its siblings with their tier and the
// secure-link progress of their pair, the retired devices; the pair lookup
// done once per device; one change-log line per row when a row's device,
// online flag or tier changed, none for a rename.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_testing.hpp"
#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/ceremony/ceremony_adoption.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/text/number_format.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/screen_facts.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"
#include "zemk/pair.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using Key = std::array<std::uint8_t, 32>;
using ui::sync::FleetPageRow;

// Signed-in app over an in-memory vault, with settings held under this device's own key. Tests add
// siblings as contacts and read the page through rows(), where index 0 is this device and index 1
// the first sibling.
class FleetPageRows : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    vault = attach_memory_vault();
    sign_in();
    app->settings.emplace(own());
  }
  void TearDown() override {
    // The display base is global, and some tests set it to 10 or 16, so it goes back to 12 for
    // whatever runs next.
    text::set_display_base(12);
    TickTest::TearDown();
  }
  Key own() const { return app->services->device_keys()->ed25519_public_key(); }
  // Id and key share one fill byte, so 0x51 gives a device whose short name in the log is
  // 51515151. Finish with the returned reference before adding another sibling, since growing the
  // list may move its elements.
  types::Contact& sibling(std::uint8_t fill, bool online = true) {
    types::Contact& c = app->contacts.emplace_back();
    c.id = filled(fill);
    c.sibling = true;
    c.pubkey = filled(fill);
    c.online = online;
    return c;
  }
  // The entry's address is built from both device keys, ours first, so the secret belongs to this
  // one pair.
  void store_pair_secret(const Key& device) {
    ASSERT_TRUE(app->storage->put(storage::entry_key("fanout_pair", ui::fanout_pair_address(own(), device)),
                                  base::Bytes(32, 7)));
  }
  std::vector<FleetPageRow> rows() { return ui::sync::fleet_page_rows(*app); }

  yelb::MemoryVaultHandle vault;
};

TEST_F(FleetPageRows, WithoutASessionThereAreNoRows) {
  // A sibling is present, so only the missing session can explain the empty result.
  sibling(0x51);
  app->live_session.reset();
  EXPECT_TRUE(rows().empty());
}

TEST_F(FleetPageRows, ThisDeviceThenSiblingsWithTheirTierThenRetired) {
  struct Case {
    const char* name;
    std::optional<network::SocketAddr> ip;
    bool online;
    bool same_lan;
    std::uint8_t tier;
  };
  // The tiers run 1, 3, 4, 0, 2 on purpose: rows that came back sorted by tier would fail. The
  // first case also shows that a Wi-Fi Direct address wins over the same-LAN flag, and the third
  // that being offline outweighs a good address.
  const Case cases[] = {
      {"wi-fi direct group", network::SocketAddr::v4({192, 168, 49, 7}, 4383), true, true, 1},
      {"no address", std::nullopt, true, false, 3},
      {"offline", network::SocketAddr::v4({192, 168, 49, 7}, 4383), false, true, 4},
      {"same LAN", network::SocketAddr::v4({192, 168, 1, 7}, 4383), true, true, 0},
      {"far away", network::SocketAddr::v4({203, 0, 113, 9}, 4383), true, false, 2},
  };
  std::uint8_t fill = 0x50;
  for (const Case& c : cases) {
    types::Contact& s = sibling(++fill, c.online);
    s.ip = c.ip;
    s.same_lan = c.same_lan;
  }
  app->retired_devices = {filled(0x70)};
  const std::vector<FleetPageRow> r = rows();
  // Five siblings plus this device and one retired device make seven rows.
  ASSERT_EQ(r.size(), 2 + std::size(cases));
  EXPECT_TRUE(r[0].this_device);
  EXPECT_EQ(r[0].device, own());
  EXPECT_TRUE(r[0].online);
  // Tier 4 means no route: this device has it although it is online, just as offline and retired
  // devices do.
  EXPECT_EQ(r[0].route, 4);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(r[i + 1].device, filled(static_cast<std::uint8_t>(0x51 + i)));
    EXPECT_EQ(r[i + 1].route, cases[i].tier);
    EXPECT_EQ(r[i + 1].online, cases[i].online);
  }
  EXPECT_TRUE(r.back().retired);
  EXPECT_EQ(r.back().device, filled(0x70));
  EXPECT_EQ(r.back().route, 4);
}

TEST_F(FleetPageRows, ABlankCustomNameFallsBackToTheWordName) {
  sibling(0x51);
  // Taken before any custom name is stored, so it is the name the blank one must fall back to.
  const std::string words = rows()[1].name;
  ASSERT_TRUE(app->settings->set("fleet.name." + base::to_hex(base::ByteView(filled(0x51))), qxd::QxdType::a("   "), 1));
  EXPECT_EQ(rows()[1].name, words);
  ASSERT_TRUE(app->settings->set("fleet.name." + base::to_hex(base::ByteView(filled(0x51))), qxd::QxdType::a("Desk"), 2));
  EXPECT_EQ(rows()[1].name, "Desk");
}

TEST_F(FleetPageRows, TheStepMarkFollowsTheDisplayBase) {
  struct Case {
    std::uint8_t base;
    std::string mark;
  };
  // Step 3 of 12: the total is written 12 in decimal and C in hexadecimal, while base 12 has a
  // form of its own without the slash.
  for (const Case& c : {Case{12, "\u00B7\x13"}, Case{10, "3/12"}, Case{16, "3/C"}}) {
    text::set_display_base(c.base);
    EXPECT_EQ(ui::sync::step_mark(3), c.mark) << int(c.base);
  }
}

TEST_F(FleetPageRows, TheDetailShowsTheCeremonyStepUntilThePairIsSecured) {
  text::set_display_base(10);
  types::Contact& s = sibling(0x51);
  s.keygen_in_flight = true;
  s.keygen_handle = std::make_shared<types::KeygenProgress>();
  s.keygen_handle->stage = 7;  // capped at the last key family
  EXPECT_EQ(rows()[1].note, "3/12 \u00B7 making keys \u00B7 code-based, the heavyweight (the slow one) \u00B7 secure link pending");
  // Once key making is over, the ceremony state decides the step. Complete is step 11, not 12,
  // because the pair secret is still not stored.
  s.keygen_in_flight = false;
  s.clutch_state = types::ClutchState::Complete;
  EXPECT_EQ(rows()[1].note, "11/12 \u00B7 testing the secure channel \u00B7 secure link pending");
  // The secret exists from here on, but app->secure_links still holds the earlier answer for this
  // device, so the note stays pending until that entry is erased.
  store_pair_secret(filled(0x51));
  EXPECT_EQ(rows()[1].note, "11/12 \u00B7 testing the secure channel \u00B7 secure link pending")
      << "the first lookup is kept";
  app->secure_links.erase(filled(0x51));  // as a new pair secret does
  EXPECT_EQ(rows()[1].note, "secured");
}

TEST_F(FleetPageRows, TheChangeLogWritesOnlyWhenDevicesOnlineFlagsOrTiersChange) {
  types::Contact& s = sibling(0x51);
  // Counts the lines written since the test began, so the later expectations are running totals.
  const auto lines = [] { return log_lines_starting("FLEET PAGE: ").size(); };
  (void)rows();
  ASSERT_EQ(lines(), 2u) << "one line per row";
  EXPECT_EQ(log_lines_starting("FLEET PAGE: 51515151 \"").size(), 1u);
  EXPECT_EQ(log_lines_starting("FLEET PAGE: " + base::to_hex(base::ByteView(own()).first(4))).size(), 1u);
  (void)rows();
  EXPECT_EQ(lines(), 2u) << "unchanged rows write nothing";
  ASSERT_TRUE(app->settings->set("fleet.name." + base::to_hex(base::ByteView(filled(0x51))), qxd::QxdType::a("Desk"), 1));
  (void)rows();
  EXPECT_EQ(lines(), 2u) << "a rename writes nothing";
  s.online = false;
  (void)rows();
  // Only the sibling changed, yet both rows are written again: 2 + 2 = 4.
  EXPECT_EQ(lines(), 4u) << "a sibling going offline writes every row";
  // The new name appears here for the first time, carried by the line that the online change
  // caused.
  EXPECT_EQ(log_lines_starting("FLEET PAGE: 51515151 \"Desk\" \u2014 offline tier \"none\" \u2014 row is_online false").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
