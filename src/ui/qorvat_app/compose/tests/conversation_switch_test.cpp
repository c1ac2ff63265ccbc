// Switching the open conversation with its drafts, and the focus claims that
// go to our sibling devices: on the manual clock over a real device vault,
// with the program's claim and frame builder and a recorder as the broadcast.

#include <gtest/gtest.h>

#include <limits>

#include "base/testing/bytes.hpp"
#include "conversation_app_testing.hpp"
#include "qorvat/conversation/drafts.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/types/friendship_chains.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/ui/qorvat_app/compose/switching.hpp"
#include "qorvat/app/fleet/focus_claim.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/ui/theme/theme.hpp"

namespace qorvat::ui {
namespace {

using conversation::Draft;
using conversation::DraftLink;
using namespace std::chrono_literals;

// Runs the switch between the friend's and the sibling's conversation, and looks at what it leaves
// behind in the box, in the vault and in the frames sent to our siblings.
class ConversationSwitch : public testing::ConversationAppTest {
 protected:
  // The program's claim and frame builder; the broadcast records.
  void record_frames() {
    // The recorder is in place before the focus seams are filled, so the frames the program builds
    // end up in `frames`.
    app->attention_seams.broadcast_to_siblings = [this](const base::Bytes& f) { frames.push_back(f); };
    sync::fill_focus_seams(*app);
  }
  // A frame that does not parse fails the test with the parser's text, then an empty frame is
  // returned so that the caller can go on. An index past the recorded frames throws from at().
  network::wire::FocusFrame frame(std::size_t i) {
    auto parsed = network::wire::parse_focus(frames.at(i));
    EXPECT_TRUE(parsed) << (parsed ? "" : parsed.error().text);
    return parsed.value_or(network::wire::FocusFrame{});
  }
  // Derived afresh from the two parties, so a frame's token is compared with the derivation and
  // not with what the app has stored.
  conversation::Id32 friend_tok() {
    const types::Id32 parties[] = {*types::party_id(app->identity, false), app->contacts[kFriend].identity_key};
    return types::conversation_token(parties);
  }
  conversation::Id32 our_device() { return app->services->device_keys()->ed25519_public_key(); }
  void type(std::string_view text) { app->compose_box->insert_str(text, renderer); }
  // Draft writes run on the worker, so it is drained before the vault is read. A failed load reads
  // as no drafts.
  std::vector<Draft> stored() {
    drain_worker();
    return conversation::load_drafts(*h.vault).value_or(std::vector<Draft>{});
  }
  // The first tick starts the load, the drain lets the worker finish it, and the second tick takes
  // the result in.
  void load_in() {
    tick();
    drain_worker();
    tick();
    ASSERT_TRUE(app->drafts_loaded);
  }

  std::vector<base::Bytes> frames;
};

TEST_F(ConversationSwitch, OpeningClaimsTheFocusWithASignedFrameForTheFriendship) {
  record_frames();
  // Cleared first, so that holding the ball at the end can only come from the claim.
  app->services->set_holds_ball(false);
  app->row_media.seek_drag = ui::SeekDrag{base::testing::filled(0x44), 0.5};
  open_conversation(*app, kFriend);
  EXPECT_EQ(app->open_conversation, conversation_of(kFriend).token);
  EXPECT_FALSE(app->row_media.seek_drag) << "a playhead drag over a row is dropped";
  ASSERT_EQ(frames.size(), 1u);
  const network::wire::FocusFrame f = frame(0);
  EXPECT_EQ(f.tok, friend_tok());
  EXPECT_TRUE(f.act);
  EXPECT_EQ(f.sender, our_device());
  // The manual clock stands still during the opening, so the claim's time can be compared exactly.
  // The same time then has to appear in our own claim and in the holder.
  EXPECT_EQ(f.osc, qxd::OrvenTime::now(clock));
  EXPECT_TRUE(app->attention.claimed);
  EXPECT_EQ(app->attention.osc, static_cast<std::uint64_t>(f.osc));
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{our_device(), f.osc}));
  EXPECT_TRUE(app->services->holds_ball());
}

TEST_F(ConversationSwitch, ReopeningTheOpenConversationSavesNothingButClaimsAgainLater) {
  record_frames();
  open_conversation(*app, kFriend);
  load_in();
  type("kept in the box");
  app->compose_refs.reply_to = 42;
  // Counted after the load and the typing; an equal count after the drain shows that opening the
  // same conversation again wrote nothing.
  const std::uint64_t commits = store->commits();
  open_conversation(*app, kFriend);  // the same tick
  EXPECT_EQ(app->compose_box->text(), "kept in the box");
  EXPECT_EQ(app->compose_refs.reply_to, 42u);
  EXPECT_FALSE(app->drafts_dirty_since);
  EXPECT_TRUE(app->drafts.empty());
  drain_worker();
  EXPECT_EQ(store->commits(), commits);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_GT(frame(1).osc, frame(0).osc) << "two claims in one tick";
}

