// The attachment frames through the program's drain: which device a piece may
// come from, the key it is opened with, the order of the refusals, the
// repeat guard of whole-blob requests, confirmations and progress snapshots.

#include <gtest/gtest.h>

#include "attach_fixture.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;

// Runs attachment frames through the handlers and reads back two things: the log lines that start
// with ATTACH: and the jobs that the fixture recorded.
class AttachFrames : public AttachTest {
 protected:
  std::vector<std::string> attach_lines() { return log_lines_starting("ATTACH:"); }
  // Takes jobs.mu itself, so the tests call it before they hold that lock.
  std::size_t served() {
    std::lock_guard lock(jobs.mu);
    return jobs.served.size();
  }
};

// One piece to deliver. The kind picks the frame type and is also the kind expected on the
// recorded job.
struct PieceCase {
  const char* name;
  std::string kind;
  std::uint8_t device;
  bool sibling_key;  // the fleet key; else the friendship's history key
};

TEST_F(AttachFrames, EachPieceFromAHeldDevicePostsOneJobUnderItsWireKey) {
  // This row names hash 0x61, which is where the photo.jpg expected on each job comes from.
  MessageRow& named = add_row(kFriend, 10);
  named.file = conversation::RowFile{.file_hash = filled(0x61), .file_size = 4, .file_name = "photo.jpg"};
  const PieceCase cases[] = {
      {"friend's blob", "blob", kFriendDev, false},
      {"friend's manifest", "manifest", kFriendDev, false},
      {"friend's chunk", "chunk", kFriendDev, false},
      // The chains share the token, yet a sibling's piece is keyed by the fleet.
      {"sibling's blob", "blob", kSiblingDev, true},
      {"sibling's chunk", "chunk", kSiblingDev, true},
  };
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Emptied for each case, so that the size check below counts the jobs of this piece alone.
      std::lock_guard lock(jobs.mu);
      jobs.received.clear();
    }
    if (c.kind == "blob") {
      apply(piece<ns::AttachBlobReceived>(c.device, 0x61, friend_token()));
    } else if (c.kind == "manifest") {
      apply(piece<ns::AttachManifestReceived>(c.device, 0x61, friend_token()));
    } else {
      auto u = piece<ns::AttachChunkReceived>(c.device, 0x61, friend_token());
      // Of the three frames the chunk alone is given an index here: its job must carry 7, the jobs
      // of the other two 0.
      u.idx = 7;
      apply(std::move(u));
    }
    std::lock_guard lock(jobs.mu);
    ASSERT_EQ(jobs.received.size(), 1u);
    const auto& got = jobs.received.front();
    EXPECT_EQ(got.kind, c.kind);
    EXPECT_EQ(got.hash, filled(0x61));
    EXPECT_EQ(got.wire_key, c.sibling_key ? fleet_key() : history_key());
    EXPECT_EQ(got.data, (base::Bytes{1, 2, 3, 0x61}));
    EXPECT_EQ(got.name, std::optional<std::string>("photo.jpg"));
    EXPECT_EQ(got.index, c.kind == "chunk" ? 7u : 0u);
  }
  // Accepted pieces write no line; the log is read once, after all five cases.
  EXPECT_TRUE(attach_lines().empty());
}

// The flags say which checks the piece would pass, and lines is the whole ATTACH: output expected.
// An empty list means the piece is refused in silence, as with a chunk of a held blob.
struct RefusalCase {
  const char* name;
  std::string kind;
  std::uint8_t device;
  bool held_blob;
  bool known_token;
  bool seed;
  std::vector<std::string> lines;
};

