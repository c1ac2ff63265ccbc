// The send pipeline: when a row waits instead of encrypting, the lane minted on
// the first send, the weave references and the package handed to the braid
// worker.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "qorvat/conversation/links.hpp"
#include "qorvat/conversation/message_package.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/types/party.hpp"
#include "qorvat/app/messaging/send_pipeline.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qxd/verified.hpp"
#include "send_testing.hpp"

namespace qorvat::testing {
namespace {

using ui::BraidSendContext;

// A draw of `v` as the pipeline reads eight random bytes (big-endian).
base::Bytes draw_of(std::uint64_t v) {
  // Big-endian by hand: the lowest byte of `v` goes to index 7 and `v` shifts right by eight each
  // round, so draw_of(2) is seven zero bytes followed by a 2.
  base::Bytes b(8);
  for (int i = 7; i >= 0; --i, v >>= 8) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
  return b;
}

// Only the time is set. The tests need no more than that, because they check how many rows are
// pending and whether one has the time of the row being sent.
types::PendingRow pending_at(std::int64_t t) {
  types::PendingRow r;
  r.orven_time = t;
  return r;
}

class SendPipeline : public SendTest {
 protected:
  // Our lane exists already, so no label is drawn.
  void own_lane() {
    // The same label has to go into `our_label` and into the opened lane, because the pipeline
    // looks up our lane by that label.
    chains().our_label = filled(0x77);
    ASSERT_TRUE(types::open_lane(chains(), filled(0x77), types::kCurrentEra));
  }
  // True means the row needs nothing more for now, either because a job was posted or because it
  // is already pending. False means it waits for a later attempt.
  bool send(const ui::ChatMessage& m, bool sibling = false) {
    return ui::send_message_now(*app, filled(kSendFriendship), token, {}, sibling, m);
  }
  // The single job's send context; its package parsed.
  struct Sent {
    // `context` is a copy, so it outlives the results list that the_job() reads it from. `pad` is
    // a view into `section` and stays null when the package has no such field.
    BraidSendContext context;
    conversation::ParsedPackage package;
    const qxd::QxdType* pad = nullptr;
    qxd::TypedSection section;
  };
  std::optional<Sent> the_job() {
    auto results = take_results();
    // Anything other than exactly one result gives nullopt, so a caller's ASSERT_TRUE(job) also
    // proves that the send posted one job and no more.
    if (results.size() != 1) return std::nullopt;
    const BraidSendContext* c = results[0].send_context.get<BraidSendContext>();
    if (c == nullptr) return std::nullopt;
    Sent s{*c, {}, nullptr, {}};
    auto parsed = conversation::parse_message_package(c->plaintext);
    EXPECT_TRUE(parsed) << parsed.error();
    if (!parsed) return std::nullopt;
    s.package = *parsed;
    auto section = qxd::read_typed_section(conversation::message_package_schema(), c->plaintext);
    if (!section) return std::nullopt;
    s.section = std::move(*section);
    // Looked up after the move, so that the pointer refers to the fields that `s` holds rather
    // than to those of the emptied local.
    s.pad = conversation::first_value(s.section.fields, "pad");
    return s;
  }
};

TEST_F(SendPipeline, TheFifthPlainRowWaitsForAnAcknowledgementButAControlRowDoesNot) {
  own_lane();
  // Four rows fill the window. Their times 1 to 4 differ from 100, so the next send is held for
  // the count and not as a duplicate.
  for (std::int64_t t = 1; t <= 4; ++t) chains().pending_rows.push_back(pending_at(t));
  typed(100);
  EXPECT_FALSE(send(message_at(100)));
  EXPECT_EQ(lines_starting("CHAT: lane at the in-flight window"),
            std::vector<std::string>{
                "CHAT: lane at the in-flight window (4) \u2014 holding this message for an ACK slot"});
  EXPECT_TRUE(app->braid_in_flight.empty());
  EXPECT_TRUE(take_results().empty());

  // A call signal passes the window.
  ui::ChatMessage signal{.timestamp = 101, .control = conversation::ControlValue{.tag = 2, .sub_kind = 1}};
  // The four rows are still pending, so the control value alone lets this one through. No row was
  // typed for 101 either; the message supplies the control value, which also provides the key
  // bytes.
  EXPECT_TRUE(send(signal));
  auto job = the_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->package.control, signal.control);
  EXPECT_EQ(job->context.control, signal.control);
  EXPECT_EQ(job->context.key_bytes, conversation::encode_pk_value(*signal.control));
}

TEST_F(SendPipeline, ARowAlreadyPendingIsLeftToTheRetransmissionSweep) {
  own_lane();
  // One pending row is well below the window of four, so only the matching time 100 can stop the
  // encryption.
  chains().pending_rows.push_back(pending_at(100));
  typed(100);
  // True although nothing is encrypted: the row is already being looked after, so the caller has
  // no reason to hold it.
  EXPECT_TRUE(send(message_at(100)));
  EXPECT_EQ(lines_starting("CHAT: message at orven_time"),
            std::vector<std::string>{"CHAT: message at orven_time 100 already in flight \u2014 leaving it to the "
                                     "retransmit sweep, not re-encrypting"});
  EXPECT_TRUE(app->braid_in_flight.empty());
  EXPECT_TRUE(take_results().empty());
}

TEST_F(SendPipeline, OneEncryptionPerFriendshipAtATime) {
  own_lane();
  typed(100);
  typed(101);
  ASSERT_TRUE(send(message_at(100)));
  EXPECT_TRUE(app->braid_in_flight.contains(filled(kSendFriendship)));
  // Row 101 is new and no row is pending, so what holds it is the mark that the first send left on
  // the friendship.
  EXPECT_FALSE(send(message_at(101)));
  EXPECT_EQ(lines_starting("CHAT: braid encrypt already in flight"),
            std::vector<std::string>{"CHAT: braid encrypt already in flight for this friendship \u2014 row held for "
                                     "the commit edge"});
  EXPECT_EQ(take_results().size(), 1u);
}

TEST_F(SendPipeline, TheFirstSendMintsOurLaneFromTheRandomSource) {
  // Planted so that the check below can show that minting a lane clears it.
  chains().last_sent_hash = filled(0x99);
  const std::int64_t mutated = chains().mutated_osc;
  const auto label = filled(0x42);
  // The next random draw is the label itself, which lets the test name the expected lane in
  // advance.
  random->chunks.push_back(base::Bytes(label.begin(), label.end()));
  typed(100);
  ASSERT_TRUE(send(message_at(100)));
  ASSERT_TRUE(chains().our_label);
  EXPECT_EQ(*chains().our_label, filled(0x42));
  EXPECT_TRUE(types::lane_of(chains(), filled(0x42)));
  EXPECT_FALSE(chains().last_sent_hash);
  EXPECT_NE(chains().mutated_osc, mutated);
  auto job = the_job();
  ASSERT_TRUE(job);
  // The job has to start from the newest key of the lane just opened; at this point nothing has
  // advanced it.
  EXPECT_EQ(job->context.expected_head, *types::newest_key_of(chains(), filled(0x42)));

  // Without a lane root nothing is minted and the row waits.
  chains().our_label.reset();
  chains().lane_labels.clear();
  chains().lanes.clear();
  chains().positions.clear();
  chains().lane_root.reset();
  // The first send still marks the friendship as in flight, and that alone would hold a second
  // row. Clearing it leaves the absent root as the only cause.
  app->braid_in_flight.clear();
  logging::clear_log();
  EXPECT_FALSE(send(message_at(100)));
  EXPECT_EQ(lines_starting("CHAT: prepare_send"),
            std::vector<std::string>{"CHAT: prepare_send failed (no lane root \u2014 pre-lanes chains)"});
  EXPECT_FALSE(chains().our_label);
  EXPECT_TRUE(chains().lanes.empty());
  EXPECT_TRUE(app->braid_in_flight.empty());
}

TEST_F(SendPipeline, WithoutChainsTheRowWaits) {
  // The contact stays open while its friendship record is gone, so the send finds no chains to
  // encrypt with.
  app->friendships.clear();
  typed(100);
  EXPECT_FALSE(send(message_at(100)));
  EXPECT_EQ(lines_starting("CHAT: friendship chains missing"),
            std::vector<std::string>{"CHAT: friendship chains missing for open contact"});
  EXPECT_TRUE(app->braid_in_flight.empty());
}

TEST_F(SendPipeline, WeaveReferencesAreReceivedRowsWithoutControl) {
  own_lane();
  // None received: no stamps, no inputs.
  typed(100);
  ASSERT_TRUE(send(message_at(100)));
  auto none = the_job();
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->package.weave_stamps.empty());
  EXPECT_TRUE(none->context.inputs.empty());
  // No commit runs in this test, so the mark from each send has to be removed by hand before the
  // next one.
  app->braid_in_flight.clear();

