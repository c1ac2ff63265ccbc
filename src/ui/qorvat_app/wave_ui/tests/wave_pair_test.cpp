// A call between two friends through the program's own start-up and its
// network threads on 127.0.0.1, on a manual clock: A dials, the offer rides
// the lane and its express copy goes out once its lane key is captured, B
// rings and answers, both sides reach the same secret, A hangs up and both
// conversations keep the call's row.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/services/services.hpp"
#include "qorvat/ui/qorvat_app/wave_ui/wave_calls.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
namespace conv = conversation;
namespace calls = ui::wave_ui;
using wave::WavePhase;

// Holds what one peer's replaced seams were handed. The lambdas in SetUp write into it by
// reference, and the tests read counts and contents back from it.
struct Seen {
  std::vector<wave::WaveEngineConfig> engines;
  std::vector<std::tuple<ui::CallKey, base::Bytes, std::string>> relayed;
  std::vector<conv::MessageRow> pushed;
};

// Runs both programs against each other, with four seams of each replaced: engine start, express
// relay, history push and runtime folder. The message lane itself is left alone, so a signal from
// A has to travel to B before B's state changes.
class WavePair : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      ui::QorvatApp& app = *p->app;
      // The lambdas below keep this reference after the loop moves on. That works because std::map
      // leaves its elements in place when the second peer's entry is added; a growing vector would
      // not.
      Seen& s = seen[p];
      app.contacts[0].online = true;
      // Returning true reports a started engine although none runs. The config is kept for the
      // tests, and the audio receiver is destroyed when the lambda returns.
      app.call_seams.spawn_wave_engine = [&s](ui::AppState&, wave::WaveEngineConfig config, const wave::EngineHandle&,
                                              base::Receiver<wave::AudioDatagram>, std::uint64_t) {
        s.engines.push_back(std::move(config));
        return true;
      };
      // Relay payloads stop here, so nothing a peer receives in these tests came by relay.
      app.call_seams.relay_express = [&s](ui::AppState&, const ui::CallKey& device, base::Bytes payload,
                                          std::string kind) { s.relayed.emplace_back(device, std::move(payload), kind); };
      app.messaging.push_history = [&s](ui::AppState&, std::size_t, std::span<const conv::MessageRow> rows, bool,
                                        const std::optional<conv::Id32>&) {
        s.pushed.insert(s.pushed.end(), rows.begin(), rows.end());
      };
      // Both sides of a call share its id, and a spool's file name is built from that id. A folder
      // per peer keeps the two spools from being the same file.
      app.call_seams.runtime_folder = [this, p]() -> std::expected<std::filesystem::path, std::string> {
        return root() / ("run-" + std::to_string(p->tag));
      };
    }
  }

  // Ticks both peers until the condition holds. Each condition tests the optional call before
  // reading it, because a tick may end the call.
  bool until(const std::function<bool()>& done) { return tick_until({&a, &b}, done); }

  // A row with wave_out 0 is not a call's row and is skipped. The rows are copied, so the result
  // doesn't change if the conversation does.
  static std::vector<conv::MessageRow> call_rows(Peer& p) {
    std::vector<conv::MessageRow> out;
    for (const conv::MessageRow& r : conversation_of(p).rows) {
      if (r.wave_out != 0) out.push_back(r);
    }
    return out;
  }
  static std::size_t relayed_of(const Seen& s, std::string_view kind) {
    return static_cast<std::size_t>(
        std::ranges::count_if(s.relayed, [&](const auto& r) { return std::get<2>(r) == kind; }));
  }
  // Stamps both sides with the clock's present time. It has to come after clock.advance: stamped
  // before a 59.9 s advance, the media would look 59.9 s silent at the hang-up.
  void media_heard_now() {
    for (Peer* p : {&a, &b}) p->app->services->network_tables().media->media_heard_at.store(qxd::OrvenTime::now(clock));
  }

  Peer a, b;
  std::map<Peer*, Seen> seen;
};

