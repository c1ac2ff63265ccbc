// The reflexive reseed's starter: its inputs, one reseed at a time, and the
// address it sees reaching the next publication.

#include <gtest/gtest.h>

#include <algorithm>

#include "fleet_app_fixture.hpp"
#include "qorvat/network/traverse/reannounce.hpp"
#include "qorvat/app/lifecycle/network_startup.hpp"
#include "qorvat/app/peers/phonebook.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::ui {
namespace {

using ReseedInputs = testing::TickTest;

TEST_F(ReseedInputs, TheLineNamesEveryMissingInputInOrder) {
  struct Case {
    const char* what;
    bool keys;
    bool signed_in;
    const char* line;
  };
  const Case cases[] = {
      {"nothing at hand", false, false,
       "TRAVERSE: cannot re-ask ZEMK \u2014 missing device keypair handle proof session socket port "},
      {"only the bound port missing", true, true, "TRAVERSE: cannot re-ask ZEMK \u2014 missing socket port "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    app = c.keys ? testing::make_test_app(testing::services_with_keys(clock))
                 : testing::make_test_app(std::make_shared<services::Services>(nullptr, clock));
    if (c.signed_in) sign_in();
    app->follow_up_seams.reflexive_reseed = reflexive_reseed_starter();
    spawn_reflexive_reseed(*app);
    EXPECT_EQ(lines_starting("TRAVERSE: "), std::vector<std::string>{c.line});
  }
}

class Reseed : public testing::FleetAppTest {
 protected:
  void SetUp() override {
    FleetAppTest::SetUp();
    // The announce is sealed to the service's own key.
    service_client::ServiceConfig config = app->services->service_clients()->config();
    config.sealing_key = service.sealing_key();
    app->services->set_service_clients(std::make_shared<service_client::ServiceClients>(config));
  }
};

TEST_F(Reseed, OneRunsAtATimeAndWhatItSawIsPublishedNext) {
  ASSERT_TRUE(app->follow_up_seams.reflexive_reseed) << "init fills the drain's seam";
  auto reseeds = [&] { return std::count(names.begin(), names.end(), "reflexive-reseed"); };
  for (int i = 0; i < 3; ++i) spawn_reflexive_reseed(*app);
  EXPECT_EQ(reseeds(), 1);
  EXPECT_EQ(lines_starting("TRAVERSE: re-asking ZEMK").size(), 1u);

  // The one reseed runs: the service sees us again, and the next publication takes that address.
  while (!held.empty() && names.front() != "reflexive-reseed") {
    names.erase(names.begin());
    held.erase(held.begin());
  }
  run_held();
  const network::SocketAddr seen = network::SocketAddr::v4({198, 51, 100, 7}, app->lookup.query->port());
  EXPECT_EQ(lines_starting("TRAVERSE: ZEMK re-observed us at").size(), 1u);
  (void)peers::publish_own_record(*app);
  EXPECT_EQ(app->reflexive_address, seen);
  EXPECT_EQ(app->published_addr, seen);

  // Once it ended, the next change starts another.
  spawn_reflexive_reseed(*app);
  EXPECT_EQ(reseeds(), 1);
  EXPECT_EQ(lines_starting("TRAVERSE: re-asking ZEMK").size(), 2u);
}

}  // namespace
}  // namespace qorvat::ui
