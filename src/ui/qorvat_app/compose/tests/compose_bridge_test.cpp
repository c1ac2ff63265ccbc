// What a submit of the compose box becomes: a friend's message, a reaction, a
// group's message (kept in the box while no session is live), a ping on an
// empty submit, and in a sibling's conversation a command held while the
// previous one runs, with Stop's signals and its local release.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "conversation_app_testing.hpp"
#include "qorvat/conversation/bridge_rows.hpp"
#include "qorvat/conversation/message_stamp.hpp"
#include "qorvat/conversation/row_kinds.hpp"
#include "qorvat/groups/records.hpp"
#include "qorvat/text/ui_text.hpp"
#include "qorvat/ui/qorvat_app/compose/bridge.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_controls.hpp"
#include "qorvat/ui/qorvat_app/compose/compose_send.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

using conversation::kBridgeCommandRef;
using conversation::kBridgeOutputRef;
using conversation::kBridgeSignalRef;

class ComposeSubmit : public ConversationAppTest {
 protected:
  void SetUp() override {
    ConversationAppTest::SetUp();
    // One fixed program time: every stamp comes from the one counter.
    base_time = conversation::next_message_stamp(0) + 1'000'000'000;
    app->program_time = [this] { return base_time; };
    app->spawners.ping_contact_now = [this](ui::AppState&, std::size_t contact) { pinged.push_back(contact); };
    // Both chains are woven: each conversation takes a message.
    for (types::Contact& c : app->contacts) c.chain_woven = true;
  }

  bool submit(std::string_view text) {
    app->compose_box->clear();
    app->compose_box->set_text(text, renderer);
    return ui::send_compose_text(*app);
  }
  // A submit of whatever the box holds now.
  bool submit_again() { return ui::send_compose_text(*app); }

  std::int64_t base_time = 0;
  std::vector<std::size_t> pinged;
};

TEST_F(ComposeSubmit, TwoPostsAtOneClockTickGetStampsOneApart) {
  open_conversation_of(kFriend);
  ASSERT_TRUE(submit("one"));
  ASSERT_TRUE(submit("two"));
  const auto& rows = conversation_of(kFriend).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1].timestamp, rows[0].timestamp + 1);
  EXPECT_GE(rows[0].timestamp, base_time);
}

TEST_F(ComposeSubmit, AReactionIsCutToItsFirstEightCharacters) {
  struct Case {
    const char* typed;
    const char* sent;
  };
  const Case cases[] = {{"abcdefghijkl", "abcdefgh"}, {"\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9", "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"}, {"abc", "abc"}};
  open_conversation_of(kFriend);
  add_row(kFriend, 500, false, "their row");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    app->compose_refs.react_to = 500;
    ASSERT_TRUE(submit(c.typed));
    const MessageRow& row = conversation_of(kFriend).rows.back();
    EXPECT_EQ(row.content, c.sent);
    EXPECT_EQ(row.ref_kind, conversation::kReactionRef);
    EXPECT_EQ(row.ref_ts, 500);
    EXPECT_FALSE(app->compose_refs.react_to);
    EXPECT_TRUE(app->compose_box->text().empty());
  }
}

TEST_F(ComposeSubmit, AnEmptySubmitDisarmsAPendingEditAndOnlyTheNextPingsTheFriend) {
  open_conversation_of(kFriend);
  app->compose_refs.edit_of = 700;
  app->contacts[kFriend].ping_backoff = 4;
  EXPECT_FALSE(submit(""));
  EXPECT_FALSE(app->compose_refs.edit_of);
  EXPECT_TRUE(pinged.empty()) << "the first empty submit only disarms the edit";
  EXPECT_EQ(app->contacts[kFriend].ping_backoff, 4);
  EXPECT_FALSE(submit_again());
  EXPECT_EQ(pinged, std::vector<std::size_t>{kFriend});
  EXPECT_EQ(app->contacts[kFriend].ping_backoff, 0);
  EXPECT_TRUE(conversation_of(kFriend).rows.empty());
}