  // One received row (a control row does not count): it is the reference.
  add_row(kFriend, 50, false, "theirs");
  MessageRow& probe = add_row(kFriend, 60, false, "");
  // At time 60 this row is newer than the one at 50, so it would show up in the stamps if control
  // rows were counted.
  probe.control = conversation::ControlValue{.tag = 0};
  typed(101);
  ASSERT_TRUE(send(message_at(101)));
  auto one = the_job();
  ASSERT_TRUE(one);
  EXPECT_EQ(one->package.weave_stamps, std::vector<std::int64_t>{50});
  // With the braid value left as the fixture sets it, the input is the raw text of the row. The
  // next test sets it to 2 and gets hashes instead.
  const std::vector<base::Bytes> theirs = {base::Bytes{'t', 'h', 'e', 'i', 'r', 's'}};
  EXPECT_EQ(one->context.inputs, theirs);
  app->braid_in_flight.clear();

  // A sibling conversation weaves nothing in.
  typed(102);
  // The received row at 50 is still there, so the empty lists come from the sibling flag and not
  // from a lack of candidates.
  ASSERT_TRUE(send(message_at(102), /*sibling=*/true));
  auto sibling = the_job();
  ASSERT_TRUE(sibling);
  EXPECT_TRUE(sibling->package.weave_stamps.empty());
  EXPECT_TRUE(sibling->context.inputs.empty());
}