TEST_F(WavePair, ADialledCallRingsIsAnsweredAndHungUpWithARowOnBothSides) {
  // A keeps the friendship's previous era too: its express offer goes under both.
  types::FriendshipChains& chains = a.app->friendships.front().second;
  // Gives A a second era key, so each device gets two relay payloads. The retired key is set on A
  // alone, as B sends no offer here.
  chains.retired = types::RetiredEra{types::Key32(std::span<const std::uint8_t, 32>(filled(0x52)))};

  calls::dial_wave(*a.app, 0);
  ASSERT_TRUE(a.app->call);
  EXPECT_EQ(a.app->call->phase, WavePhase::Outgoing);
  EXPECT_EQ(relayed_of(seen[&a], "offer"), 0u) << "the offer leaves through the lane alone";
  // Copied now because A's call is gone after the hang-up, while the rows checked at the end still
  // need its offer time.
  const calls::CallId id = a.app->call->call_id;
  const std::int64_t offer_time = a.app->call->offer_time;

  ASSERT_TRUE(until([&] { return a.app->call && a.app->call->offer_lane_key; })) << "the lane key is captured";
  const std::size_t devices = ui::sync::contact_device_keys(a.app->contacts[0]).size();
  // Without this check the count below would also hold for no devices at all, as 2 * 0 payloads
  // equals none sent.
  ASSERT_GT(devices, 0u);
  EXPECT_EQ(relayed_of(seen[&a], "offer"), 2 * devices) << "one payload per era key and device";
  // One line stands for the whole fan-out, however many payloads it sent.
  EXPECT_EQ(log_lines_starting("WAVE: express offer fired").size(), 1u);

  ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; })) << "B rings";
  EXPECT_EQ(b.app->call->call_id, id);
  // B takes the offer time from the signal rather than from its own clock. Both rows are later
  // stamped from it, so they can agree only if it arrives unchanged.
  EXPECT_EQ(b.app->call->offer_time, offer_time);
  EXPECT_TRUE(b.app->call->offer_lane_key);

  // B turns Active inside this call, before A has heard anything. A follows once the answer has
  // travelled, hence the wait after it.
  calls::answer_wave(*b.app);
  ASSERT_TRUE(b.app->call);
  EXPECT_EQ(b.app->call->phase, WavePhase::Active);
  ASSERT_TRUE(until([&] { return a.app->call && a.app->call->phase == WavePhase::Active; })) << "A hears the answer";

  ASSERT_TRUE(a.app->call->wave_secret && b.app->call->wave_secret);
  // Comparing inside EXPECT_TRUE makes a failure print the expression and not the secrets' bytes.
  EXPECT_TRUE(*a.app->call->wave_secret == *b.app->call->wave_secret);
  ASSERT_EQ(seen[&a].engines.size(), 1u);
  ASSERT_EQ(seen[&b].engines.size(), 1u);
  // The two engines share one call secret and are told apart by this flag, which is set on the
  // dialling side.
  EXPECT_TRUE(seen[&a].engines[0].offerer);
  EXPECT_FALSE(seen[&b].engines[0].offerer);
  EXPECT_TRUE(seen[&a].engines[0].call_secret == seen[&b].engines[0].call_secret);

  // The row must say 59 seconds: a part of a second is dropped, where rounding 59.9 would give 60.
  clock.advance(59900ms);
  media_heard_now();
  calls::hangup_wave(*a.app);
  EXPECT_FALSE(a.app->call);
  ASSERT_TRUE(until([&] { return !b.app->call; })) << "B hears the hang-up";

  for (Peer* p : {&a, &b}) {
    SCOPED_TRACE(int(p->tag));
    const std::vector<conv::MessageRow> rows = call_rows(*p);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].wave_out, static_cast<std::uint8_t>(wave::WaveOutcome::Answered));
    EXPECT_EQ(rows[0].wave_secs, 59u);
    // The stamp is the offer's time plus one tick, not the moment of the hang-up, so both sides
    // write the same value even though B ends later.
    EXPECT_EQ(rows[0].timestamp, offer_time + 1);
    EXPECT_EQ(rows[0].is_outgoing, p == &a);
    EXPECT_TRUE(std::ranges::any_of(seen[p].pushed, [](const auto& r) { return r.wave_out != 0; }))
        << "the row went to the siblings";
  }
}

TEST_F(WavePair, DeclineEndsTheCallOnBothSides) {
  calls::dial_wave(*a.app, 0);
  ASSERT_TRUE(until([&] { return b.app->call && b.app->call->phase == WavePhase::Ringing; }));
  // The decline goes through the button and the input seam rather than straight to a call
  // function, so the wiring made at start-up is exercised too.
  b.app->decline_button->on_click(0, 0, {});
  ASSERT_TRUE(b.app->input_seams.on_wave_action_button(*b.app)) << "the program's start wired the buttons";
  EXPECT_FALSE(b.app->call);
  ASSERT_TRUE(until([&] { return !a.app->call; }));
  for (Peer* p : {&a, &b}) {
    const std::vector<conv::MessageRow> rows = call_rows(*p);
    ASSERT_EQ(rows.size(), 1u) << int(p->tag);
    EXPECT_EQ(rows[0].wave_out, static_cast<std::uint8_t>(wave::WaveOutcome::Declined));
    EXPECT_EQ(rows[0].wave_secs, 0u);
  }
  // The sum covers both peers: neither the dial nor the ring may start an engine.
  EXPECT_EQ(seen[&a].engines.size() + seen[&b].engines.size(), 0u) << "no media for a call never answered";
}

// Checks that each seam is set, without calling it. None of those listed is replaced in SetUp;
// adding one that is would make its check pass whatever the start-up does.
TEST_F(WavePair, TheProgramsStartFillsEveryCallSeam) {
  for (Peer* p : {&a, &b}) {
    ui::QorvatApp& app = *p->app;
    EXPECT_TRUE(app.inbound.handle_wave_signal);
    EXPECT_TRUE(app.call_seams.fire_express_signal);
    EXPECT_TRUE(app.call_seams.teardown_wave);
    EXPECT_TRUE(app.drought_seams.send_wave_control);
    EXPECT_TRUE(app.drought_seams.end_wave);
    EXPECT_TRUE(app.drought_seams.wave_peer_candidates);
    EXPECT_TRUE(app.dispatch_seams.dial_wave);
    EXPECT_TRUE(app.input_seams.on_wave_action_button);
  }
}

}  // namespace
}  // namespace qorvat::testing
