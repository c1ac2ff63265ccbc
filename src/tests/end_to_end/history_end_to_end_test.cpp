// Three applications on their own network threads: A and S are two devices of
// one identity (each the other's sibling), B is their friend. A's history walk
// asks B for the page before the newest row; B's arm serves it from B's vault
// under the friendship's history key, and A's arm opens it for the merge. With
// B offline, A asks S, which serves the page under the fleet epoch A holds as
// its previous one.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using namespace std::chrono_literals;

class HistoryEndToEnd : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start(a, 0x61);
    start(b, 0x62);
    start(s, 0x63, 0x61);  // another device of A's identity
    befriend(a, b);
    befriend(b, a);
    befriend(s, b, s, b);
    add_sibling(a, s);
    add_sibling(s, a);
    for (Peer* p : {&a, &b, &s}) {
      p->app->friendships[0].second.history_key = base::Secret<32>(filled(0x48));
      p->app->history_seams.time_base_now = [this] { return qxd::OrvenTime::now(clock); };
      p->app->history_seams.merge_history_page = [this, p](ui::AppState&, ui::sync::HistoryPageResult r) {
        merged[p].push_back(std::move(r));
      };
    }
    for (Peer* p : {&a, &s}) p->app->services->fleet_key().set(base::Secret<32>(filled(0x4F)));
    a.app->fleet_epoch_seal = ::zemk::FleetEpochSeal{8, base::Secret<32>(filled(0x68))};
    a.app->fleet_epoch_previous = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x67))};
    s.app->fleet_epoch_seal = ::zemk::FleetEpochSeal{7, base::Secret<32>(filled(0x67))};
    store(b, "from B");
    store(s, "from S");
    a.app->contacts[0].online = true;
  }

  // Three rows of the conversation with B, stored in `p`'s vault.
  void store(Peer& p, const std::string& text) {
    auto* conv = ui::materialize_conversation(*p.app, 0);
    ASSERT_NE(conv, nullptr);
    for (int i = 1; i <= 3; ++i) {
      conversation::MessageRow r;
      r.timestamp = 1000 * i;
      r.content = text + " " + std::to_string(i);
      conv->rows.push_back(r);
    }
    ui::route_conversation_rows(*p.app, 0, {});
    ASSERT_TRUE(p.app->durable_writes->wait_drained(std::chrono::steady_clock::now() + 60s));
  }
  void walk_from_head() {
    auto* conv = ui::materialize_conversation(*a.app, 0);
    ASSERT_NE(conv, nullptr);
    conv->history = conversation::HistoryState::armed();
  }
  bool page_from(const Peer& sender) {
    for (const auto& r : merged[&a]) {
      if (r.signer == sender.device) return true;
    }
    return false;
  }
  std::vector<std::string> rows_from(const Peer& sender) {
    std::vector<std::string> out;
    for (const auto& r : merged[&a]) {
      if (r.signer != sender.device) continue;
      if (!r.page) continue;
      for (const auto& row : r.page->rows) out.push_back(row.content);
    }
    return out;
  }

  Peer a, b, s;
  std::map<Peer*, std::vector<ui::sync::HistoryPageResult>> merged;
};

TEST_F(HistoryEndToEnd, AsWalkFillsFromTheFriendAndThenFromASiblingAtThePreviousEpoch) {
  walk_from_head();
  ASSERT_TRUE(tick_until({&a, &b, &s}, [&] { return page_from(b); })) << "no page from B";
  EXPECT_EQ(rows_from(b), (std::vector<std::string>{"from B 1", "from B 2", "from B 3"}));
  ASSERT_EQ(a.app->hist_requests.size(), 1u);
  EXPECT_EQ(merged[&a][0].rid, a.app->hist_requests[0].rid);

  a.app->contacts[0].online = false;
  walk_from_head();
  ASSERT_TRUE(tick_until({&a, &b, &s}, [&] { return page_from(s); })) << "no page from S";
  EXPECT_EQ(rows_from(s), (std::vector<std::string>{"from S 1", "from S 2", "from S 3"}));
}

}  // namespace
}  // namespace qorvat::testing