TEST_F(ComposeSubmit, SpansBecomeByteRangesOfTheText) {
  struct Case {
    const char* name;
    std::size_t start, end;
    std::vector<conversation::RowMark> want;
  };
  // "a", a 2-byte character, then "xyz": characters 2 and 3 are bytes 3 and 4.
  const std::string text = "a\u00e9xyz";
  const Case cases[] = {
      {"over the third and fourth characters", 2, 4, {{1, 3, 2, "L"}}},
      {"of no characters", 3, 3, {}},
      {"past the end, clamped", 3, 40, {{1, 4, 2, "L"}}},
      {"wholly past the end", 9, 12, {}},
      {"over the 2-byte character", 1, 2, {{1, 1, 2, "L"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    app->compose_box->clear();
    app->compose_box->set_text(text, renderer);
    app->compose_box->spans.push_back(vimra::widgets::StyledSpan{std::string("L"), c.start, c.end, 0});
    EXPECT_EQ(ui::compose_pending_marks(*app), c.want);
  }
}

// A group whose record we hold, open in the compose box.
class GroupComposeSubmit : public ComposeSubmit {
 protected:
  void SetUp() override {
    ComposeSubmit::SetUp();
    conversation::Conversation conv = conversation::Conversation::with_token(group, {});
    app->conversations.push_back(std::move(conv));
    groups::MoleculeRoster roster;
    roster.molecule_id = group;
    app->molecules.push_back(std::move(roster));
    app->open_conversation = group;
  }
  const conversation::Conversation& group_conversation() {
    return *std::ranges::find(app->conversations, group, &conversation::Conversation::token);
  }
  types::Id32 group = filled(0x9C);
};

TEST_F(GroupComposeSubmit, WithoutALiveSessionTheTypedTextStaysInTheBoxAndTheNoticeSaysSo) {
  app->live_session.reset();
  EXPECT_FALSE(submit("see you at noon"));
  EXPECT_EQ(app->compose_box->text(), "see you at noon");
  EXPECT_EQ(app->status_notice, text::ui_text(text::ui_key<635>()).to_string());
  EXPECT_TRUE(group_conversation().rows.empty());
  EXPECT_TRUE(app->queued_group_sends.empty());
}

TEST_F(GroupComposeSubmit, WithALiveSessionTheRowJoinsTheGroupAndItsSendIsQueued) {
  ui::SessionRoots roots;
  roots.parts[ui::kIdentitySeedPart] = base::Secret<32>(filled(0x11));
  app->live_session = roots;
  add_row(kFriend, 10);  // another conversation's row leaves the group's alone
  app->compose_refs.react_to = 400;
  ASSERT_TRUE(submit("thumbs-up-twice"));
  ASSERT_EQ(group_conversation().rows.size(), 1u);
  const MessageRow& row = group_conversation().rows[0];
  EXPECT_EQ(row.content, "thumbs-u");
  EXPECT_EQ(row.ref_kind, conversation::kReactionRef);
  EXPECT_TRUE(row.is_outgoing);
  EXPECT_EQ(row.author, primitives::Ed25519KeyPair::from_seed(filled(0x11)).public_key());
  ASSERT_EQ(app->queued_group_sends.size(), 1u);
  EXPECT_EQ(app->queued_group_sends[0].group_token, group);
  EXPECT_EQ(app->queued_group_sends[0].message.body, "thumbs-u");
  EXPECT_EQ(app->queued_group_sends[0].message.timestamp, row.timestamp);
  EXPECT_TRUE(app->compose_box->text().empty());
}

// The command bridge in the sibling's conversation.
class BridgeSubmit : public ComposeSubmit {
 protected:
  void SetUp() override {
    ComposeSubmit::SetUp();
    open_conversation_of(kSibling);
  }
  // Sends a command and has the sibling acknowledge it; its time.
  std::int64_t delivered_command(std::string_view text) {
    EXPECT_TRUE(submit(text));
    auto& rows = conversation_of(kSibling).rows;
    const auto row = std::ranges::find_if(rows.rbegin(), rows.rend(), [&](const MessageRow& r) {
      return r.is_outgoing && r.ref_kind == kBridgeCommandRef && r.content == text;
    });
    if (row == rows.rend()) {
      ADD_FAILURE() << "no command row";
      return 0;
    }
    row->delivered = true;
    return row->timestamp;
  }
  MessageRow& output_of(std::int64_t command, std::string text, std::optional<std::int64_t> exit) {
    MessageRow& r = add_row(kSibling, base_time + 500'000, false, std::move(text));
    r.ref_kind = kBridgeOutputRef;
    r.ref_ts = command;
    if (exit) conversation::set_exit_status(r, *exit);
    return r;
  }
  std::vector<MessagingRecord::Send> signals() const {
    std::vector<MessagingRecord::Send> out;
    for (const auto& s : record.sends) {
      if (s.message.ref_kind == kBridgeSignalRef) out.push_back(s);
    }
    return out;
  }
  void stop() { ui::bridge_stop_pressed(*app, kSibling); }
};

TEST_F(BridgeSubmit, APlainTextLeavesAsACommand) {
  ASSERT_TRUE(submit("ls -la"));
  run_refold();
  ASSERT_EQ(record.sends.size(), 1u);
  EXPECT_EQ(record.sends[0].contact, kSibling);
  EXPECT_EQ(record.sends[0].message.ref_kind, kBridgeCommandRef);
  EXPECT_EQ(record.sends[0].message.body, "ls -la");
  EXPECT_EQ(conversation_of(kSibling).rows.back().ref_kind, kBridgeCommandRef);
}

TEST_F(BridgeSubmit, ASecondCommandWaitsInTheBoxWhileTheFirstHasNoFinal) {
  struct Case {
    const char* name;
    bool delivered;
    std::optional<std::int64_t> exit;  // of an output row, when there is one
    bool output;
    bool held;
  };
  const Case cases[] = {
      {"delivered, no output yet", true, std::nullopt, false, true},
      {"delivered, output without an exit", true, std::nullopt, true, true},
      {"delivered, final output", true, 0, true, false},
      {"not yet delivered", false, std::nullopt, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    conversation_of(kSibling).rows.clear();
    ASSERT_TRUE(submit("sleep 100"));
    MessageRow& cmd = conversation_of(kSibling).rows.back();
    cmd.delivered = c.delivered;
    const std::int64_t t = cmd.timestamp;
    if (c.output) output_of(t, "zzz", c.exit);
    EXPECT_EQ(submit("pwd"), !c.held);
    EXPECT_EQ(app->compose_box->text(), c.held ? "pwd" : "");
    const std::string held_line = "BRIDGE: send held \u2014 command orven_time " + std::to_string(t) +
                                  " is delivered with no final (output row: " + (c.output ? "present" : "none") +
                                  ", exit: -); Stop to interrupt";
    EXPECT_EQ(log_lines_starting(held_line).size(), c.held ? 1u : 0u);
  }
}

TEST_F(BridgeSubmit, ThreeStopsSendInterruptTerminateKillThenReleaseThePrompt) {
  const std::string release = text::ui_text(text::ui_key<599>()).to_string();
  struct Case {
    const char* name;
    bool output;
  };
  for (const Case c : {Case{"onto the output row", true}, Case{"as a new output row", false}}) {
    SCOPED_TRACE(c.name);
    conversation_of(kSibling).rows.clear();
    record.sends.clear();
    const std::int64_t t = delivered_command("yes");
    if (c.output) output_of(t, "y\ny", std::nullopt);
    const std::size_t rows_before = conversation_of(kSibling).rows.size();
    stop();
    stop();
    EXPECT_EQ(conversation_of(kSibling).rows.size(), rows_before) << "a signal is never a row";
    stop();
    const std::vector<MessagingRecord::Send> sent = signals();
    ASSERT_EQ(sent.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(sent[i].message.body, " ");
      EXPECT_EQ(sent[i].message.ref_ts, t);
      ASSERT_TRUE(sent[i].message.shell);
      EXPECT_EQ(sent[i].message.shell->signal, ui::kStopSignals[i]);
    }
    const MessageRow* out = conversation::command_output(conversation_of(kSibling), t);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(conversation::exit_status(*out), -1);
    EXPECT_EQ(out->content, c.output ? "y\ny" + release : release.substr(1));
    EXPECT_FALSE(app->bridge_stop);
    EXPECT_FALSE(conversation::command_in_flight(conversation_of(kSibling)));

    stop();  // nothing is in flight any more
    EXPECT_EQ(signals().size(), 3u);
  }
}

TEST_F(BridgeSubmit, AStopForANewerCommandStartsAgainWithTheInterrupt) {
  const std::int64_t first = delivered_command("make");
  stop();
  output_of(first, "done", 0);
  const std::int64_t second = delivered_command("make test");
  stop();
  const std::vector<MessagingRecord::Send> sent = signals();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].message.ref_ts, first);
  EXPECT_EQ(sent[1].message.ref_ts, second);
  EXPECT_EQ(sent[1].message.shell->signal, 2u);
}

TEST_F(BridgeSubmit, AStopWithNothingDeliveredSendsNothing) {
  ASSERT_TRUE(submit("uptime"));
  stop();
  EXPECT_TRUE(signals().empty());
  EXPECT_FALSE(app->bridge_stop);
}

}  // namespace
}  // namespace qorvat::testing
