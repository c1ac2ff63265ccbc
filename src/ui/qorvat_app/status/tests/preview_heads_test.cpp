// Previews and heads through the program's drain: decoded previews are
// installed (a failed one marked so it is not decoded again), the render's
// wants decode or fetch each blob once, heads load when their blob is here,
// are fetched when it is not, wait while the census does not know, fill every
// row that names them, and a head that would not read is asked for no more.

#include <gtest/gtest.h>

#include "attach_fixture.hpp"
#include "qorvat/ui/qorvat_app/status/attach_screen_drains.hpp"
#include "qorvat/storage/blob_census.hpp"

namespace qorvat::testing {
namespace {

using types::AttachKind;

// Replaces the decode job, the head job and the fetch request with recorders, so a test sees which
// blobs the drain asks for without decoding or sending anything. The recorded job lists are
// guarded by the mutex in `jobs`, since the jobs run on the worker while the test reads them.
class PreviewsAndHeads : public AttachTest {
 protected:
  void SetUp() override {
    AttachTest::SetUp();
    auto* r = &jobs;
    // Records the hash and sends no answer, so a blob posted here stays in previews_in_flight.
    app->attach_jobs.decode_preview = [r](ui::PreviewDecodeJob job) {
      std::lock_guard lock(r->mu);
      r->previews.push_back(job.hash);
    };
    app->attach_jobs.load_head = [this](ui::HeadLoadJob job) {
      {
        std::lock_guard lock(jobs.mu);
        jobs.heads.push_back(job.hash);
      }
      std::optional<ui::AttachHead> head;
      if (readable) head = ui::AttachHead{"beach.raw", {4, 4, 4}, filled(0xAF), AttachKind::RawImage};
      (void)job.results.send(ui::HeadResult{job.hash, std::move(head)});
    };
    app->attachment_requester = [this](ui::AppState&, std::size_t contact, const ui::AttachRequest& r) {
      asked.emplace_back(contact, r.blob);
    };
  }
  // One check posts the jobs, the worker runs them and the second check installs their results.
  // Tests that need to see the state in between call the steps themselves.
  void run_drain() {
    (void)ui::check_status_updates(*app);
    drain_worker();
    (void)ui::check_status_updates(*app);  // takes what the jobs answered
  }
  std::vector<types::Id32> decodes() {
    std::lock_guard lock(jobs.mu);
    return jobs.previews;
  }
  std::vector<types::Id32> head_loads() {
    std::lock_guard lock(jobs.mu);
    return jobs.heads;
  }
  // The probe is what turns an unknown blob into one known to be absent, and the drain treats the
  // two differently: an unknown head waits, an absent one is fetched.
  types::Id32 absent_blob(std::uint8_t v) {
    const types::Id32 hash = filled(v);
    EXPECT_EQ(storage::probe_blob_state(*app->services, hash), storage::kBlobAbsent);
    return hash;
  }
  ui::AttachQueues& queues() { return app->attach_queues; }
  types::Id32 friend_id() { return app->contacts[kFriend].id; }