TEST_F(ConversationSwitch, ConversationsWithoutAFriendSendNoFrame) {
  record_frames();
  open_conversation(*app, kFriend);
  // Drops the claim made for the friend, so a frame found below could only come from the sibling's
  // conversation.
  frames.clear();
  open_conversation(*app, kSibling);
  EXPECT_EQ(app->open_conversation, conversation_of(kSibling).token);
  EXPECT_TRUE(frames.empty()) << "a conversation with our own devices";

  // The number of contacts is the first index out of range.
  open_conversation(*app, app->contacts.size());
  EXPECT_FALSE(app->open_conversation) << "an index out of range closes the conversation";
  EXPECT_FALSE(app->draft_restore_pending);
  EXPECT_TRUE(frames.empty());
}

TEST_F(ConversationSwitch, OpeningDropsTheRowFilterAndTheMarkedAndDismissedRows) {
  record_frames();
  open_conversation(*app, kFriend);
  ConversationScreen& v = app->conversation_screen;
  // All three are set to something other than their defaults. The two row references carry the
  // token of the conversation being left, so they would name no row of the next one.
  v.row_filter = kFilterWaves;
  v.marked_row = RowRef{*app->open_conversation, 5, false};
  v.dismissed_row = RowRef{*app->open_conversation, 6, true};
  open_conversation(*app, kSibling);
  EXPECT_EQ(v.row_filter, kFilterAll);
  EXPECT_FALSE(v.marked_row);
  EXPECT_FALSE(v.dismissed_row);
}

TEST_F(ConversationSwitch, AGiveUpDropsOurClaimButNeverMovesTheHolder) {
  record_frames();
  open_conversation(*app, kFriend);
  // Fifty past our own claim, so the sibling's is the latest time known here. If ours was t, the
  // give-up has to carry t + 51, although the clock still reads t.
  const sync::BallHolder sibling{base::testing::filled(0x99), frame(0).osc + 50};
  app->attention.holder = sibling;
  sync::send_focus_claim(*app, false);
  EXPECT_EQ(app->attention.holder, sibling);
  EXPECT_FALSE(app->attention.claimed);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_FALSE(frame(1).act);
  EXPECT_EQ(frame(1).osc, sibling.osc + 1) << "later than every claim known here";
}

TEST_F(ConversationSwitch, ClaimTimesFollowEveryKnownClaimAndSaturate) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::uint64_t kU64Max = std::numeric_limits<std::uint64_t>::max();
  struct Case {
    const char* what;
    std::int64_t now;
    std::optional<std::uint64_t> ours;
    std::optional<std::int64_t> holder;
    // The expected time is the largest of the clock, our claim plus one and the holder's plus one,
    // held at kMax. With 500, 700 and 200 that is 701. Our claim is unsigned and can exceed what a
    // frame's signed time holds, hence the last case.
    std::int64_t want;
  } cases[] = {
      {"no claim known", 500, std::nullopt, std::nullopt, 500},
      {"the clock is later", 500, 100, 200, 500},
      {"ours is later than the clock", 500, 700, 200, 701},
      {"the holder's is the latest", 500, 700, 900, 901},
      {"a holder in the past", 500, std::nullopt, -40, 500},
      {"a sibling claim at the end of time", 500, 700, kMax, kMax},
      {"our own claim past what a frame carries", 500, kU64Max, std::nullopt, kMax},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sync::next_claim_time(c.now, c.ours, c.holder), c.want) << c.what;
  }

  // Through the claim: a sibling holding at the end of time does not send ours back to the start.
  record_frames();
  open_conversation(*app, kFriend);
  app->attention.holder = sync::BallHolder{base::testing::filled(0x99), kMax};
  sync::send_focus_claim(*app, true);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frame(1).osc, kMax);
  // At the end of time our claim can only equal the sibling's, and we still become the holder.
  EXPECT_EQ(app->attention.holder, (sync::BallHolder{our_device(), kMax}));
}

