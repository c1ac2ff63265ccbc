// The drain's end to the command bridge's waits: a command the retransmission
// gave up rotates the sibling friendship's lane once per call and gets a local
// final answer that frees the prompt; a delivered command whose host went
// offline before its final answer has its output closed as lost. Both run from
// the program's drain steps.

#include <gtest/gtest.h>

#include <functional>

#include "base/encoding.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/app/ceremony/ceremony_seams.hpp"
#include "qorvat/app/messaging/lookups.hpp"
#include "qorvat/app/network_events/bridge_give_up.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/orven_time.hpp"
#include "send_testing.hpp"

namespace qorvat::testing {
namespace {

using conversation::exit_status;
using conversation::kBridgeCommandRef;
using conversation::kBridgeOutputRef;

constexpr std::uint8_t kBridgeFriendship = 0x5B;
const std::string kUndeliverable = "\u2026(command undeliverable \u2014 the host never acknowledged it; prompt released)";
const std::string kStreamLost =
    "\u2026(stream lost \u2014 the host went offline mid-command; it may still be running there. Reopen the bridge for "
    "a fresh session.)";

// Sets up one sibling as the bridge's host and gives the tests small builders for its
// conversation: command for our prompts, output for the host's answers, pend for transmissions not
// yet acknowledged. An output is tied to its command by ref_ts, which holds the command's time.
class BridgeGiveUp : public SendTest {
 protected:
  void SetUp() override {
    SendTest::SetUp();
    ui::fill_ceremony_seams(*app);  // the program's lane rotation
    types::Contact& host = app->contacts[kSibling];
    host.friendship_id = filled(kBridgeFriendship);
    host.clutch_state = types::ClutchState::Complete;
    host.pubkey = filled(0xD8);
    host.ip = network::SocketAddr::v4({203, 0, 113, 10}, 4384);
    // Built after the contact is filled in, because host_chains takes its token from that same
    // contact.
    app->friendships.emplace_back(filled(kBridgeFriendship), host_chains());
  }
  types::FriendshipChains host_chains() {
    auto c = types::make_friendship_chains(filled(kBridgeFriendship), {filled(0x22), filled(0xB2)}, {}, {}, {}, {}, {});
    c.token = *ui::contact_token(*app, app->contacts[kSibling]);
    c.lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x52)));
    c.era_index = 1;
    // No lane is opened under this label; the tests only need a known value to see that a rotation
    // replaced it.
    c.our_label = filled(0x0B);
    return c;
  }
  types::FriendshipChains& bridge_chains() { return *ui::chains_of_friendship(*app, filled(kBridgeFriendship)); }
  // The host's conversation afresh, its chains as set up, nothing logged.
  void reset_host() {
    conversation_of(kSibling).rows.clear();
    // Assigns over the chains already in the list, so the friendship keeps its id and place.
    // Chains stored by an earlier case stay on disk, which is why each rotation is compared with
    // its own fresh label.
    bridge_chains() = host_chains();
    app->bridge_command_in_flight.reset();
    logging::clear_log();
  }

  void command(std::int64_t ts, bool delivered = false) {
    MessageRow& r = add_row(kSibling, ts, true, "ls");
    r.ref_kind = kBridgeCommandRef;
    r.delivered = delivered;
  }
  void output(std::int64_t ts, std::int64_t command_ts, std::string text, std::optional<std::int64_t> status) {
    MessageRow& r = add_row(kSibling, ts, false, std::move(text));
    r.ref_kind = kBridgeOutputRef;
    r.ref_ts = command_ts;
    // Without a status the row counts as partial output; setting one is what makes the answer
    // final, whatever its value.
    if (status) conversation::set_exit_status(r, *status);
  }
  void pend(std::int64_t ts) {
    types::PendingRow row;
    row.orven_time = ts;
    row.ciphertext = {0x01};
    bridge_chains().pending_rows.push_back(row);
  }
  // The host's output rows, in row order.
  std::vector<MessageRow> outputs() {
    std::vector<MessageRow> out;
    for (const MessageRow& r : conversation_of(kSibling).rows) {
      if (r.ref_kind == kBridgeOutputRef) out.push_back(r);
    }
    return out;
  }
  std::optional<types::Id32> stored_label() {
    auto stored = groups::gc_retired_lanes_at_load(filled(kBridgeFriendship), *h.vault);
    return stored ? stored->our_label : std::nullopt;
  }
};

struct OutputRow {
  std::int64_t ref_ts;
  std::string text;
  std::optional<std::int64_t> status;
  friend bool operator==(const OutputRow&, const OutputRow&) = default;
};