TEST_F(SendPipeline, TwoReferencesAreDrawnAmongManyAndHashedFromBraidTwo) {
  own_lane();
  chains().braid = 2;
  for (std::int64_t t : {10, 20, 30, 40}) add_row(kFriend, t, false, "r" + std::to_string(t));
  typed(100);
  // Newest first the rows are 40, 30, 20, 10: i = 0 takes 40; j' = 2 skips past i to 3, taking 10.
  random->chunks.push_back(draw_of(0));
  random->chunks.push_back(draw_of(2));
  ASSERT_TRUE(send(message_at(100)));
  auto job = the_job();
  ASSERT_TRUE(job);
  // The draws pick 40 first and then 10, yet the stamps go out in ascending time. The inputs below
  // follow the same order, so each stamp lines up with its hash.
  EXPECT_EQ(job->package.weave_stamps, (std::vector<std::int64_t>{10, 40}));
  // Computes the expected input from the row's time and text bytes together, so equal texts at
  // different times are hashed from different data.
  const auto strand = [](std::int64_t t, std::string_view text) {
    const types::Id32 h = types::strand_hash(static_cast<std::uint64_t>(t), base::ByteView(
        reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    return base::Bytes(h.begin(), h.end());
  };
  EXPECT_EQ(job->context.inputs, (std::vector<base::Bytes>{strand(10, "r10"), strand(40, "r40")}));
}

TEST_F(SendPipeline, ThePackageCarriesTheRowAsStored) {
  own_lane();
  chains().last_incorporated_hp = filled(0x66);
  MessageRow& row = typed(100, "see https://example.org");
  // "see " takes 4 characters and the link 19, hence start 4 and len 19. Together they make the 23
  // characters expected in the context below.
  row.marks = {conversation::RowMark{.kind = 1, .start = 4, .len = 19, .text = "https://example.org"}};
  row.file = conversation::RowFile{.file_role = 1, .file_hash = filled(0xF0), .file_size = 12, .file_name = "a"};
  ui::ChatMessage m = message_at(100, "see https://example.org");
  m.ref_ts = 777;  // no reference kind: sent as 0
  ASSERT_TRUE(send(m));
  auto job = the_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->package.body, "see https://example.org");
  EXPECT_EQ(job->package.incorporated_hp, filled(0x66));
  EXPECT_EQ(job->package.ref_kind, 0);
  EXPECT_EQ(job->package.ref_ts, 0);
  EXPECT_EQ(job->package.marks, row.marks);
  EXPECT_EQ(job->package.file, row.file);
  // For a row with a file, the key bytes come from the file payload and not from the body, even
  // though the body is not empty.
  EXPECT_EQ(job->context.key_bytes, conversation::encode_hashed_blob_payload(*row.file));
  EXPECT_EQ(job->context.token, token);
  EXPECT_EQ(job->context.chars, 23u);
}

TEST_F(SendPipeline, LinksTypedInTheBodyAreMarkedWhenTheRowHasNoMarks) {
  own_lane();
  ASSERT_TRUE(send(message_at(100, "go http://b.ex now")));  // no stored row at all
  auto job = the_job();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->package.marks, conversation::scan_link_tokens("go http://b.ex now"));
  // Without this check, the comparison above would also pass if both lists were empty.
  EXPECT_FALSE(job->package.marks.empty());
  const std::string body = "go http://b.ex now";
  // A row with neither control value nor file uses its plain body as key bytes.
  EXPECT_EQ(job->context.key_bytes, base::Bytes(body.begin(), body.end()));
}