// Open, type, switch, come back, quit, start again on the same vault.
TEST_F(ConversationSwitch, AHalfThoughtWithALinkAndAReplySurvivesSwitchingQuitAndRestart) {
  record_frames();
  // The stored drafts are loaded before anything is opened, so this test does not depend on how a
  // late load meets typed text.
  load_in();
  open_conversation(*app, kFriend);
  // A draft is put back on a tick after the opening, not by the opening itself; the typing starts
  // once that is over.
  tick();
  // Three two-byte characters shown as a link, then the text.
  type("\u00e9\u00e8\u00ea half a thought");
  // Positions count characters, not bytes: the three letters take six bytes in UTF-8, yet the span
  // and the stored link end at 3.
  app->compose_box->replace_with_span(0, 3, "\u00e9\u00e8\u00ea", "https://e.example", theme::kLive, renderer);
  app->compose_refs.reply_to = 1234;
  tick();
  const Draft want{conversation_of(kFriend).token, 1234, std::nullopt, std::nullopt,
                   "\u00e9\u00e8\u00ea half a thought", {DraftLink{"https://e.example", 0, 3}}};

  open_conversation(*app, kSibling);
  EXPECT_EQ(app->compose_box->text(), "");
  EXPECT_FALSE(app->compose_refs.reply_to);
  EXPECT_EQ(stored(), std::vector<Draft>{want}) << "the switch writes the draft left";
  // Taken after stored() has drained the worker, so the write made by the switch is already in the
  // count.
  const std::uint64_t commits = store->commits();
  tick();
  open_conversation(*app, kFriend);  // the sibling's empty box changed nothing
  drain_worker();
  EXPECT_EQ(store->commits(), commits);
  tick();
  EXPECT_EQ(app->compose_box->text(), want.text);
  EXPECT_EQ(app->compose_refs.reply_to, 1234u);
  ASSERT_EQ(app->compose_box->spans.size(), 1u);
  EXPECT_EQ(app->compose_box->spans[0].replaced, "https://e.example");
  EXPECT_EQ(app->compose_box->spans[0].end, 3u);

  app->on_terminate();
  open_vault();
  // The reopened app needs its seams filled again, with the recorder in place.
  record_frames();
  load_in();
  open_conversation(*app, kFriend);
  tick();
  EXPECT_EQ(app->drafts, std::vector<Draft>{want});
  EXPECT_EQ(app->compose_box->text(), want.text);
  EXPECT_EQ(app->compose_refs.reply_to, 1234u);
  ASSERT_EQ(app->compose_box->spans.size(), 1u);
  EXPECT_EQ(app->compose_box->spans[0].start, 0u);
  EXPECT_EQ(app->compose_box->spans[0].end, 3u);

  // A reply alone is still a draft; with the reply gone too the entry is deleted.
  app->compose_box->clear();
  // The box is empty now but the reply remains, which is enough to keep a draft for this
  // conversation.
  tick();
  open_conversation(*app, kSibling);
  const Draft reply_only{want.token, 1234, std::nullopt, std::nullopt, "", {}};
  EXPECT_EQ(stored(), std::vector<Draft>{reply_only});
  open_conversation(*app, kFriend);
  tick();
  EXPECT_EQ(app->compose_refs.reply_to, 1234u);
  // The text was already empty in the restored draft, so dropping the references leaves nothing to
  // keep.
  app->compose_refs = {};
  tick();
  open_conversation(*app, kSibling);
  drain_worker();
  auto entry = h.vault->get(conversation::drafts_entry_key(*h.vault));
  // Two separate answers: the read itself must succeed, and the value it brings must be absent.
  ASSERT_TRUE(entry);
  EXPECT_FALSE(*entry) << "no draft left: the entry is deleted";
}

TEST_F(ConversationSwitch, ADraftTypedWhileTheLoadIsHeldWinsOverTheStoredOne) {
  ASSERT_TRUE(conversation::store_drafts(
      *h.vault, {Draft{conversation_of(kFriend).token, std::nullopt, std::nullopt, std::nullopt, "stored", {}}}));
  record_frames();
  // Held before the first tick, so the load that tick starts cannot finish while the user types.
  hold_worker();
  tick();
  open_conversation(*app, kFriend);
  tick();
  type("typed while loading");
  tick();
  // All drafts share one vault entry, so a write made before the load is in would replace stored
  // drafts nobody has read yet.
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  // The load now finishes with "stored" for this conversation. Two ticks give it every chance to
  // reach the box, and the typed text must still be there.
  release_hold();
  tick();
  tick();
  EXPECT_EQ(app->compose_box->text(), "typed while loading");
  open_conversation(*app, kSibling);
  // One entry, not two: the typed draft takes the place of the stored one for the same
  // conversation.
  ASSERT_EQ(stored().size(), 1u);
  EXPECT_EQ(stored()[0].text, "typed while loading");
}

}  // namespace
}  // namespace qorvat::ui
