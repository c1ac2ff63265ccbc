// Our fleet's scheme reports: only the newest report waiting counts, one that
// says nothing new is not logged again, and the badge names the schemes.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/bytes.hpp"
#include "qorvat/app/protocol/scheme_report.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"
#include "qorvat/ui/qorvat_app/render/pages/fleet_page.hpp"
#include "qorvat/ui/qorvat_app/sync/fleet_page_rows.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;

TEST(SchemeBadge, NamesTheSetSchemesInOrder) {
  EXPECT_EQ(ui::scheme_badge(0), "none");
  EXPECT_EQ(ui::scheme_badge(6), "Falcon \u00b7 SPHINCS+");
  EXPECT_EQ(ui::scheme_badge(7), "Ed25519 \u00b7 Falcon \u00b7 SPHINCS+");
  EXPECT_EQ(ui::scheme_badge(9), "Ed25519") << "bits above the third are no scheme";
}

class SchemeReports : public TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    auto [tx, rx] = base::channel<ui::SchemeReport>();
    app->scheme_report_tx = tx;
    app->scheme_report_rx = std::move(rx);
  }
  static ui::SchemeReport report(std::uint16_t second_declared, std::uint64_t count = 2) {
    return ui::SchemeReport{{{filled(0xD1), 7}, {filled(0xD2), second_declared}}, {filled(0xD3)}, count, 1};
  }
  void post(ui::SchemeReport r) { ASSERT_TRUE(app->scheme_report_tx->send(std::move(r))); }
  static std::size_t lines() { return log_lines_starting("FLEET: schemes").size(); }
};

TEST_F(SchemeReports, AReportIsLoggedOnlyWhenItSaysSomethingNew) {
  post(report(3));
  EXPECT_TRUE(ui::take_scheme_reports(*app));
  EXPECT_EQ(log_lines_starting("FLEET: schemes \u2014 floor Ed25519, 1/2 declared the basket, 1 chain-locked").size(),
            1u)
      << "a member that declared Ed25519 and Falcon only has not declared the basket";

  post(report(3));
  EXPECT_FALSE(ui::take_scheme_reports(*app));
  post(report(3, 5));
  EXPECT_FALSE(ui::take_scheme_reports(*app)) << "the member count takes no part";
  EXPECT_EQ(app->held_scheme_report->member_count, 2u);
  EXPECT_EQ(lines(), 1u);
}

TEST_F(SchemeReports, OfTwoReportsInOneTickOnlyTheSecondCounts) {
  post(report(3));
  ui::take_scheme_reports(*app);
  post(report(7));
  post(report(3));
  EXPECT_FALSE(ui::take_scheme_reports(*app)) << "the second equals the held one; the first is dropped";
  post(report(3));
  post(report(7));
  EXPECT_TRUE(ui::take_scheme_reports(*app));
  EXPECT_EQ(lines(), 2u);
  EXPECT_EQ(log_lines_starting("FLEET: schemes \u2014 floor Ed25519, 2/2 declared the basket").size(), 1u);
}

TEST_F(SchemeReports, TheFleetPageShowsTheHeldReport) {
  EXPECT_FALSE(ui::sync::fleet_page_view(*app).floor);
  post(report(3));
  ui::take_scheme_reports(*app);
  const ui::sync::FleetPageView view = ui::sync::fleet_page_view(*app);
  ASSERT_TRUE(view.floor);
  EXPECT_EQ(view.floor->schemes, 1);
  EXPECT_EQ(view.floor->devices, 2u);
  ASSERT_EQ(view.declarations.size(), 2u);
  EXPECT_EQ(view.declarations[1].schemes, 3);
  EXPECT_EQ(view.locked_out, (std::vector<std::array<std::uint8_t, 32>>{filled(0xD3)}));
}

}  // namespace
}  // namespace qorvat::testing