TEST_F(SendPipeline, ThePadIsTheSmallestOfThreeDrawsLong) {
  own_lane();
  const struct {
    // `three` is the first draw and `length` its minimum: 30, 7, 90 gives a pad of 7 bytes, which
    // a second draw then fills. Our lane exists and no rows were received, so no label or weave
    // draw comes before it.
    base::Bytes three;
    std::size_t length;
  } cases[] = {{{0, 200, 9}, 0}, {{255, 255, 255}, 255}, {{30, 7, 90}, 7}};
  std::int64_t t = 100;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    random->chunks.push_back(c.three);
    base::Bytes pad(c.length, 0xAB);
    random->chunks.push_back(pad);
    // The time moves on for each case, so that every send is a new row.
    ASSERT_TRUE(send(message_at(++t)));
    auto job = the_job();
    ASSERT_TRUE(job);
    if (c.length == 0) {
      // A zero-length pad is left out of the package altogether instead of being sent as an empty
      // field.
      EXPECT_EQ(job->pad, nullptr);
    } else {
      ASSERT_NE(job->pad, nullptr);
      const base::Bytes* bytes = job->pad->bytes_payload();
      ASSERT_NE(bytes, nullptr);
      EXPECT_EQ(*bytes, pad);
    }
    app->braid_in_flight.clear();
  }
}

TEST_F(SendPipeline, AStoppedBraidWorkerLeavesNoFriendshipInFlight) {
  own_lane();
  // Stopped before the send, so handing over the job fails. The friendship must not stay marked,
  // since no result would ever come to clear it and later rows would be held.
  app->braid_worker.finish();
  typed(100);
  EXPECT_FALSE(send(message_at(100)));
  EXPECT_TRUE(app->braid_in_flight.empty());
  EXPECT_EQ(lines_starting("CHAT: braid worker has stopped"),
            std::vector<std::string>{"CHAT: braid worker has stopped \u2014 row stays held"});
}

}  // namespace
}  // namespace qorvat::testing