// Some cases break several rules at once, and the line that appears shows which check ran first.
// The stranger's manifest is of a held blob, has an unknown token and no seed, yet it is refused
// for its device.
TEST_F(AttachFrames, RefusalsComeInTheTablesOrderEachWithItsLine) {
  const conversation::Id32 held = held_blob();
  const RefusalCase cases[] = {
      {"blob from a stranger", "blob", 0x77, false, true, true,
       {"ATTACH: blob from unknown device \u2014 dropped"}},
      {"manifest from a stranger", "manifest", 0x77, true, false, false,
       {"ATTACH: manifest from unknown device \u2014 dropped"}},
      {"chunk from a stranger", "chunk", 0x77, true, false, true,
       {"ATTACH: chunk from unknown device \u2014 dropped"}},
      // The held check comes before the key check.
      {"manifest of a held blob without a key", "manifest", kFriendDev, true, false, true,
       {"ATTACH: manifest for a blob already held here \u2014 ignored"}},
      {"chunk of a held blob", "chunk", kFriendDev, true, true, true, {}},
      {"blob of a conversation without a key", "blob", kFriendDev, false, false, true,
       {"ATTACH: no wire key / no session for the blob's conversation \u2014 dropped"}},
      {"manifest without a session", "manifest", kFriendDev, false, true, false,
       {"ATTACH: no wire key / no session for the manifest's conversation \u2014 dropped"}},
      {"chunk of a conversation without a key", "chunk", kFriendDev, false, false, true,
       {"ATTACH: no wire key / no session for the chunk's conversation \u2014 dropped"}},
  };
  // Kept aside because some cases clear the seed; it is put back after each case so that the next
  // one starts complete.
  const auto seed = app->identity.user_identity_seed;
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    const types::Id32 tok = c.known_token ? friend_token() : filled(0x99);
    const std::uint8_t hash = c.held_blob ? held[0] : 0x62;
    // The piece is built from a single hash byte, so for a held blob the full hash is written in
    // afterwards. Matching the first byte alone would not make it the held blob.
    auto with_hash = [&](auto u) {
      if (c.held_blob) u.hash = held;
      return u;
    };
    // Without the seed the gate stays shut: the arm is run as the pass would.
    if (!c.seed) app->identity.user_identity_seed.reset();
    ui::StatusCall call;
    ns::StatusUpdate u = c.kind == "blob"       ? ns::StatusUpdate(with_hash(piece<ns::AttachBlobReceived>(c.device, hash, tok)))
                         : c.kind == "manifest" ? ns::StatusUpdate(with_hash(piece<ns::AttachManifestReceived>(c.device, hash, tok)))
                                                : ns::StatusUpdate(with_hash(piece<ns::AttachChunkReceived>(c.device, hash, tok)));
    // The handler is found by the variant's index, so the table has to follow the order of the
    // alternatives in StatusUpdate.
    app->status_handlers[u.index()](*app, call, u);
    app->identity.user_identity_seed = seed;
    // The worker is drained before the check, so that a job posted in spite of the refusal would
    // be seen in the recorded list.
    drain_worker();
    EXPECT_EQ(attach_lines(), c.lines);
    std::lock_guard lock(jobs.mu);
    EXPECT_TRUE(jobs.received.empty());
  }
}

// On the test's clock the requests come at 0, 9, 10 and 19 seconds: accepted, ignored, accepted,
// ignored. The one at 10 passes because the ignored repeat at 9 did not renew the time; the one at
// 19 fails because the accepted one at 10 did.
TEST_F(AttachFrames, AWholeBlobRequestAgainWithinTenSecondsIsIgnoredThenServedAndRenewed) {
  apply(request(0x63));
  ASSERT_EQ(served(), 1u);
  clock.advance(9s);
  apply(request(0x63));
  EXPECT_EQ(served(), 1u);
  EXPECT_EQ(attach_lines(),
            std::vector<std::string>{"ATTACH: the same request again within 10 s \u2014 already being served, ignored"});
  clock.advance(1s);
  apply(request(0x63));
  EXPECT_EQ(served(), 2u) << "10 s after the first it is accepted again";
  clock.advance(9s);
  apply(request(0x63));
  EXPECT_EQ(served(), 2u) << "its time was renewed";
  // Another device asking for the same blob is its own request.
  apply(request(0x63, std::nullopt, kSiblingDev));
  // The guard goes by hash and device together, so the sibling is served although the friend's
  // request for this hash is still recent.
  EXPECT_EQ(served(), 3u);
  std::lock_guard lock(jobs.mu);
  // The seal key follows the requester: the history key for the friend, the fleet key for the
  // sibling.
  EXPECT_EQ(jobs.served.front().seal_key, history_key());
  EXPECT_EQ(jobs.served.back().seal_key, fleet_key());
}

