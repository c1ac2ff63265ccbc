// The storage and preparation results through the program's drain: progress
// and completion of chunked attachments, the kinds our sniff settles, the
// attach_have to the sender, and prepared attachments becoming rows that go to
// the friend.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "attach_fixture.hpp"
#include "qorvat/network/wire/frame_catalogue.hpp"
#include "qorvat/app/network_events/drain_steps.hpp"

namespace qorvat::testing {
namespace {

using types::AttachKind;

// Plays the storage worker: results are put into its channel and one status pass takes them, after
// which the tests look at the log, the progress table and the frames that went out.
class AttachResults : public AttachTest {
 protected:
  // The token, the sending device and its address are fixed to the friend's, and haves() checks
  // the outgoing frames against that same device and address.
  ui::BlobStoreResult result(std::uint8_t hash, std::variant<ui::StoreProgress, ui::ChunkStored, ui::BlobStored> what,
                             std::optional<AttachKind> sniffed = std::nullopt) {
    return ui::BlobStoreResult{friend_token(), filled(hash), filled(kFriendDev),
                               network::SocketAddr::v4({203, 0, 113, 9}, 4383), what, sniffed};
  }
  // The whole batch is queued before the pass runs, so the results are met together, in the order
  // given.
  void deliver(std::vector<ui::BlobStoreResult> results) {
    for (auto& r : results) ASSERT_TRUE(app->worker_channels->blob_stores.tx.send(std::move(r)));
    (void)ui::check_status_updates(*app);
  }
  // Frames that do not parse as attach_have are passed over, so other traffic does not disturb the
  // counts. Each one that does parse must go to the device and address the blob came from.
  std::vector<network::wire::AttachHaveFrame> haves() {
    std::vector<network::wire::AttachHaveFrame> out;
    for (const auto& r : sent()) {
      auto f = network::wire::parse_attach_have(r.frame);
      if (!f) continue;
      EXPECT_EQ(r.recipient_key, filled(kFriendDev));
      EXPECT_EQ(r.relay_keys, (std::vector<std::array<std::uint8_t, 32>>{filled(kFriendDev)}));
      EXPECT_EQ(r.addr, network::SocketAddr::v4({203, 0, 113, 9}, 4383));
      EXPECT_FALSE(r.alt);
      out.push_back(*f);
    }
    return out;
  }
  // Null means the table has no entry for the hash. The pointer leads into the table, so it is
  // fetched anew after each delivery, which may remove the entry.
  const ui::TransferCount* progress(std::uint8_t hash) {
    const auto& t = app->attach_queues.transfers;
    const auto it = t.find(filled(hash));
    return it == t.end() ? nullptr : &it->second;
  }
};

TEST_F(AttachResults, ChunksOfFortyLogEverySixteenthAndTheLastCompletesIt) {
  std::vector<ui::BlobStoreResult> chunks;
  // Indexes run from 0 to 39, and the last flag is set on index 39 alone.
  for (std::uint32_t i = 0; i < 40; ++i) chunks.push_back(result(0x71, ui::ChunkStored{i, 40, i == 39}));
  // Stop after chunk 32 to see the progress the screen draws.
  deliver({chunks.begin(), chunks.begin() + 33});
  // Chunks 0 to 32 are in, so 33 of 40 are held and the entry still exists.
  ASSERT_NE(progress(0x71), nullptr);
  EXPECT_EQ(progress(0x71)->done, 33u);
  EXPECT_EQ(progress(0x71)->total, 40u);
  EXPECT_TRUE(haves().empty()) << "nothing is whole yet";
  deliver({chunks.begin() + 33, chunks.end()});
  // A line is written for indexes 0, 16 and 32, which are printed counting from one. Index 39 gets
  // no line of its own here, as the completion line below speaks for it.
  EXPECT_EQ(log_lines_starting("ATTACH: chunk "),
            (std::vector<std::string>{"ATTACH: chunk 1 of 40 stored", "ATTACH: chunk 17 of 40 stored",
                                      "ATTACH: chunk 33 of 40 stored"}));
  EXPECT_EQ(log_lines_starting("ATTACH: chunked"),
            std::vector<std::string>{"ATTACH: chunked blob complete \u2014 40 chunk(s)"});
  EXPECT_EQ(progress(0x71), nullptr) << "the finished transfer leaves the table";
  const auto frames = haves();
  // Forty chunks bring one confirmation, for the whole blob, signed with this device's own key as
  // its sender.
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames.front().tok, friend_token());
  EXPECT_EQ(frames.front().hash, filled(0x71));
  EXPECT_EQ(frames.front().sender, app->services->device_keys()->ed25519_public_key());
}

TEST_F(AttachResults, ProgressAndRepeatedChunksNeverPassTheCount) {
  // Set beforehand so that the progress result can be seen to clear it.
  app->conversation_screen.layout.key = ui::RowLayoutKey{.text_size = 14};
  deliver({result(0x72, ui::StoreProgress{5, 8})});
  ASSERT_NE(progress(0x72), nullptr);
  EXPECT_EQ(progress(0x72)->done, 5u);
  EXPECT_FALSE(app->conversation_screen.layout.key) << "the rows are laid out again";
  // A chunk of a hash without an entry starts it at one held.
  deliver({result(0x73, ui::ChunkStored{3, 4, false})});
  // The count is of chunks held, not of the highest index: index 3 arriving first gives 1, not 4.
  EXPECT_EQ(progress(0x73)->done, 1u);
  // Four repeats on top of the first would make 5 of 4; the count stops at the total.
  deliver({result(0x73, ui::ChunkStored{3, 4, false}), result(0x73, ui::ChunkStored{3, 4, false}),
           result(0x73, ui::ChunkStored{3, 4, false}), result(0x73, ui::ChunkStored{3, 4, false})});
  EXPECT_EQ(progress(0x73)->done, 4u);
  EXPECT_EQ(progress(0x73)->total, 4u);
}

// Runs the attach step by itself out of the program's table, so the storing, the log line and the
// confirmation are shown to need nothing from the screens.
TEST_F(AttachResults, TheDrainsOwnTableTakesTheStoresWithoutTheScreens) {
  ui::DrainSteps steps = ui::program_drain_steps();
  // Found by its label, so the step's place in the table does not matter to the test.
  const auto entry = std::ranges::find(steps.drains, std::string_view("attach"), &ui::DrainStep::label);
  ASSERT_NE(entry, steps.drains.end());
  ASSERT_TRUE(entry->run) << "the flows fill the step, not the screens";
  ASSERT_TRUE(app->worker_channels->blob_stores.tx.send(result(0x74, ui::BlobStored{12})));
  ui::StatusCall call;
  entry->run(*app, call);
  EXPECT_EQ(log_lines_starting("ATTACH: blob received"),
            std::vector<std::string>{"ATTACH: blob received + stored (12 bytes)"});
  const auto frames = haves();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames.front().hash, filled(0x74));
}

