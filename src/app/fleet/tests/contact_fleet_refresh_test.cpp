// The contact fleet refresh: one report per handle hash in order, a failed
// fetch logged and reported, a dropped receiver ending the run, one wake.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "qorvat/app/fleet/contact_fleet_refresh.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui::sync {
namespace {

class ContactFleetRefresh : public base::testing::SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  // Fails for a hash starting 0xBA; no chain for one starting 0x00; else a
  // fleet of that member and a second one, three entries long.
  FleetFetch fetch() {
    return [this](const Key32& hash) -> std::expected<network::FleetIdentity, std::string> {
      fetched.push_back(hash);
      if (hash[0] == 0xBA) return std::unexpected(std::string("No connection to ZEMK"));
      network::FleetIdentity id;
      if (hash[0] == 0x00) return id;
      id.members = {hash, Key32{0xEE}};
      id.ops = 3;
      id.last_op_time = 77;
      id.fleet_id = Key32{0x0E, hash[0]};
      id.present = true;
      return id;
    };
  }
  base::EventWake wake() {
    return std::make_shared<const std::function<void(std::uint32_t)>>([this](std::uint32_t c) { wakes.push_back(c); });
  }

  std::vector<Key32> fetched;
  std::vector<std::uint32_t> wakes;
};

TEST_F(ContactFleetRefresh, EachHashIsReportedInOrderAndAFailureIsLoggedAndReported) {
  const Key32 good{0x01, 0x02, 0x03, 0x04, 0x05};
  const Key32 bad{0xBA, 0xD0, 0x00, 0x01, 0x09};
  const Key32 gone{0x00, 0x60};
  auto [tx, rx] = base::channel<FleetTaskReport>();
  contact_fleet_refresh({good, bad, gone}, fetch(), std::move(tx), wake());

  // What the fold rules read: members in join order, the tip, the genesis,
  // present; a failure only its identity and a negative tip.
  const std::vector<ContactFleetRefreshed> expected = {
      {{good, Key32{0xEE}}, good, 3, Key32{0x0E, 0x01}, true},
      {{}, bad, -1, {}, false},
      {{}, gone, 0, {}, false},
  };
  for (const ContactFleetRefreshed& want : expected) {
    auto got = rx.try_recv();
    ASSERT_TRUE(got);
    EXPECT_EQ(std::get<ContactFleetRefreshed>(*got), want);
  }
  EXPECT_FALSE(rx.try_recv());
  EXPECT_EQ(testing::log_lines_starting("FLEET:"),
            std::vector<std::string>{"FLEET: contact fleet refresh failed for bad00001: No connection to ZEMK"});
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{4});
}

TEST_F(ContactFleetRefresh, ADroppedReceiverEndsTheRunAtTheFirstSend) {
  auto [tx, rx] = base::channel<FleetTaskReport>();
  { auto gone = std::move(rx); }
  contact_fleet_refresh({Key32{1}, Key32{2}, Key32{3}}, fetch(), std::move(tx), wake());
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(wakes, std::vector<std::uint32_t>{4});
}

}  // namespace
}  // namespace qorvat::ui::sync