// By the command they answer (rows made in one call share a time).
std::vector<OutputRow> summary(const std::vector<MessageRow>& rows) {
  std::vector<OutputRow> out;
  for (const MessageRow& r : rows) out.push_back({r.ref_ts, r.content, exit_status(r)});
  // The sort is stable, so several outputs of one command keep their row order: the partial text
  // first, then the answer added by the give-up.
  std::ranges::stable_sort(out, {}, &OutputRow::ref_ts);
  return out;
}

TEST_F(BridgeGiveUp, AGivenUpCommandRotatesTheLaneOnceAndReleasesItsPrompt) {
  const types::Id32 bridge = filled(kBridgeFriendship);
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<ui::GaveUp> gave_up;
    bool rotated;
    std::vector<OutputRow> outputs;
    // The prompt is freed only if it waits on a command that was given up: 200 is cleared by the
    // answer to 200, while 300 survives an answer to 100.
    std::optional<std::int64_t> in_flight_after;
  };
  const std::vector<Case> cases = {
      {"two given-up commands of one friendship: one rotation, two answers",
       [this] {
         command(100);
         command(200);
         pend(100);
         pend(200);
         app->bridge_command_in_flight = 200;
       },
       {{bridge, 100}, {bridge, 200}},
       true,
       {{100, kUndeliverable, -1}, {200, kUndeliverable, -1}},
       std::nullopt},
      {"a command with its final answer keeps it; the lane still rotates",
       [this] {
         // Its answer is already final with status 0, so no second one is added, but the pending
         // row is still dropped with the old lane.
         command(100);
         output(150, 100, "done", 0);
         pend(100);
       },
       {{bridge, 100}},
       true,
       {{100, "done", 0}},
       std::nullopt},
      {"output without an exit status is not final",
       [this] {
         command(100);
         output(150, 100, "part", std::nullopt);
         app->bridge_command_in_flight = 100;
       },
       {{bridge, 100}},
       true,
       {{100, "part", std::nullopt}, {100, kUndeliverable, -1}},
       std::nullopt},
      {"the prompt of another command stays held",
       [this] {
         command(100);
         app->bridge_command_in_flight = 300;
       },
       {{bridge, 100}},
       true,
       {{100, kUndeliverable, -1}},
       300},
      {"a given-up message that is no command: rotated, no answer",
       [this] { add_row(kSibling, 100, true, "plain"); },
       {{bridge, 100}},
       true,
       {},
       std::nullopt},
      {"a friend's given-up message is not the bridge's",
       [this] {
         command(100);
         app->bridge_command_in_flight = 100;
       },
       {{filled(kSendFriendship), 100}},
       false,
       {},
       100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_host();
    c.arrange();
    // Counted before the call, as the rotation empties the list; the log line has to report this
    // number, 2 in the first case and 0 where nothing was pending.
    const std::size_t pending = bridge_chains().pending_rows.size();
    ui::StatusCall call;
    call.gave_up = c.gave_up;
    ui::give_up_bridge_commands(*app, call);

    // Derived from the expected rows: two undeliverable answers in the first case, none where the
    // command was already answered. changed follows these answers, not the rotation, so a case can
    // rotate the lane and still report no change.
    const auto released = static_cast<std::size_t>(std::ranges::count(c.outputs, kUndeliverable, &OutputRow::text));
    EXPECT_EQ(summary(outputs()), c.outputs);
    EXPECT_EQ(app->bridge_command_in_flight, c.in_flight_after);
    EXPECT_EQ(call.changed, released > 0);
    EXPECT_EQ(lines_starting("BRIDGE: command at orven_time").size(), released);
    const auto rotations = lines_starting("BRIDGE: give-up on a terminal lane");
    ASSERT_EQ(rotations.size(), c.rotated ? 1u : 0u);
    if (!c.rotated) {
      EXPECT_EQ(bridge_chains().our_label, filled(0x0B));
      continue;
    }
    const types::Id32 fresh = *bridge_chains().our_label;
    EXPECT_NE(fresh, filled(0x0B));
    EXPECT_TRUE(bridge_chains().pending_rows.empty());
    EXPECT_EQ(rotations[0], "BRIDGE: give-up on a terminal lane \u2014 rotated 0b0b0b0b... to " +
                                base::to_hex(base::ByteView(fresh).first(4)) + "... (" + std::to_string(pending) +
                                " dead pending(s) dropped for good)");
    // The rotated chains are written on another thread, so reading the vault earlier could find
    // the previous case's label.
    wait_for_chains_writer();
    EXPECT_EQ(stored_label(), fresh) << "the rotated chains were not stored";
  }
}