// Logged is true where the kept kind differs from the claim, and a row without a descriptor counts
// as an unknown claim.
struct KindCase {
  const char* name;
  std::optional<AttachKind> claimed;  // none: the row has no descriptor
  AttachKind sniffed;
  AttachKind kept;
  bool logged;
};

// The table covers the two ways a claim survives the sniff, a raw claim over a plain image and an
// archive or program claim over no finding. In the other cases the sniff wins, as with Code giving
// way to Text.
TEST_F(AttachResults, OurSniffSettlesTheKindOfEveryRowOfTheBlob) {
  const KindCase cases[] = {
      {"raw claim, image sniff", AttachKind::RawImage, AttachKind::Image, AttachKind::RawImage, false},
      {"image claim, raw sniff", AttachKind::Image, AttachKind::RawImage, AttachKind::RawImage, true},
      {"code claim, text sniff", AttachKind::Code, AttachKind::Text, AttachKind::Text, true},
      {"archive claim, nothing sniffed", AttachKind::Archive, AttachKind::File, AttachKind::Archive, false},
      {"program claim, nothing sniffed", AttachKind::Program, AttachKind::File, AttachKind::Program, false},
      {"no claim", std::nullopt, AttachKind::Audio, AttachKind::Audio, true},
      {"unknown claim", AttachKind::File, AttachKind::Video, AttachKind::Video, true},
  };
  std::uint8_t hash = 0x80;
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    ++hash;
    // Two rows name each blob, as both must be settled. The times differ between cases too: hash
    // 0x81 gives 358 and 359, the next gives 360 and 361.
    for (std::int64_t t : {100 + hash * 2, 101 + hash * 2}) {
      MessageRow& row = add_row(kFriend, t);
      row.file = conversation::RowFile{.file_hash = filled(hash), .file_name = "f"};
      if (c.claimed) row.attachment = conversation::RowAttachment{.attach_kind = static_cast<std::uint8_t>(*c.claimed)};
    }
    deliver({result(hash, ui::BlobStored{64}, c.sniffed)});
    // Counted so that the loop cannot pass by finding no row at all.
    std::size_t rows = 0;
    for (const MessageRow& row : conversation_of(kFriend).rows) {
      if (!row.file || row.file->file_hash != filled(hash)) continue;
      ++rows;
      ASSERT_TRUE(row.attachment);
      EXPECT_EQ(types::attach_kind_from_byte(row.attachment->attach_kind), c.kept);
    }
    EXPECT_EQ(rows, 2u);
    // One line for each row that changed, hence two for a blob.
    EXPECT_EQ(log_lines_starting("ATTACH: kind").size(), c.logged ? 2u : 0u);
    EXPECT_EQ(app->sniffed_kinds.at(filled(hash)), c.sniffed);
  }
  // The log was cleared at the start of each case, so these are the two lines of the last one,
  // where the claim File is printed as Unknown.
  EXPECT_EQ(log_lines_starting("ATTACH: kind"),
            std::vector<std::string>(2, "ATTACH: kind reconciled Unknown \u2192 Video (our sniff outranks the claim)"));
}

