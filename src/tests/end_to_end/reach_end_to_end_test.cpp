// The doorbell rings the in-process discovery service once, from its own
// thread, signed with this device's key.

#include <gtest/gtest.h>

#include "fleet_app_fixture.hpp"
#include "qorvat/app/reach/contact_pings.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

class DoorbellEndToEnd : public FleetAppTest {};

TEST_F(DoorbellEndToEnd, TheDoorbellRingsTheServiceOnce) {
  service.on("ring", [](::zemk::testing::FakeZemkService& s, const auto&) {
    qxd::QxdSection ack("ring_ack");
    ack.add_value("rung", qxd::QxdType::v(0x72, base::Bytes{'o', 'k'}));
    return s.reply(std::move(ack));
  });
  const types::Id32 proof = base::testing::filled(0x9A);
  ui::sync::spawn_doorbell(*app, proof);
  ASSERT_EQ(names, std::vector<std::string>{"doorbell"});
  run_held();
  EXPECT_EQ(service.count("ring"), 1u);
  EXPECT_EQ(log_lines_starting("DOORBELL: rang"), std::vector<std::string>{"DOORBELL: rang 9a9a9a9a \u2014 ok"});
}

}  // namespace
}  // namespace qorvat::testing
