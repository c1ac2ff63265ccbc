// What the tick takes from the worker result channels and the query worker:
// our avatar applied, every other report taken so no channel grows.

#include <gtest/gtest.h>

#include "app_testing.hpp"
#include "base/testing/eventually.hpp"
#include "lookup_double.hpp"
#include "qorvat/ui/qorvat_app/launch/handle_field.hpp"
#include "qorvat/app/lifecycle/result_drains.hpp"
#include "qorvat/app/lifecycle/tick_frame.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::ui {
namespace {

class ResultDrains : public testing::TickTest {
 protected:
  void SetUp() override {
    TickTest::SetUp();
    app->worker_channels.emplace();
  }
  WorkerChannels& channels() { return *app->worker_channels; }
  bool asked(std::uint32_t code) const {
    return std::find(app->redraw_asks.begin(), app->redraw_asks.end(), code) != app->redraw_asks.end();
  }
};

TEST_F(ResultDrains, TheTickTakesFleetReportsAndLeavesAvatarsTheInboxAndTheClockToTheDrain) {
  const avatar::Avatar picture{1, base::Bytes{9, 8, 7}};
  ASSERT_TRUE(channels().avatars.tx.send(AvatarReport{picture}));
  ASSERT_TRUE(channels().clock_verdicts.tx.send(std::unexpected(std::string(kNoVorskTime))));
  ASSERT_TRUE(channels().inbox.tx.send(std::vector<network::BindAttempt>{{"bind_attempt", {}, {}, 1}}));
  ASSERT_TRUE(channels().service_tasks.tx.send(sync::ContactFleetRefreshed{{}, {1}, -1}));
  ASSERT_TRUE(channels().service_tasks_2.tx.send(sync::ContactFleetRefreshed{{}, {2}, 3}));

  EXPECT_FALSE(take_worker_results(*app));
  EXPECT_TRUE(channels().clock_verdicts.rx.try_recv()) << "the drain's clock consensus takes it";
  EXPECT_TRUE(channels().avatars.rx.try_recv()) << "the drain's avatar step takes it";
  EXPECT_TRUE(channels().inbox.rx.try_recv()) << "the drain's bind-attempt duty takes it";
  (void)tick();
  EXPECT_FALSE(channels().service_tasks.rx.try_recv());
  EXPECT_FALSE(channels().service_tasks_2.rx.try_recv());
}

TEST_F(ResultDrains, TheQueryWorkersAnswersAreTakenByThePumpAndCountAsChanges) {
  testing::LookupDouble lookup;
  const auto started = lookup.start_scoped(*app);
  EXPECT_FALSE(take_query_results(*app)) << "nothing asked yet";
  ASSERT_TRUE(app->lookup.query->query_tx().send(network::Probe{"alice"}));
  ASSERT_TRUE(base::testing::eventually([&] { return tick(); }));
  EXPECT_FALSE(take_query_results(*app)) << "the answer was taken once";
}

}  // namespace
}  // namespace qorvat::ui