TEST_F(AttachResults, ABlobWithoutASniffStillTellsItsSenderOnlyWithTheLink) {
  deliver({result(0x74, ui::BlobStored{640})});
  EXPECT_EQ(log_lines_starting("ATTACH: blob"), std::vector<std::string>{"ATTACH: blob received + stored (640 bytes)"});
  EXPECT_EQ(haves().size(), 1u);
  // Without a sniff no kind is recorded for the blob, so there is nothing to merge into a head
  // that arrives later.
  EXPECT_TRUE(app->sniffed_kinds.empty());
  // Without the network link a whole blob is recorded and shown, nothing sent.
  app->peer_port = 0;
  // Cleared so that the redraw seen below is the work of this delivery.
  app->needs_redraw = false;
  deliver({result(0x75, ui::BlobStored{1})});
  EXPECT_TRUE(haves().empty());
  EXPECT_TRUE(app->needs_redraw);
}

// Feeds finished preparations into the channel and follows each one to its row, to a whole push or
// to a transfer job.
class AttachPrep : public AttachResults {
 protected:
  // Past one chunk: stored in chunks, sent as its manifest and chunks.
  static constexpr std::uint64_t kChunkedSize = 600'000;
  // By default there are no dimensions, no preview blob and no temporary file; a test adds what it
  // needs. At 4096 bytes the blob fits in one chunk.
  ui::PreparedAttachment prepared(std::uint8_t hash, AttachKind kind = AttachKind::Image, std::uint64_t size = 4096) {
    ui::PreparedAttachment p;
    p.contact = app->contacts[kFriend].identity_key;
    p.name = "view.png";
    p.kind = kind;
    p.micro = {9, 9};
    p.hash = filled(hash);
    p.size = size;
    return p;
  }
  void deliver_prepared(ui::PreparedAttachment p) {
    ASSERT_TRUE(app->worker_channels->attachment_preparation.tx.send(std::move(p)));
    (void)ui::check_status_updates(*app);
    // The pass may post work, so the worker is drained before a test looks at files or jobs.
    drain_worker();
  }
  std::size_t transfers() {
    std::lock_guard lock(jobs.mu);
    return jobs.transfers.size();
  }
};