// A request that lists chunks asks for part of a blob. Both identical ones are served with no time
// between them, and neither leaves an entry that could block a later request for the whole blob.
TEST_F(AttachFrames, ChunkListsAreNeverRepeatGuardedAndLeaveTheRecentRequestsAlone) {
  apply(request(0x64, base::Bytes{0, 1}));
  apply(request(0x64, base::Bytes{0, 1}));
  EXPECT_EQ(served(), 2u);
  EXPECT_TRUE(app->recent_attach_requests.empty());
  std::lock_guard lock(jobs.mu);
  EXPECT_EQ(jobs.served.front().want, std::optional<base::Bytes>(base::Bytes{0, 1}));
}

// The requests come at 0, 1 and 60 seconds. When the third is accepted, 0x65 is exactly 60 seconds
// old and goes, while 0x66 at 59 seconds stays, so the limit itself counts as expired.
TEST_F(AttachFrames, AnEntrySixtySecondsOldGoesAtTheNextAcceptedRequest) {
  apply(request(0x65));
  clock.advance(1s);
  apply(request(0x66));
  clock.advance(59s);
  apply(request(0x67));
  EXPECT_EQ(app->recent_attach_requests.size(), 2u) << "0x65 is 60 s old, 0x66 59 s";
  EXPECT_FALSE(app->recent_attach_requests.contains({filled(0x65), filled(kFriendDev)}));
  // A refused repeat prunes nothing.
  clock.advance(1s);
  // At 61 seconds 0x66 has reached 60 seconds as well, yet it stays, since this repeat of 0x67
  // comes one second after the first and is refused.
  apply(request(0x67));
  EXPECT_TRUE(app->recent_attach_requests.contains({filled(0x66), filled(kFriendDev)}));
}

TEST_F(AttachFrames, RequestsFromStrangersAreIgnoredAndTheRelayCopyFollowsTheLan) {
  apply(request(0x68, std::nullopt, 0x77));
  EXPECT_EQ(served(), 0u);
  EXPECT_EQ(attach_lines(), std::vector<std::string>{"ATTACH: request from unknown device \u2014 ignored"});
  // A stranger's request leaves no entry behind, so strangers cannot fill the table.
  EXPECT_TRUE(app->recent_attach_requests.empty());

  apply(request(0x69, base::Bytes{3}));  // the friend has no LAN address
  // With a LAN address on the contact the same request no longer asks for a relay copy. Chunk
  // lists are used here because the repeat guard would swallow a second request for the whole
  // blob.
  app->contacts[kFriend].lan_ip = network::Ipv4Octets{192, 168, 1, 9};
  apply(request(0x69, base::Bytes{3}));
  auto blind = request(0x69, base::Bytes{3});
  // The contact still has its LAN address; the zero source address alone brings the relay copy
  // back.
  blind.from = network::SocketAddr::v4({0, 0, 0, 0}, 0);
  apply(std::move(blind));
  std::lock_guard lock(jobs.mu);
  ASSERT_EQ(jobs.served.size(), 3u);
  EXPECT_TRUE(jobs.served[0].relay_copy);
  EXPECT_FALSE(jobs.served[1].relay_copy);
  EXPECT_TRUE(jobs.served[2].relay_copy) << "a source without an address";
}