  bool readable = true;
  std::vector<std::pair<std::size_t, types::Id32>> asked;
};

TEST_F(PreviewsAndHeads, DecodedPreviewsReplaceWhatWasThereAndAFailureIsMarked) {
  // Marks both as in flight as if their decodes had been posted; the results are then sent
  // straight into the channel, with no job behind them.
  queues().previews_in_flight = {filled(0xA1), filled(0xA2)};
  queues().images[filled(0xA1)] = types::PreviewPixels{1, 1, {7}};
  app->conversation_screen.layout.key = ui::RowLayoutKey{.text_size = 14};
  app->needs_redraw = false;
  ASSERT_TRUE(app->worker_channels->previews.tx.send({filled(0xA1), types::PreviewPixels{2, 1, {8, 9}}}));
  ASSERT_TRUE(app->worker_channels->previews.tx.send({filled(0xA2), std::nullopt}));
  (void)ui::check_status_updates(*app);
  EXPECT_TRUE(queues().previews_in_flight.empty());
  EXPECT_EQ(queues().images.at(filled(0xA1)), (types::PreviewPixels{2, 1, {8, 9}}));
  // A failure is kept as an entry without pixels. The entry alone is enough to stop another
  // decode, while a missing entry would let the next want post one.
  EXPECT_EQ(queues().images.at(filled(0xA2)), std::nullopt);
  // A new preview clears the layout key, so a layout made before it arrived is not taken as
  // current.
  EXPECT_FALSE(app->conversation_screen.layout.key);
  EXPECT_TRUE(app->needs_redraw);

  // Later wants of either post nothing.
  queues().preview_requests = {{true, friend_token(), filled(0xA1), false}, {true, friend_token(), filled(0xA2), false}};
  run_drain();
  EXPECT_TRUE(decodes().empty());
}

TEST_F(PreviewsAndHeads, WantsDecodeWhatIsHereAndFetchWhatIsNotEachOnce) {
  const types::Id32 token = conversation_of(kFriend).token;  // as the render names it
  queues().previews_in_flight = {filled(0xB0)};
  queues().preview_requests = {
      {true, friend_token(), filled(0xB1), true},    // decode, the file itself
      {true, friend_token(), filled(0xB1), true},    // the same again: in flight now
      {true, friend_token(), filled(0xB0), false},   // being decoded
      {false, token, filled(0xB2), false},           // fetch, by the conversation's token
      {false, friend_id(), filled(0xB3), false},       // fetch, by the contact's id
      {false, token, filled(0xB2), false},           // being fetched
      {false, friend_token(), filled(0xB4), true},   // no fetch for it
  };
  (void)ui::check_status_updates(*app);
  drain_worker();
  // Seven wants come to one decode and two fetches: 0xB1 is decoded once, 0xB2 and 0xB3 are
  // fetched once each, and 0xB0 and 0xB4 lead to nothing.
  EXPECT_EQ(decodes(), std::vector<types::Id32>{filled(0xB1)});
  EXPECT_TRUE(queues().previews_in_flight.contains(filled(0xB1)));
  EXPECT_EQ(asked, (std::vector<std::pair<std::size_t, types::Id32>>{{kFriend, filled(0xB2)}, {kFriend, filled(0xB3)}}));
  EXPECT_TRUE(app->blob_fetch_set.contains(filled(0xB2)));
  EXPECT_FALSE(app->blob_fetch_set.contains(filled(0xB4)));
  EXPECT_TRUE(queues().preview_requests.empty());

  // A want of a blob already being fetched asks nobody.
  queues().preview_requests = {{false, token, filled(0xB3), false}};
  run_drain();
  EXPECT_EQ(asked.size(), 2u);
}

// Calls the two serving steps directly on an application that has worker channels but no device
// key. Both lists have to be emptied all the same, with nothing marked as in flight or loading, or
// the wants would pile up from call to call.
TEST_F(PreviewsAndHeads, WithoutThisDevicesKeyWantsAndAsksAreDiscarded) {
  auto keyless = make_test_app(std::make_shared<services::Services>(h.vault, clock));
  keyless->worker_channels.emplace();
  keyless->attach_queues.preview_requests = {{true, {}, filled(0xC1), false}};
  keyless->head_asks = {{friend_id(), filled(0xC2)}};
  ui::StatusCall call;
  ui::serve_image_wants(*keyless, call);
  ui::serve_head_wants(*keyless, call);
  EXPECT_TRUE(keyless->attach_queues.preview_requests.empty());
  EXPECT_TRUE(keyless->attach_queues.previews_in_flight.empty());
  EXPECT_TRUE(keyless->head_asks.empty());
  EXPECT_TRUE(keyless->heads_loading.empty());
  EXPECT_FALSE(keyless->head_requests) << "no channel without asks to serve";
}

TEST_F(PreviewsAndHeads, OneLoadedHeadFillsEveryRowThatNamesIt) {
  const types::Id32 head = held_blob();
  // The head says RawImage. A sniffed Image does not override that, while a sniffed Text does, so
  // the two rows end with different kinds from the same head.
  app->sniffed_kinds[filled(0xD1)] = AttachKind::Image;  // a RawImage row keeps its kind
  app->sniffed_kinds[filled(0xD2)] = AttachKind::Text;   // the sniff wins
  for (std::uint8_t blob : {0xD1, 0xD2}) {
    MessageRow& row = add_row(kFriend, 200 + blob);
    row.file = conversation::RowFile{.file_hash = filled(blob), .file_head = head};
  }
  add_row(kFriend, 500).file = conversation::RowFile{.file_hash = filled(0xD3)};
  app->head_asks = {{friend_id(), head}, {friend_id(), head}};
  run_drain();
  EXPECT_EQ(head_loads(), std::vector<types::Id32>{head}) << "one load for two asks";
  EXPECT_TRUE(app->heads_loading.empty());
  std::vector<AttachKind> kinds;
  for (const MessageRow& row : conversation_of(kFriend).rows) {
    if (!row.file || row.file->file_head != head) continue;
    EXPECT_EQ(row.file->file_name, "beach.raw");
    EXPECT_EQ(row.attach_pv, (base::Bytes{4, 4, 4}));
    ASSERT_TRUE(row.attachment);
    EXPECT_EQ(row.attachment->attach_ph, filled(0xAF));
    kinds.push_back(types::attach_kind_from_byte(row.attachment->attach_kind));
  }
  // Kinds are gathered in row order: 0xD1 keeps RawImage and 0xD2 takes Text.
  EXPECT_EQ(kinds, (std::vector<AttachKind>{AttachKind::RawImage, AttachKind::Text}));
  EXPECT_TRUE(conversation_of(kFriend).rows.back().file->file_name.empty()) << "a row of another head";
}

TEST_F(PreviewsAndHeads, AHeadTheCensusDoesNotKnowWaitsThenOneNotHereIsFetched) {
  // This hash is never probed, so the census has no answer for it and the ask must neither load
  // nor fetch.
  const types::Id32 unknown = filled(0xE1);
  app->head_asks = {{friend_id(), unknown}};
  (void)ui::check_status_updates(*app);
  EXPECT_TRUE(app->heads_loading.empty());
  EXPECT_FALSE(app->blob_fetch_set.contains(unknown));
  EXPECT_TRUE(asked.empty());

  const types::Id32 absent = absent_blob(0xE2);
  // Two asks for the same absent head give one request and one log line, which names the head by
  // its first four bytes in hex.
  app->head_asks = {{friend_id(), absent}, {friend_id(), absent}};
  (void)ui::check_status_updates(*app);
  EXPECT_EQ(asked, (std::vector<std::pair<std::size_t, types::Id32>>{{kFriend, absent}}));
  EXPECT_EQ(log_lines_starting("attach: head"),
            std::vector<std::string>{"attach: head e2e2e2e2\u2026 not on this device \u2014 fetching it"});

  // Nobody to ask: the fetch is noted, nothing sent, now or later.
  const types::Id32 orphan = absent_blob(0xE3);
  // No contact has this id, yet the blob enters the fetch set. That entry is why the friend's
  // later ask sends nothing either and the count stays at one.
  app->head_asks = {{filled(0x5A), orphan}};
  (void)ui::check_status_updates(*app);
  app->head_asks = {{friend_id(), orphan}};
  (void)ui::check_status_updates(*app);
  EXPECT_TRUE(app->blob_fetch_set.contains(orphan));
  EXPECT_EQ(asked.size(), 1u);
}

TEST_F(PreviewsAndHeads, AnUnreadableHeadIsLoggedOnceAndNotAskedForAgain) {
  // Makes the recorder answer without a head, as for a blob that is here but does not parse.
  readable = false;
  const types::Id32 head = held_blob();
  MessageRow& row = add_row(kFriend, 300);
  row.file = conversation::RowFile{.file_hash = filled(0xF5), .file_name = "kept", .file_head = head};
  app->head_asks = {{friend_id(), head}};
  run_drain();
  // The first round put the hash into unreadable_heads, so this second ask posts no load and adds
  // no log line.
  app->head_asks = {{friend_id(), head}};
  run_drain();
  EXPECT_EQ(head_loads().size(), 1u);
  EXPECT_TRUE(app->unreadable_heads.contains(head));
  EXPECT_EQ(log_lines_starting("attach: head").size(), 1u);
  EXPECT_EQ(conversation_of(kFriend).rows.back().file->file_name, "kept") << "its rows stay as they were";
}

}  // namespace
}  // namespace qorvat::testing