TEST_F(AttachPrep, APreparedPictureBecomesARowPushedWholeOrHandedToTheTransferInChunks) {
  auto p = prepared(0x91);
  p.width = 640;
  p.height = 480;
  p.preview_blob = base::Bytes(32, 7);
  // The reference is the hash of the preview's bytes, which lets the test read the preview back
  // from the store by it.
  p.preview_ref = primitives::blake3(*p.preview_blob);
  p.store_preview = true;
  const auto temp = root() / "pick.tmp";
  // The stream is a temporary that closes at the end of this statement, so the file is complete on
  // disk before the delivery.
  std::ofstream(temp) << "x";
  p.temp_file = temp;
  // Copied out now, since p is moved away in the next step.
  const std::optional<types::Id32> p_ref = p.preview_ref;
  deliver_prepared(std::move(p));
  EXPECT_FALSE(std::filesystem::exists(temp));
  EXPECT_EQ(log_lines_starting("attach: prepared"),
            std::vector<std::string>{
                "attach: prepared view.png \u2014 kind Image, 640\u00d7480, micro 2 bytes, preview blob 32 bytes"});
  EXPECT_TRUE(storage::read_whole_blob(*app->services, *p_ref)) << "the preview is stored under its reference";
  const auto& rows = conversation_of(kFriend).rows;
  ASSERT_FALSE(rows.empty());
  ASSERT_TRUE(rows.back().file);
  EXPECT_EQ(rows.back().file->file_hash, filled(0x91));
  EXPECT_EQ(rows.back().file->file_name, "view.png");
  EXPECT_EQ(rows.back().attachment->attach_ph, p_ref);
  EXPECT_FALSE(app->staged_attachment);
  EXPECT_EQ(record.blob_pushes, std::vector<conversation::Id32>{filled(0x91)});
  EXPECT_EQ(transfers(), 0u) << "a blob of one chunk goes whole";
  EXPECT_EQ(log_lines_starting("attach: sent"), std::vector<std::string>{"attach: sent view.png (4096 bytes)"});

  // At 600,000 bytes the blob is past one chunk, so the transfer job takes it and the count of
  // whole pushes stays at the one from before.
  deliver_prepared(prepared(0x92, AttachKind::Image, kChunkedSize));
  EXPECT_EQ(record.blob_pushes.size(), 1u) << "a chunked blob never goes whole";
  ASSERT_EQ(transfers(), 1u);
  {
    std::lock_guard lock(jobs.mu);
    const ui::AttachTransferJob& job = jobs.transfers.front();
    EXPECT_EQ(job.device, filled(kFriendDev));
    EXPECT_EQ(job.addr, network::SocketAddr::v4({203, 0, 113, 9}, 4383));
    EXPECT_EQ(job.hash, filled(0x92));
    EXPECT_TRUE(std::equal(job.wire_key.span().begin(), job.wire_key.span().end(), history_key().begin()));
  }
  // Two attachments were sent but one entry is held: the whole push of 0x91 added none.
  EXPECT_EQ(app->attach_pushes.size(), 1u);
}