TEST_F(BridgeGiveUp, ACommandWhoseHostWentOfflineHasItsStreamClosedOnce) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::vector<OutputRow> outputs;
  };
  const std::string lost_row = kStreamLost;
  const std::vector<Case> cases = {
      {"no output yet: a final answer without the leading break", [this] { command(100, true); },
       {{100, lost_row, -1}}},
      {"a partial output gets the text appended and becomes final",
       [this] {
         command(100, true);
         // The text is added to this row rather than to a new one, after a line break, and the row
         // gains status -1; with no output yet, the same text stands alone without the break.
         output(150, 100, "line 1", std::nullopt);
       },
       {{100, "line 1\n" + lost_row, -1}}},
      {"a final answer before going offline: left alone",
       [this] {
         command(100, true);
         output(150, 100, "done", 3);
       },
       {{100, "done", 3}}},
      {"presence never seen: nothing",
       [this] {
         command(100, true);
         // Offline alone is not enough: a host never heard from cannot be said to have gone
         // offline.
         app->contacts[kSibling].presence_heard = false;
       },
       {}},
      {"host online: nothing",
       [this] {
         command(100, true);
         app->contacts[kSibling].online = true;
       },
       {}},
      {"only the newest delivered command counts",
       [this] {
         // Command 100 has no answer, yet it is left alone: only 200, the newest delivered one, is
         // looked at, and its answer is final.
         command(100, true);
         command(200, true);
         output(250, 200, "ok", 0);
       },
       {{200, "ok", 0}}},
      {"an undelivered command never held the prompt",
       [this] {
         command(100, true);
         // 200 is newer but undelivered, so it is passed over and the stream of 100 is the one
         // closed.
         command(200, false);
       },
       {{100, lost_row, -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reset_host();
    types::Contact& host = app->contacts[kSibling];
    // The state that triggers closing is set first, so a case can override one part of it in
    // arrange.
    host.online = false;
    host.presence_heard = true;
    c.arrange();
    // Taken before the call: a case fires when its arranged outputs differ from the expected ones.
    // For a final answer they are equal, so the prompt is expected to stay held.
    const bool fires = summary(outputs()) != c.outputs;
    app->bridge_command_in_flight = 100;
    // The second call finds the answer made by the first already final, so it adds no text and
    // reports no change.
    for (int call_no = 0; call_no < 2; ++call_no) {
      ui::StatusCall call;
      ui::close_streams_of_lost_hosts(*app, call);
      EXPECT_EQ(call.changed, fires && call_no == 0) << "call " << call_no;
    }
    EXPECT_EQ(summary(outputs()), c.outputs);
    EXPECT_EQ(lines_starting("BRIDGE: host went offline").size(), fires ? 1u : 0u);
    EXPECT_EQ(app->bridge_command_in_flight.has_value(), !fires);
  }
}

TEST_F(BridgeGiveUp, TheProgramsDrainGivesUpAndClosesTheBridge) {
  app->peer_port = 4383;
  const std::int64_t now = qxd::OrvenTime::now(app->clock());
  // A command retransmitted seven times, due for its eighth; an older one
  // delivered while the host was last seen.
  command(now - 100, true);
  command(now - 10);
  pend(now - 10);
  types::PendingRow& due = bridge_chains().pending_rows.back();
  due.attempts = 8;
  due.next_attempt = now;
  // This value matches the one in chains_durable below, so the row's chains count as stored and
  // the give-up is not held back by an unfinished write.
  due.committed_change = 1;
  app->chains_durable[filled(kBridgeFriendship)] = 1;
  app->bridge_command_in_flight = now - 10;
  types::Contact& host = app->contacts[kSibling];
  host.presence_heard = true;
  host.online = false;

  // One pass does both jobs. The older command was delivered and gets the lost-stream text; the
  // newer one was never acknowledged and gets the undeliverable text, and the prompt waiting on it
  // is freed.
  ui::check_status_updates(*app);
  EXPECT_EQ(lines_starting("CHAT: retransmit GAVE UP").size(), 1u);
  EXPECT_EQ(lines_starting("BRIDGE: give-up on a terminal lane").size(), 1u);
  EXPECT_EQ(summary(outputs()), (std::vector<OutputRow>{{now - 100, kStreamLost, -1}, {now - 10, kUndeliverable, -1}}));
  EXPECT_FALSE(app->bridge_command_in_flight);
  EXPECT_TRUE(app->needs_redraw);
}

}  // namespace
}  // namespace qorvat::testing
