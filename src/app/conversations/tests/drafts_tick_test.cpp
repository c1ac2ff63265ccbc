// Drafts in the tick: the load off the UI thread, taking it in under what was
// typed meanwhile, the restore after a switch, and the write 60 s after the
// first unsaved edit, at once when a draft was cleared, and at quit.

#include <gtest/gtest.h>

#include "conversation_app_testing.hpp"
#include "qorvat/conversation/drafts.hpp"

namespace qorvat::ui {
namespace {

using conversation::Draft;
using conversation::DraftLink;
using namespace std::chrono_literals;

// Takes drafts through their whole life across ticks, with a clock the tests move and a worker
// they can hold or drain. One tick posts the load, the worker reads the vault, and a later tick
// merges the result into app->drafts and sets drafts_loaded. Typed text reaches app->drafts on the
// next tick, which also sets drafts_dirty_since, the time the delayed write counts from. Tests
// compare three things: the drafts in memory, the record in the vault and the store's commit
// count.
class DraftsTick : public testing::ConversationAppTest {
 protected:
  conversation::Id32 token_of(std::size_t contact) { return conversation_of(contact).token; }
  // A draft belongs to a conversation by its token, not by the contact's index.
  Draft draft_for(std::size_t contact, std::string text) {
    Draft d;
    d.token = token_of(contact);
    d.text = std::move(text);
    return d;
  }
  void keep(const std::vector<Draft>& drafts) { ASSERT_TRUE(conversation::store_drafts(*h.vault, drafts)); }
  // Drains the worker first, so a write just posted has reached the vault before it is read back.
  // EXPECT_TRUE is used because a fatal assertion cannot stand in a function that returns a value.
  std::vector<Draft> stored() {
    drain_worker();
    auto got = conversation::load_drafts(*h.vault);
    EXPECT_TRUE(got);
    return got.value_or(std::vector<Draft>{});
  }
  // Changes the compose box only; app->drafts learns of it from a tick or from a save such as the
  // one at quit.
  void type(std::string_view text) { app->compose_box->insert_str(text, renderer); }
  // Starts the load, lets it run and takes it in.
  void load_in() {
    tick();
    drain_worker();
    tick();
    ASSERT_TRUE(app->drafts_loaded);
  }
};

TEST_F(DraftsTick, TypingDuringTheLoadIsKeptAndWrittenOnceTheLoadIsTakenIn) {
  keep({draft_for(kFriend, "stored for the friend"), draft_for(kSibling, "stored for the sibling")});
  open_conversation_of(kFriend);
  // The hold must come before the tick that posts the load, otherwise the load could finish before
  // anything is typed.
  hold_worker();
  tick();
  EXPECT_TRUE(app->drafts_loading());
  type("typed meanwhile");
  tick();
  ASSERT_EQ(app->drafts.size(), 1u);
  EXPECT_TRUE(app->drafts_dirty_since);
  EXPECT_EQ(app->durable_writes->pending(), 0u);  // nothing written before the load

  release_hold();
  tick();
  EXPECT_TRUE(app->drafts_loaded);
  // The tick that takes the load in also posts the overdue write, without any move of the clock,
  // so the dirty mark is already gone.
  EXPECT_FALSE(app->drafts_dirty_since);
  // Merged by conversation: typed text wins over the stored draft for the friend, and the
  // sibling's stored draft is kept. Losing it here would erase it from the vault with the next
  // write.
  const std::vector<Draft> want = {draft_for(kFriend, "typed meanwhile"), draft_for(kSibling, "stored for the sibling")};
  EXPECT_EQ(app->drafts, want);
  EXPECT_EQ(stored(), want);
}

TEST_F(DraftsTick, OneCharacterIsWrittenSixtySecondsLaterNotBefore) {
  open_conversation_of(kFriend);
  load_in();
  const std::uint64_t before = store->commits();
  type("x");
  // The clock moves only when the test advances it, so this is also the time the next tick sees
  // for the edit.
  const auto first_edit = clock.monotonic_now();
  tick();
  EXPECT_EQ(app->next_wake(), first_edit + 60s);  // the loop wakes for the write
  app->compose_box->caret = 0;  // a caret move alone changes no draft
  // 59.9 s and then another 0.1 s make exactly 60 s: the write is due at the limit itself, not
  // after it.
  clock.advance(59'900ms);
  tick();
  drain_worker();
  EXPECT_EQ(store->commits(), before);
  clock.advance(100ms);
  tick();
  EXPECT_EQ(stored(), std::vector<Draft>{draft_for(kFriend, "x")});
  EXPECT_EQ(store->commits(), before + 1);
  // With nothing unsaved there is no reason left to wake.
  EXPECT_FALSE(app->next_wake());
}

TEST_F(DraftsTick, TypingForFiftyNineSecondsGivesOneWrite) {
  open_conversation_of(kFriend);
  load_in();
  const std::uint64_t before = store->commits();
  std::string typed;
  // Keystrokes fall at 0 to 59 s and the loop leaves the clock at 60 s. The delay counts from the
  // first edit, so steady typing cannot put the write off.
  for (int s = 0; s < 60; ++s) {
    type("a");
    typed += "a";
    tick();
    clock.advance(1s);
  }
  tick();  // 60 s after the first keystroke; the last one was at 59 s
  // A further 60 s would expose a second write scheduled by the later keystrokes; the commit count
  // must stay at one.
  clock.advance(60s);
  tick();
  EXPECT_EQ(stored(), std::vector<Draft>{draft_for(kFriend, typed)});
  EXPECT_EQ(store->commits(), before + 1);
}

TEST_F(DraftsTick, ClearingADraftWritesInTheSameTick) {
  keep({draft_for(kFriend, "to be cleared")});
  open_conversation_of(kFriend);
  // Set before the load: the restore waits until the drafts are there and then fills the box.
  app->draft_restore_pending = true;
  load_in();
  ASSERT_EQ(app->compose_box->text(), "to be cleared");
  app->compose_box->clear();
  tick();
  // The clock has not moved since the clearing, so this write did not wait for the 60 s.
  EXPECT_FALSE(app->drafts_dirty_since);
  EXPECT_TRUE(stored().empty());
}

TEST_F(DraftsTick, ASwitchRestoresTextLinksAndReferencesAndSchedulesNoWrite) {
  Draft with_links = draft_for(kFriend, "read \u00e9ach link here");
  // Link positions count characters, not bytes: the accented letter takes two bytes in UTF-8, yet
  // the second word is 5 to 9. The text has 19 characters, so the link at 30 to 34 lies outside
  // it.
  with_links.links = {{"https://one.example", 0, 4}, {"https://two.example", 5, 9}, {"https://gone.example", 30, 34}};
  with_links.reply_to = 1234;
  with_links.react_to = 99;
  keep({with_links});
  load_in();
  const std::uint64_t before = store->commits();

  open_conversation_of(kFriend);
  app->draft_restore_pending = true;
  tick();
  EXPECT_FALSE(app->draft_restore_pending);
  EXPECT_EQ(app->compose_box->text(), "read \u00e9ach link here");
  const auto& spans = app->compose_box->spans;
  ASSERT_EQ(spans.size(), 2u);  // the link past the text's end is dropped
  EXPECT_EQ(spans[0].replaced, "https://one.example");
  EXPECT_EQ(spans[1].start, 5u);
  EXPECT_EQ(spans[1].end, 9u);
  EXPECT_EQ(app->compose_refs, (ComposeRefs{1234, std::nullopt, 99}));
  // One more tick compares the restored box with its draft; a difference would wrongly count as an
  // edit.
  tick();
  EXPECT_FALSE(app->drafts_dirty_since);

  // A conversation without a draft leaves the box as it is.
  open_conversation_of(kSibling);
  app->draft_restore_pending = true;
  tick();
  // The friend's text is still in the box, but it must not become a draft of the sibling's
  // conversation: there is still one draft and no new commit.
  tick();
  EXPECT_EQ(app->compose_box->text(), "read \u00e9ach link here");
  EXPECT_FALSE(app->drafts_dirty_since);
  EXPECT_EQ(app->drafts.size(), 1u);
  drain_worker();
  EXPECT_EQ(store->commits(), before);
}

TEST_F(DraftsTick, AnUnreadableRecordIsLoggedOnceAndReplacedByTheNextWrite) {
  // The vault can read this entry, but its content does not parse as drafts. This differs from a
  // failed read, which must leave the stored record alone.
  ASSERT_TRUE(h.vault->put(conversation::drafts_entry_key(*h.vault), base::testing::text("not a document")));
  open_conversation_of(kFriend);
  load_in();
  tick();
  const auto lines = lines_starting("STORAGE: drafts unreadable");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("STORAGE: drafts unreadable \u2014 starting empty, the next write replaces them: "
                                   "Parse: drafts failed verified read: "))
      << lines[0];
  type("fresh");
  tick();
  clock.advance(60s);
  tick();
  EXPECT_EQ(stored(), std::vector<Draft>{draft_for(kFriend, "fresh")});
}

TEST_F(DraftsTick, AfterReopeningTheVaultTheLastWrittenDraftsComeBack) {
  open_conversation_of(kFriend);
  load_in();
  type("first");
  tick();
  clock.advance(60s);
  tick();
  type(" and second");
  tick();
  clock.advance(60s);
  tick();
  // The second write has to reach the vault before the vault is opened again.
  drain_worker();

  open_vault();
  open_conversation_of(kFriend);
  app->draft_restore_pending = true;
  load_in();
  EXPECT_EQ(app->compose_box->text(), "first and second");
}

TEST_F(DraftsTick, QuitWritesWhatIsUnsavedBeforeTheWorkersEnd) {
  open_conversation_of(kFriend);
  load_in();
  type("typed just before quitting");
  // Quitting must take the text from the compose box itself, since no tick has turned it into a
  // draft.
  app->on_terminate();  // no tick in between
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  // Read directly and not through stored(), whose drain could finish a write that the quit had
  // left waiting.
  auto got = conversation::load_drafts(*h.vault);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, std::vector<Draft>{draft_for(kFriend, "typed just before quitting")});
}


// The seal worker ends; later posts are refused until a new one is started.
class DraftsFaults : public DraftsTick {
 protected:
  void refuse_posts() { app->seal_worker.finish(); }
  void accept_posts() { app->seal_worker = qorvat::app::spawn_job_worker("test-seal"); }
};

TEST_F(DraftsFaults, ALoadThatCannotBePostedIsLoggedOnceAndRetriedOnTheNextTick) {
  keep({draft_for(kFriend, "stored")});
  refuse_posts();
  tick();
  // The second tick tries and is refused again, but the log must not repeat the line.
  tick();
  EXPECT_FALSE(app->drafts_loading()) << "a refused load leaves nothing waiting";
  EXPECT_FALSE(app->drafts_loaded);
  EXPECT_EQ(lines_starting("STORAGE: drafts not loaded").size(), 1u);
  accept_posts();
  // The clock is not advanced: a refused post is tried again on the next tick, unlike a vault
  // error, which waits for kDraftsLoadRetry.
  load_in();
  EXPECT_EQ(app->drafts, std::vector<Draft>{draft_for(kFriend, "stored")});
}

TEST_F(DraftsFaults, AVaultErrorOnLoadKeepsTheStoredDraftsAndALaterLoadTakesThem) {
  const std::vector<Draft> kept = {draft_for(kFriend, "stored before"), draft_for(kSibling, "and this")};
  keep(kept);
  open_vault();  // the next start: the drafts are not in the vault handle's cache
  open_conversation_of(kFriend);
  hold_worker();
  tick();  // the load waits behind the hold; the next read the vault serves fails
  // Planned only after the tick, so that a read made by the tick itself cannot use up the fault.
  h.service->plan(yelb::Fault::error(yelb::RequestKind::get, "disk read failed"));
  release_hold();
  tick();
  EXPECT_FALSE(app->drafts_loaded);
  EXPECT_FALSE(app->drafts_loading());
  const auto lines = lines_starting("STORAGE: drafts not loaded");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("disk read failed"), std::string::npos) << lines[0];
  // A failed read must not pass for an unreadable record, because that path starts empty and lets
  // the next write replace what is stored.
  EXPECT_TRUE(lines_starting("STORAGE: drafts unreadable").empty());