TEST_F(AttachPrep, ATextFileLogsNoSizeAndAGoneTempFileIsNoMatter) {
  auto p = prepared(0x93, AttachKind::Text);
  // The path is never created, so clearing up must put up with a missing file and the send must
  // still go through.
  p.temp_file = root() / "never-there.tmp";
  deliver_prepared(std::move(p));
  EXPECT_EQ(log_lines_starting("attach: prepared"),
            std::vector<std::string>{"attach: prepared view.png \u2014 kind Text, micro 2 bytes, preview blob none"});
  EXPECT_EQ(log_lines_starting("attach: sent").size(), 1u);
}

TEST_F(AttachPrep, TheSameHashAgainReplacesItsPushEntry) {
  deliver_prepared(prepared(0x94, AttachKind::Image, kChunkedSize));
  deliver_prepared(prepared(0x94, AttachKind::Image, kChunkedSize));
  // The second delivery starts a transfer of its own, while the record of pushes keeps one entry
  // for the hash.
  EXPECT_EQ(transfers(), 2u);
  EXPECT_EQ(app->attach_pushes.size(), 1u);
  // The new hash 0x95 gives 1. The known hash 0x94 gives 0, and its entry at the front takes the
  // value 6 in place.
  EXPECT_EQ(ui::record_attachment_push(app->attach_pushes, filled(0x95), 4), 1u);
  EXPECT_EQ(ui::record_attachment_push(app->attach_pushes, filled(0x94), 6), 0u);
  EXPECT_EQ(app->attach_pushes.front().value, 6u);
}

TEST_F(AttachPrep, WithoutChainsOrKeyTheRowStaysAndTheFriendAsksLater) {
  // The friendship stays and just its key is missing, which has its own log line; clearing the
  // friendships afterwards leads to the other one.
  app->friendships.front().second.history_key.reset();
  deliver_prepared(prepared(0x96, AttachKind::Image, kChunkedSize));
  EXPECT_EQ(log_lines_starting("attach: no"),
            std::vector<std::string>{"attach: no wire key (history key not derived yet)"});
  app->friendships.clear();
  deliver_prepared(prepared(0x97, AttachKind::Image, kChunkedSize));
  EXPECT_EQ(log_lines_starting("attach: no").back(), "attach: no chains yet \u2014 chunks wait for attach_req");
  // Checked after both deliveries: neither the missing key nor the missing friendship let a
  // transfer start.
  EXPECT_EQ(transfers(), 0u);
  EXPECT_TRUE(record.blob_pushes.empty()) << "nothing goes: the friend asks for the blob";
}

TEST_F(AttachPrep, ARowThatCouldNotBeSentWritesNoSentLine) {
  app->identity.user_identity_seed.reset();  // no party id: the post fails
  deliver_prepared(prepared(0x98));
  EXPECT_EQ(log_lines_starting("attach: row send failed"),
            std::vector<std::string>{"attach: row send failed (no chain, no fleet) \u2014 attachment stays local"});
  // The line about sending must follow a row that really went out, and the blob must not go ahead
  // of a row that did not.
  EXPECT_TRUE(log_lines_starting("attach: sent").empty());
  EXPECT_TRUE(record.blob_pushes.empty());
  EXPECT_EQ(transfers(), 0u);
  EXPECT_FALSE(app->staged_attachment) << "the next message does not carry it";
}

TEST_F(AttachPrep, APickForAContactThatLeftIsDropped) {
  auto p = prepared(0x99);
  // No contact has this identity key, as when the contact was removed while the file was being
  // prepared.
  p.contact = filled(0x5E);
  // A camera raw's plaintext copy goes with the dropped result too.
  const auto temp = root() / "attach-raw-left.tmp";
  std::ofstream(temp) << "raw";
  p.temp_file = temp;
  deliver_prepared(std::move(p));
  // The prefix takes in all lines of the preparation, so this also shows that no prepared or sent
  // line was written for the dropped pick.
  EXPECT_EQ(log_lines_starting("attach:"),
            std::vector<std::string>{"attach: prepared pick has no contact any more \u2014 dropped"});
  EXPECT_FALSE(std::filesystem::exists(temp));
}

}  // namespace
}  // namespace qorvat::testing