// A snapshot replaces the stored list instead of adding to it: after 3 and 9 in one pass there is
// one transfer, at 9.
TEST_F(AttachFrames, TwoProgressSnapshotsInOnePassLeaveTheLater) {
  auto snapshot = [](std::uint32_t done) {
    ns::AttachProgress p;
    p.transfers.push_back({network::SocketAddr::v4({10, 0, 0, 2}, 4383), done, 40, false, std::nullopt});
    return p;
  };
  app->screen = ui::Screen::conversation();
  std::vector<ns::StatusUpdate> two;
  two.emplace_back(snapshot(3));
  two.emplace_back(snapshot(9));
  apply(std::move(two));
  ASSERT_EQ(app->attach_progress.size(), 1u);
  EXPECT_EQ(app->attach_progress.front().done, 9u);
  EXPECT_TRUE(last_changed);

  app->screen = ui::Screen::settings(0);
  // Cleared first, because the pass on the conversation screen may have set it and the check below
  // would then prove nothing.
  app->needs_redraw = false;
  apply(snapshot(12));
  EXPECT_EQ(app->attach_progress.front().done, 12u) << "stored";
  EXPECT_FALSE(last_changed);
  EXPECT_FALSE(app->needs_redraw) << "no redraw off the conversation screen";
}

TEST_F(AttachFrames, AConfirmationMarksTheBlobHeldAndEndsItsFirstAwaitedPush) {
  // Hash 0x6A is awaited twice, with values 1 and 3. One confirmation must take out the first of
  // them and leave the other, with the order kept.
  app->attach_pushes = {{filled(0x6A), 1}, {filled(0x6B), 2}, {filled(0x6A), 3}};
  auto have = [](std::uint8_t device) {
    ns::AttachHaveReceived u;
    u.frame.tok = filled(0x31);
    u.frame.hash = filled(0x6A);
    u.frame.sender = filled(device);
    return u;
  };
  // A layout key is set so that its removal can be seen: it must outlast the stranger's frame and
  // be gone after the friend's, which makes the rows lay out anew.
  app->conversation_screen.layout.key = ui::RowLayoutKey{.text_size = 14};
  apply(have(0x77));
  EXPECT_TRUE(app->peer_held_attachments.empty()) << "a stranger's word counts for nothing";
  EXPECT_EQ(app->attach_pushes.size(), 3u);
  EXPECT_TRUE(app->conversation_screen.layout.key);

  apply(have(kFriendDev));
  EXPECT_TRUE(app->peer_held_attachments.contains(filled(0x6A)));
  EXPECT_EQ(app->attach_pushes, (std::vector<ui::AttachPush>{{filled(0x6B), 2}, {filled(0x6A), 3}}));
  EXPECT_FALSE(app->conversation_screen.layout.key);
  EXPECT_TRUE(last_changed);
}

struct GrantCase {
  const char* name;
  std::uint8_t device;
  std::optional<std::size_t> row_of;  // the contact whose conversation names the hash
  bool served;
};

// A sibling needs no row at all. A friend needs a row in its own conversation, and a row in
// another contact's conversation does not count for it.
TEST_F(AttachFrames, ABlobIsServedToASiblingOrToAFriendWhoseConversationNamesIt) {
  const GrantCase cases[] = {
      {"the friend, its own row", kFriendDev, kFriend, true},
      {"the friend, no row", kFriendDev, std::nullopt, false},
      {"the friend, a row of the sibling's conversation only", kFriendDev, kSibling, false},
      {"the sibling, no row", kSiblingDev, std::nullopt, true},
  };
  std::uint8_t hash = 0x80;
  for (const GrantCase& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // A fresh hash for each case keeps the rows and the recent requests of the earlier cases from
    // deciding this one.
    ++hash;
    if (c.row_of) name_in_row(*c.row_of, filled(hash));
    // Served jobs pile up over the cases, so the growth is compared and not the total.
    const std::size_t before = served();
    apply(request(hash, std::nullopt, c.device, false));
    ASSERT_EQ(served(), before + (c.served ? 1 : 0));
    if (c.served) {
      std::lock_guard lock(jobs.mu);
      EXPECT_EQ(jobs.served.back().hash, filled(hash));
      EXPECT_EQ(jobs.served.back().to_sibling, c.device == kSiblingDev);
      EXPECT_TRUE(attach_lines().empty());
    } else {
      EXPECT_EQ(attach_lines(),
                std::vector<std::string>{"ATTACH: request for a blob the requester has no right to \u2014 refused"});
      EXPECT_FALSE(app->recent_attach_requests.contains({filled(hash), filled(c.device)})) << "a refusal is not remembered";
    }
  }
}

