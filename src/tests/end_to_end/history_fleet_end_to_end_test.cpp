// History between the devices of a fleet, end to end through the drain's arms
// and the program's own merge: A and S are two devices of one identity, B is
// their friend, each with its own network thread on 127.0.0.1. A, whose copy
// of the conversation with B is empty, fills it from B while B is reachable
// and from S once B is not; a row written on A reaches S by the live push.

#include <gtest/gtest.h>

#include <algorithm>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/app/messaging/messaging.hpp"
#include "qorvat/app/messaging/row_persist.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/qorvat_app/qorvat_app.hpp"

namespace qorvat::testing {
namespace {

using base::testing::filled;
using namespace std::chrono_literals;

class HistoryFleetEndToEnd : public PeerAppsTest {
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
    }
    for (Peer* p : {&a, &s}) {
      p->app->services->fleet_key().set(base::Secret<32>(filled(0x4F)));
      p->app->fleet_epoch_seal = ::zemk::FleetEpochSeal{8, base::Secret<32>(filled(0x68))};
    }
    store(b, "from B", 1000);
    store(s, "from S", 1500);
  }

  // Three rows of the conversation with B, stored in `p`'s vault.
  void store(Peer& p, const std::string& text, std::int64_t base) {
    auto* conv = ui::materialize_conversation(*p.app, 0);
    ASSERT_NE(conv, nullptr);
    for (int i = 0; i < 3; ++i) {
      conversation::MessageRow r;
      r.timestamp = base + 1000 * i;
      r.content = text + " " + std::to_string(i + 1);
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
  // Whether `p`'s conversation with B holds every one of `texts`.
  static bool holds(Peer& p, std::initializer_list<std::string> texts) {
    const conversation::Conversation* conv = ui::conversation_for_contact(*p.app, 0);
    if (conv == nullptr) return false;
    return std::ranges::all_of(texts, [&](const std::string& t) {
      return std::ranges::any_of(conv->rows, [&](const conversation::MessageRow& r) { return r.content == t; });
    });
  }

  // The history lines of the log, for a failure's message.
  static std::string history_log() {
    std::string out;
    for (const char* topic : {"FLEET-HIST:", "HISTORY:"}) {
      for (const std::string& line : log_lines_starting(topic)) out += "\n" + line;
    }
    return out;
  }

  Peer a, b, s;
};

TEST_F(HistoryFleetEndToEnd, AFreshSiblingFillsFromTheFriendAndFromItsSiblingAndALiveRowReachesTheOther) {
  ASSERT_TRUE(a.app->messaging.push_history) << "the live push is the program's from its start";
  a.app->contacts[0].online = true;
  walk_from_head();
  ASSERT_TRUE(tick_until({&a, &b, &s}, [&] { return holds(a, {"from B 1", "from B 2", "from B 3"}); }))
      << "no rows from B";

  a.app->contacts[0].online = false;
  walk_from_head();
  ASSERT_TRUE(tick_until({&a, &b, &s}, [&] { return holds(a, {"from S 1", "from S 2", "from S 3"}); }))
      << "no rows from S";
  const conversation::Conversation* filled_in = ui::conversation_for_contact(*a.app, 0);
  EXPECT_TRUE(std::ranges::is_sorted(filled_in->rows, {}, &conversation::MessageRow::timestamp));

  // A row written on A goes to S unasked.
  conversation::MessageRow row;
  row.timestamp = 9'000;
  row.content = "written on A";
  row.is_outgoing = true;
  ui::conversation_for_contact(*a.app, 0)->rows.push_back(row);
  ui::push_fleet_history_for_contact(*a.app, 0, std::span(&row, 1), true);
  ASSERT_TRUE(tick_until({&a, &s}, [&] { return holds(s, {"written on A"}); })) << "the live push did not arrive"
                                                                                << history_log();
  const conversation::Conversation* on_s = ui::conversation_for_contact(*s.app, 0);
  const auto pushed = std::ranges::find(on_s->rows, std::string("written on A"), &conversation::MessageRow::content);
  EXPECT_TRUE(pushed->is_outgoing) << "a sibling's row keeps its direction";
}

}  // namespace
}  // namespace qorvat::testing