  // Typed meanwhile, and an edge: nothing may replace the stored record yet.
  type("typed meanwhile");
  tick();
  save_open_draft(*app);  // the edge of a lost focus
  drain_worker();
  EXPECT_EQ(conversation::load_drafts(*h.vault).value_or(std::vector<Draft>{}), kept);
  // The wake is set for the load's retry and not for the 60 s write, since no write may happen
  // before the load is in.
  EXPECT_EQ(app->next_wake(), clock.monotonic_now() + kDraftsLoadRetry);

  clock.advance(kDraftsLoadRetry);
  tick();
  drain_worker();
  tick();
  ASSERT_TRUE(app->drafts_loaded);
  const std::vector<Draft> merged = {draft_for(kFriend, "typed meanwhile"), draft_for(kSibling, "and this")};
  EXPECT_EQ(app->drafts, merged);
  EXPECT_EQ(stored(), merged);
  EXPECT_EQ(lines_starting("STORAGE: drafts not loaded").size(), 1u);
}

TEST_F(DraftsFaults, AWriteThatCannotBePostedStaysDirtyAndTheNextEdgeWritesIt) {
  open_conversation_of(kFriend);
  load_in();
  type("kept through a refused write");
  tick();
  refuse_posts();
  save_open_draft(*app);
  EXPECT_TRUE(app->drafts_dirty_since) << "the refused write keeps the drafts unsaved";
  // A refused write must not be counted as pending, or quitting could wait for something that
  // never runs.
  EXPECT_EQ(app->durable_writes->pending(), 0u);
  save_open_draft(*app);
  EXPECT_EQ(lines_starting("STORAGE: drafts write not posted (1 draft(s) stay in RAM").size(), 1u);
  // The fallback holds one draft on purpose: a failed read then gives a list that is not empty and
  // fails the check, instead of passing as nothing stored.
  EXPECT_TRUE(conversation::load_drafts(*h.vault).value_or(std::vector<Draft>{draft_for(kSibling, "?")}).empty());

  accept_posts();
  // Still no move of the clock: the edge writes at once because the drafts stayed dirty.
  save_open_draft(*app);
  EXPECT_FALSE(app->drafts_dirty_since);
  EXPECT_EQ(stored(), std::vector<Draft>{draft_for(kFriend, "kept through a refused write")});
}

}  // namespace
}  // namespace qorvat::ui