// Any one of three places is enough to make a piece solicited: a row, the fetch table or the
// requested set. A piece that none of them names still reaches the worker, with the flag false.
TEST_F(AttachFrames, APieceIsSolicitedOnlyWhenARowOrAPendingFetchNamesItsHash) {
  name_in_row(kFriend, filled(0x91));
  app->blob_fetches.emplace(filled(0x92), ui::BlobFetch{app->clock().monotonic_now(), app->contacts[kFriend].id, 1});
  app->blob_fetch_set.insert(filled(0x93));
  const types::Id32 tok = friend_token();
  apply(piece<ns::AttachBlobReceived>(kFriendDev, 0x91, tok));
  apply(piece<ns::AttachBlobReceived>(kFriendDev, 0x92, tok));
  apply(piece<ns::AttachChunkReceived>(kFriendDev, 0x93, tok));
  apply(piece<ns::AttachManifestReceived>(kFriendDev, 0x94, tok));
  std::lock_guard lock(jobs.mu);
  ASSERT_EQ(jobs.received.size(), 4u);
  EXPECT_TRUE(jobs.received[0].solicited) << "a row";
  EXPECT_TRUE(jobs.received[1].solicited) << "the fetch table";
  EXPECT_TRUE(jobs.received[2].solicited) << "the requested set";
  EXPECT_FALSE(jobs.received[3].solicited) << "nothing names it";
}

TEST_F(AttachFrames, AnAskIsRecordedOnTheFetchTableAndItsCountStopsAt255) {
  const types::Id32 friend_id = app->contacts[kFriend].id;
  ui::note_attachment_ask(*app, filled(0xA1), friend_id);
  EXPECT_EQ(app->blob_fetches.at(filled(0xA1)), (ui::BlobFetch{app->clock().monotonic_now(), friend_id, 1}));
  // The entry starts at 254 with another contact and an empty time. The first ask brings it to 255
  // and the second leaves it there, while both still write the friend and the current time.
  app->blob_fetches[filled(0xA2)] = ui::BlobFetch{{}, app->contacts[kSibling].id, 254};
  clock.advance(20s);
  for (int i = 0; i < 2; ++i) ui::note_attachment_ask(*app, filled(0xA2), friend_id);
  EXPECT_EQ(app->blob_fetches.at(filled(0xA2)), (ui::BlobFetch{app->clock().monotonic_now(), friend_id, 255}));
}

// The search has to step over a row without a file, then take the first match in order, although a
// later row gives the same hash another name.
TEST(AttachNames, TheFirstRowCarryingTheHashNamesIt) {
  conversation::Conversation a, b;
  MessageRow plain, first, second;
  first.file = conversation::RowFile{.file_hash = filled(1), .file_name = "first.png"};
  second.file = conversation::RowFile{.file_hash = filled(1), .file_name = "second.png"};
  a.rows = {plain};
  b.rows = {first, second};
  const conversation::Conversation both[] = {a, b};
  EXPECT_EQ(ui::attachment_name_for_hash(both, filled(1)), std::optional<std::string>("first.png"));
  EXPECT_EQ(ui::attachment_name_for_hash(both, filled(2)), std::nullopt);
}

}  // namespace
}  // namespace qorvat::testing
