// The chat frame arm in the program's drain: a verified frame from the wire is
// checked against its friendship, sender, signing device, era and lane before
// anything changes; in-order frames go to the braid worker in arrival order,
// frames ahead of a gap wait for their predecessor, duplicates are answered
// with the acknowledgement the row was stored with.

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

#include "base/testing/bytes.hpp"
#include "folded_member_testing.hpp"
#include "inbound_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/network/status/status_queue.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;

// The friend's side of its lane: each message chains to the one before, as
// the friend's own send commit moves it.
struct FriendWriter {
  // Held by value: writing moves only the friend's side, and the program's own chains stay where
  // they are until a frame reaches the arm.
  types::FriendshipChains chains;
  types::Id32 lane{};

  // Encrypts one message with the program's own encrypt worker, called on this thread, then moves
  // the lane past it. A second write therefore carries the first one's msg_hp as its prev_msg_hp,
  // even when the first frame is never delivered; the gap tests are built on that.
  crypto::ChainEncryptResult write(base::ByteView plaintext, std::int64_t time) {
    auto [tx, rx] = base::channel<crypto::ChainEncryptResult>();
    crypto::chain_encrypt_worker({chains, base::SecretBytes(plaintext.begin(), plaintext.end()), time, tx, {}, {}});
    // No wait is needed: the worker function has returned, so its result is already in the
    // channel.
    auto result = rx.try_recv();
    EXPECT_TRUE(result && result->ciphertext);
    // The lane moves only after the encryption, which must see the position before this message.
    // All three updates belong to one send; leaving one out would let the writer drift from what a
    // reader of its frames expects.
    types::advance_lane(chains, lane, qxd::OrvenTime::e6(time), {}, plaintext);
    types::set_last_ident(chains, lane, plaintext);
    chains.last_sent_hash = result->msg_hp;
    return std::move(*result);
  }
};

class ChatArm : public InboundTest {
 protected:
  // The base fixture comes first, since the lines below reach into the app it builds. The test
  // keeps the sending end of the channel and the app gets the receiving end, so frames can be fed
  // in as if the network had delivered them.
  void SetUp() override {
    InboundTest::SetUp();
    auto [tx, rx] = ns::status_channel();
    events_ = std::move(tx);
    app->network_events.emplace(std::move(rx));
    app->peer_port = 4383;  // the drain's pass runs only with a network link
    // Each decrypted frame as handle_chat_frame takes it, then the program's own landing.
    auto land = app->messaging.chat_frame;
    // The earlier handler was copied into land before this assignment, so the wrapper passes on to
    // the program's landing and not to itself. The time is noted before the result is moved away,
    // so landed also counts a frame the landing itself might refuse.
    app->messaging.chat_frame = [this, land](ui::AppState& a, crypto::ChainDecryptResult r) {
      landed.push_back(r.orven_time);
      land(a, std::move(r));
    };
  }

  // Starts from the program's chains as they stand at the call, so a test that alters the chains
  // first gets a writer that has seen the change.
  FriendWriter writer() { return FriendWriter{sender_view(chains(), filled(kFriendLane)), filled(kFriendLane)}; }

  // Copies the ciphertext, so one result can be framed again and again to play a repeated
  // delivery. The token is that of the first friendship; the group tests overwrite tok with that
  // of chains(1).
  ns::ChatMessage frame_of(const crypto::ChainEncryptResult& r, std::uint8_t signer = kFriendDevice) {
    ns::ChatMessage m;
    m.data = *r.ciphertext;
    m.era = r.era_tag;
    m.from = source;
    m.tok = chains().token;
    m.lane = r.lane_id;
    m.prev = r.prev_msg_hp;
    m.time = static_cast<std::uint64_t>(r.orven_time);
    m.signer = filled(signer);
    return m;
  }

  // Only queues the frame; nothing is checked or decrypted until a drain call takes it.
  void arrive(ns::ChatMessage m) { ns::send_wake_event(events_, std::move(m)); }

  // Waits (bounded) until every job on the braid worker so far has run.
  void settle_braid() {
    // A marker job posted last shows that the jobs before it are through. The promise is shared so
    // that it outlives this function should the wait give up before the marker runs.
    auto done = std::make_shared<std::promise<void>>();
    auto ready = done->get_future();
    ASSERT_TRUE(app->braid_worker.post([done] { done->set_value(); }));
    ASSERT_EQ(ready.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  }
  // Drain calls, each followed by the braid worker's jobs, until two calls in
  // a row land nothing and carry nothing.
  void run_until_quiet() {
    // One quiet call is not enough. A call may take a frame and only post its decrypt job, landing
    // nothing and carrying nothing (quiet 1); the next call then lands that result and quiet goes
    // back to 0. Two in a row leave no result waiting between them.
    int quiet = 0;
    // The bound of 400 turns a drain that keeps carrying work into a failed check below, not a
    // test that hangs.
    for (int i = 0; i < 400 && quiet < 2; ++i) {
      const std::size_t before = landed.size();
      ui::check_status_updates(*app);
      settle_braid();
      quiet = landed.size() == before && app->carried_updates.empty() ? quiet + 1 : 0;
    }
    EXPECT_EQ(quiet, 2) << "the drain never came to rest";
  }

  // The arm alone, on one call's work lists.
  ui::StatusCall apply(ns::ChatMessage m) {
    // Calls the arm directly, without the channel or the landing. The returned lists show what the
    // arm asked the rest of the pass to do, such as the chains whose era was cut over.
    ui::StatusCall call;
    ui::on_chat_message(*app, call, m);
    return call;
  }
  // Counts the decrypt results since the last count by taking them out of the channel. They never
  // reach chat_frame, so counting leaves the conversation and the lane as they were, and the same
  // frame can be applied again as the next one in order.
  std::size_t decrypt_jobs_run() {
    // Without this wait a job still running would be missed, and a check for zero jobs could pass
    // too early.
    settle_braid();
    std::size_t n = 0;
    while (app->worker_channels->chain_decryption.rx.try_recv()) ++n;
    return n;
  }

  // The orven_time of each decrypted frame in the order the results were handed over, which is the
  // decrypt order the tests compare.
  std::vector<std::int64_t> landed;

 private:
  ns::StatusSender events_;
};

std::vector<std::string> contents(const conversation::Conversation& c) {
  std::vector<std::string> out;
  for (const MessageRow& r : c.rows) out.push_back(r.content);
  return out;
}

TEST_F(ChatArm, FramesOfOneLaneReachTheConversationOnceEachInOrderWhateverOrderTheyArrive) {
  FriendWriter w = writer();
  std::vector<ns::ChatMessage> frames;
  std::vector<std::string> texts;
  for (int i = 0; i < 24; ++i) {
    texts.push_back("message " + std::to_string(i));
    // Stamps rise by 10 per message, from kFrameTime to kFrameTime + 230, so the list of landed
    // times also tells the lane order.
    const std::int64_t t = kFrameTime + 10 * i;
    frames.push_back(frame_of(w.write(package_bytes(text_package(texts.back()), t), t)));
  }
  // The first half in order, the rest overtaking each other; a few twice.
  std::vector<ns::ChatMessage> wire(frames.begin(), frames.begin() + 12);
  std::vector<ns::ChatMessage> tail(frames.begin() + 12, frames.end());
  // The fixed seed repeats the same arrival order on each run with a given standard library, so a
  // failure can be reproduced.
  std::mt19937 shuffle(7);
  std::ranges::shuffle(tail, shuffle);
  wire.insert(wire.end(), tail.begin(), tail.end());
  // One repeat from the ordered half and one from the shuffled half, both queued after their
  // originals: 26 arrivals that must give 24 rows.
  wire.push_back(frames[3]);
  wire.push_back(frames[20]);
  for (ns::ChatMessage& m : wire) arrive(std::move(m));

  run_until_quiet();

  EXPECT_EQ(contents(friend_conversation()), texts);
  std::vector<std::int64_t> expected;
  for (int i = 0; i < 24; ++i) expected.push_back(kFrameTime + 10 * i);
  // A frame ahead of its predecessor is never decrypted: each was decrypted once, in lane order.
  EXPECT_EQ(landed, expected);
  // Reader and writer must have moved the lane equally far, 24 messages each. A repeat that
  // advanced the reader, or a held frame that was skipped, would show up here even with the right
  // texts.
  EXPECT_EQ(*types::position_of(chains(), filled(kFriendLane)), *types::position_of(w.chains, filled(kFriendLane)));
  // Each frame that had to wait must also have left the buffer once its predecessor came.
  EXPECT_TRUE(chains().gap_buffer.empty());
}

TEST_F(ChatArm, AFrameAheadOfAGapIsHeldMarkedOnTheContactAndArmsTheHistoryWalk) {
  FriendWriter w = writer();
  // The first message is written only to move the friend's lane; its frame is never delivered, and
  // that is the gap the second one meets.
  const auto first = w.write(package_bytes(text_package("one"), kFrameTime), kFrameTime);
  const auto second = w.write(package_bytes(text_package("two"), kFrameTime + 10), kFrameTime + 10);
  types::Contact& f = app->contacts[kFriend];
  // The ping time, the backoff and a complete history are set to values the arm has to change.
  // With the defaults in place, the checks below could pass without the arm doing anything.
  f.last_ping_at = std::chrono::steady_clock::time_point(std::chrono::seconds(5));
  f.ping_backoff = 4;
  // Starts the counter at its ceiling: one more gap has to leave it at 0xFFFF and not wrap to 0.
  f.inbound.gap_count = 0xFFFF;
  friend_conversation().history = conversation::HistoryState::stored(kFrameTime, true);

  apply(frame_of(second));

  ASSERT_EQ(chains().gap_buffer.size(), 1u);
  // The held entry records the hash it waits for, which is how the arrival of the first frame can
  // release it.
  EXPECT_EQ(chains().gap_buffer[0].prev_hash, first.msg_hp);
  EXPECT_EQ(decrypt_jobs_run(), 0u);
  // On a mismatch check_prev_hash returns the hash the lane expects instead. Asking after the arm
  // ran is sound because a held frame does not move the lane.
  const types::Id32 expected = *types::check_prev_hash(chains(), filled(kFriendLane), first.msg_hp);
  std::uint64_t a = 0, b = 0;
  std::memcpy(&a, first.msg_hp.data(), 8);
  std::memcpy(&b, expected.data(), 8);
  // The fingerprint joins both ends of the gap: the first eight bytes of the prev the frame
  // carries, XORed with the first eight bytes of the hash the lane is waiting for. Another gap
  // would give another value.
  EXPECT_EQ(f.inbound.gap_fingerprint, a ^ b);
  EXPECT_EQ(f.inbound.gap_count, 0xFFFF);  // saturated
  EXPECT_FALSE(f.last_ping_at);
  EXPECT_EQ(f.ping_backoff, 0);
  ASSERT_TRUE(friend_conversation().history);
  // The history was stored as complete, so it must be reopened. Its oldest mark goes to the
  // largest int64, above the stamp of any real row, which is what an armed walk looks like before
  // its first page.
  EXPECT_FALSE(friend_conversation().history->hist_complete);
  EXPECT_EQ(friend_conversation().history->hist_oldest, std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(lines_starting("CHAT: gap arms the history walk").size(), 1u);

  // A walk under way is left alone.
  friend_conversation().history->hist_oldest = 77;
  apply(frame_of(second));
  EXPECT_EQ(friend_conversation().history->hist_oldest, 77);
  EXPECT_EQ(chains().gap_buffer.size(), 1u);  // one entry per (lane, time)
}

TEST_F(ChatArm, DuplicatesAreAnsweredWithTheStoredAcknowledgementOrTheTextsHashOrSkipped) {
  FriendWriter w = writer();
  const auto first = w.write(package_bytes(text_package("hello"), kFrameTime), kFrameTime);
  // The first delivery takes the whole route through the drain, so the row and its stored hash are
  // made by the program and not by the test.
  arrive(frame_of(first));
  run_until_quiet();
  ASSERT_EQ(friend_conversation().rows.size(), 1u);
  // The first case below rests on this: the stored hash is the one the sender computed over its
  // plaintext, so repeating it settles the message for the sender.
  EXPECT_EQ(friend_conversation().rows[0].ack_hash, first.plaintext_hash);
  ASSERT_EQ(acks_after_writes().size(), 1u);

  struct Case {
    std::string name;
    std::function<void(MessageRow&)> change;
    // No hash means that no acknowledgement may be sent.
    std::optional<types::Id32> hash;
    std::string line;
  };
  const std::string text = friend_conversation().rows[0].content;
  // The three cases go from the best answer to none. A row with its hash repeats that hash; a row
  // without one is answered with blake3 over its text; a row marked as our own does not count as
  // the friend's, so there is nothing to acknowledge and the frame is only skipped.
  const std::vector<Case> cases{
      {"stored acknowledgement", [](MessageRow&) {}, first.plaintext_hash, "CHAT: Re-ACKed duplicate from deadbeef"},
      {"row from a history page", [](MessageRow& r) { r.ack_hash.reset(); },
       primitives::blake3(base::ByteView(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())),
       "CHAT: Re-ACKed duplicate from deadbeef (orven_time 5000000000000) with a content-hash stand-in"},
      {"row not held", [](MessageRow& r) { r.is_outgoing = true; }, std::nullopt,
       "CHAT: Skipping duplicate from deadbeef (orven_time 5000000000000)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    logging::clear_log();
    // Each case edits the one row in place. It is put back at the end of the loop, so no case sees
    // the change of the one before.
    MessageRow saved = friend_conversation().rows[0];
    c.change(friend_conversation().rows[0]);
    // The acknowledgements pile up over the cases, so each case compares against the count at its
    // own start.
    const std::size_t before = acks_after_writes().size();
    const auto position = types::position_of(chains(), filled(kFriendLane));

    apply(frame_of(first));  // the same frame again: its time is reached and its prev no longer matches

    EXPECT_EQ(decrypt_jobs_run(), 0u);
    EXPECT_EQ(types::position_of(chains(), filled(kFriendLane)), position);
    // The first case's line is also the beginning of the second one's. The hash check below tells
    // the two answers apart, not this count.
    EXPECT_EQ(lines_starting(c.line).size(), 1u);
    // Answered straight away: the row is already stored.
    const auto acks = acks_after_writes();
    if (c.hash) {
      ASSERT_EQ(acks.size(), before + 1);
      EXPECT_EQ(acks.back().request.hash, *c.hash);
      EXPECT_EQ(acks.back().request.orven_time, static_cast<std::uint64_t>(kFrameTime));
      EXPECT_EQ(acks.back().request.addr, source);
    } else {
      EXPECT_EQ(acks.size(), before);
    }
    friend_conversation().rows[0] = saved;
  }
}

// The mend: a frame stamped before the lane's last and ahead of a gap was
// taken for a repeat and dropped unacknowledged, though no row of it was
// here (its sender encrypted it after a later-stamped one).
TEST_F(ChatArm, AFrameStampedBeforeTheLanesLastAheadOfAGapIsHeldNotSkipped) {
  // The lane order and the stamps disagree on purpose: "one" carries +20 and "two" +10, while the
  // lane's last time is put at +100. By time alone "two" looks like a repeat; its unmatched prev
  // and the absence of a row for it show that it is new.
  FriendWriter w = writer();
  const auto first = w.write(package_bytes(text_package("one"), kFrameTime + 20), kFrameTime + 20);
  const auto second = w.write(package_bytes(text_package("two"), kFrameTime + 10), kFrameTime + 10);
  // Only the program's chains get this time; the writer works on its own copy, so the frames above
  // are unaffected.
  types::set_last_received_time(chains(), filled(kFriendLane), kFrameTime + 100);

  apply(frame_of(second));

  EXPECT_TRUE(lines_starting("CHAT: Skipping duplicate").empty());
  ASSERT_EQ(chains().gap_buffer.size(), 1u);
  EXPECT_EQ(chains().gap_buffer[0].prev_hash, first.msg_hp);
  EXPECT_EQ(decrypt_jobs_run(), 0u);
}

// The mend: a row sent again under a fresh era, whose row is here from the
// era before, came ahead of a gap and was answered as a repeat only; the
// lane never went past it and held every later frame for good.
TEST_F(ChatArm, AHeldRowsFrameAheadOfAGapIsAnsweredAndKeptForTheLane) {
  FriendWriter w = writer();
  const auto first = w.write(package_bytes(text_package("one"), kFrameTime + 20), kFrameTime + 20);
  const auto second = w.write(package_bytes(text_package("two"), kFrameTime + 10), kFrameTime + 10);
  types::set_last_received_time(chains(), filled(kFriendLane), kFrameTime + 100);
  // A row with the second frame's stamp and hash makes the message itself known, although the lane
  // has not reached its frame.
  MessageRow held;
  held.timestamp = kFrameTime + 10;
  held.content = "two";
  held.ack_hash = second.plaintext_hash;
  friend_conversation().rows.push_back(held);

  apply(frame_of(second));

  EXPECT_EQ(lines_starting("CHAT: Re-ACKed duplicate from deadbeef").size(), 1u);
  // Being answered does not use the frame up. It waits in the buffer under the first one's hash,
  // so the lane can step over it once "one" arrives and later frames are not stuck behind it.
  ASSERT_EQ(chains().gap_buffer.size(), 1u);
  EXPECT_EQ(chains().gap_buffer[0].prev_hash, first.msg_hp);
  EXPECT_EQ(decrypt_jobs_run(), 0u);
  EXPECT_TRUE(lines_starting("CHAT: gap arms the history walk").empty()) << "nothing is missing here";
}

TEST_F(ChatArm, AFrameNotPastTheLanesTimeWhosePrevMatchesIsDecrypted) {
  FriendWriter w = writer();
  // The lane's last time is 100 past the frame's stamp, yet the frame follows directly on the
  // lane's last message. The matching prev decides and the stamp does not, so the frame is
  // decrypted and not taken for a repeat.
  types::set_last_received_time(chains(), filled(kFriendLane), kFrameTime + 100);
  const auto early = w.write(package_bytes(text_package("late stamp"), kFrameTime), kFrameTime);
  apply(frame_of(early));
  EXPECT_EQ(decrypt_jobs_run(), 1u);
}

// Each drop: its line, no decrypt job, nothing changed on the chains or the contact.
TEST_F(ChatArm, FramesThatCannotBeTracedToATrustedDeviceAreDroppedBeforeAnythingChanges) {
  struct Case {
    std::string name;
    // Gets both the app and the frame, since some cases spoil our side and others the frame; the
    // two era cases with lane 0x44 need values that fit together.
    std::function<void(ui::QorvatApp&, ns::ChatMessage&)> setup;
    std::string line;
  };
  // A case's line is matched as a prefix, so it may stop before text that varies, as the unknown
  // era case does before our own tag. The refused and locked-out cases keep the right signer: a
  // known device is not enough when the contact bars it.
  const std::vector<Case> cases{
      {"no identity", [](ui::QorvatApp& a, ns::ChatMessage&) { a.identity.user_identity_seed.reset(); },
       "CHAT: No user_identity_seed - cannot decrypt"},
      {"unknown token", [](ui::QorvatApp&, ns::ChatMessage& m) { m.tok = filled(0x99); },
       "CHAT: No friendship found for conversation_token 9999999999999999..."},
      {"not our chains",
       [](ui::QorvatApp& a, ns::ChatMessage&) {
         a.friendships[0].second.participants = {filled(0x01), a.contacts[kFriend].identity_key};
       },
       "CHAT: we are not a participant in these chains"},
      {"three participants",
       [](ui::QorvatApp& a, ns::ChatMessage&) { a.friendships[0].second.participants.push_back(filled(0x02)); },
       "CHAT: Could not determine sender"},
      {"unknown contact", [](ui::QorvatApp& a, ns::ChatMessage&) { a.contacts[kFriend].identity_key = filled(0x03); },
       "CHAT: Contact not found for handle_hash b1b1b1b1b1b1b1b1..."},
      {"another device", [](ui::QorvatApp&, ns::ChatMessage& m) { m.signer = filled(0x0D); },
       "CHAT: dropped frame from deadbeef \u2014 signer 0d0d0d0d0d0d0d0d... is not a trusted device"},
      {"refused device",
       [](ui::QorvatApp& a, ns::ChatMessage&) { a.contacts[kFriend].refused_devices.push_back(filled(kFriendDevice)); },
       "CHAT: dropped frame from deadbeef"},
      {"locked out", [](ui::QorvatApp& a, ns::ChatMessage&) { a.contacts[kFriend].locked_out = true; },
       "CHAT: dropped frame from deadbeef"},
      {"foreign device on the pending era",
       [](ui::QorvatApp& a, ns::ChatMessage& m) {
         // Tags the frame with an era that is staged and valid, so that the signer alone is wrong.
         // If the signer were checked after the cut-over, a foreign device could move our era,
         // which the pending check below would show.
         m.era = stage_pending_era(a.friendships[0].second, 0x52);
         // Lane 0x44 is unknown to our chains, so the arm would have to open it to go on;
         // lane_labels is compared below to show that it did not.
         m.lane = filled(0x44);
         m.signer = filled(0x0D);
       },
       "CHAT: dropped frame from deadbeef"},
      {"unknown era",
       [](ui::QorvatApp&, ns::ChatMessage& m) {
         m.era = 0x0BADBEEF;
         m.lane = filled(0x44);
       },
       "CHAT: frame tagged era 0badbeef from deadbeef \u2014 ours "},
      {"chains without a root",
       [](ui::QorvatApp& a, ns::ChatMessage& m) {
         // Without a root no new lane can be derived, and the frame has neither a known lane nor
         // an era tag to fall back on.
         a.friendships[0].second.lane_root.reset();
         m.lane = filled(0x44);
         m.era.reset();
       },
       "CHAT: frame for pre-lane chains (no root)"},
  };
  FriendWriter w = writer();
  const auto sent = w.write(package_bytes(text_package("hi"), kFrameTime), kFrameTime);
  // The setups change the shared app, so chains, contacts and seed are put back from these copies
  // before each case.
  const types::FriendshipChains kept_chains = chains();
  const std::vector<types::Contact> kept_contacts = app->contacts;
  const auto kept_seed = app->identity.user_identity_seed;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chains() = kept_chains;
    app->contacts = kept_contacts;
    app->identity.user_identity_seed = kept_seed;
    logging::clear_log();
    ns::ChatMessage m = frame_of(sent);
    // The frame starts out tagged with our current era, so that a drop is due to the case's setup.
    // The setup runs after this line and may replace the tag.
    m.era = types::era_tag(chains());
    c.setup(*app, m);
    // Taken after the setup, so the test's own changes are not counted as the arm's.
    const types::FriendshipChains before = chains();
    const types::Contact contact_before = app->contacts[kFriend];
    const auto saves = lines_starting("ERA:").size();

    const ui::StatusCall call = apply(m);

    EXPECT_EQ(lines_starting(c.line).size(), 1u) << c.line;
    EXPECT_EQ(decrypt_jobs_run(), 0u);
    // Matters most for the pending era case: pending is set before the call and must still be set
    // after it.
    EXPECT_EQ(chains().pending.has_value(), before.pending.has_value()) << "the era moved";
    EXPECT_EQ(chains().era_index, before.era_index);
    EXPECT_EQ(chains().lane_labels, before.lane_labels);
    EXPECT_EQ(chains().gap_buffer.size(), 0u);
    EXPECT_EQ(app->contacts[kFriend].era_cap, contact_before.era_cap);
    EXPECT_EQ(lines_starting("ERA:").size(), saves);
    // No cut-over may be handed to the rest of the pass either, since the chains did not move.
    EXPECT_TRUE(call.era_cut_over_chains.empty());
  }
}

TEST_F(ChatArm, AnUnknownTokenIsQueuedOnceAndAKnownGroupsTokenNotAtAll) {
  // One call object is shared by all three frames, because the unknown tokens are gathered,
  // without repeats, in its list.
  ui::StatusCall call;
  ns::ChatMessage m;
  m.tok = filled(0x99);
  ui::on_chat_message(*app, call, m);
  ui::on_chat_message(*app, call, m);
  EXPECT_EQ(call.chainless_tokens, std::vector<types::Id32>{filled(0x99)});

  app->molecules.push_back(groups::MoleculeRoster{.molecule_id = filled(0x5A)});
  // The arm can recognise the token because it is derived from the molecule's id. Having the
  // roster is enough; no chains for the group exist here.
  m.tok = types::molecule_token_key(filled(0x5A));
  ui::on_chat_message(*app, call, m);
  // Still the single entry left by the first token; the group's frame is logged and adds none.
  EXPECT_EQ(call.chainless_tokens.size(), 1u);
  EXPECT_EQ(lines_starting("MOLECULE: frame for token").size(), 1u);
}

TEST_F(ChatArm, TheFriendsFirstFrameOnThePendingEraCutsItOverOnceAndMarksTheContactEraCapable) {
  // Built from the same byte as the pending era staged below, so the friend's root and our pending
  // root are the same key.
  const types::Key32 root = key_of(0x52);
  // Read before the cut-over, since afterwards the current tag is the new one and this one should
  // turn up as the retired tag.
  const std::uint32_t old_tag = *types::era_tag(chains());
  stage_pending_era(chains(), 0x52);

  // The friend writes on its lane of the new era.
  types::FriendshipChains fresh = chains();
  // Builds the friend's chains as they stand after its own cut-over: the new root is current,
  // nothing is pending, and all per-lane state is emptied because lanes of the old era do not
  // carry over.
  fresh.lane_root = root;
  fresh.pending.reset();
  fresh.lane_labels.clear();
  fresh.positions.clear();
  fresh.lanes.clear();
  fresh.era_tags.clear();
  fresh.last_ident.clear();
  fresh.last_received_hash.clear();
  fresh.last_received_time.clear();
  fresh.anchors.clear();
  // Lane 0x45 is opened only on the friend's copy, so our side meets both the new era and a new
  // lane with the first frame.
  ASSERT_TRUE(types::open_lane(fresh, filled(0x45), types::kCurrentEra));
  FriendWriter w{sender_view(fresh, filled(0x45)), filled(0x45)};
  const auto a = w.write(package_bytes(text_package("new era"), kFrameTime), kFrameTime);

  ui::StatusCall call;
  ns::ChatMessage m = frame_of(a);
  ui::on_chat_message(*app, call, m);
  ns::ChatMessage again = frame_of(a);
  // By now the tag belongs to our current era. The second frame must find nothing left to cut
  // over, so the call lists the friendship once and the log lines appear once.
  again.time += 1;  // a second frame with that tag in the same pass
  ui::on_chat_message(*app, call, again);

  EXPECT_FALSE(chains().pending);
  EXPECT_EQ(*types::era_tag(chains()), types::era_tag_of_key(root.span()));
  ASSERT_TRUE(chains().retired);
  EXPECT_EQ(chains().retired->tag, old_tag);
  EXPECT_EQ(call.era_cut_over_chains, std::vector<types::Id32>{filled(kInboundFriendship)});
  EXPECT_TRUE(app->contacts[kFriend].era_cap);
  EXPECT_EQ(lines_starting("ERA: deadbeef is era-capable").size(), 1u);
  EXPECT_EQ(lines_starting("ERA: cut over").size(), 1u);
  // At least one: the first frame has to be decrypted, while the number for the restamped repeat
  // is left open.
  EXPECT_GE(decrypt_jobs_run(), 1u);
}

TEST_F(ChatArm, AGroupFrameFromADeviceNoStandingMemberHoldsIsDropped) {
  const types::Id32 group = filled(0x5B);
  // The group's chains become the second entry, reached as chains(1). The friend is a known
  // contact here, so a drop can only come from the group's own standing rule.
  add_group_chains(group, {our_key, app->contacts[kFriend].identity_key});
  FriendWriter w{sender_view(chains(1), filled(kFriendLane)), filled(kFriendLane)};
  const auto sent = w.write(package_bytes(text_package("group hi"), kFrameTime), kFrameTime);
  ns::ChatMessage m = frame_of(sent);
  m.tok = chains(1).token;

  // The refusal comes first: a dropped frame leaves the lane as it was, so the very same frame can
  // be accepted in the second round.
  for (const bool standing : {false, true}) {
    SCOPED_TRACE(standing);
    logging::clear_log();
    // Replaces the membership lookup with a fixed answer for any group and device, so the rounds
    // differ in nothing else.
    app->inbound.standing_member = [standing](ui::AppState&, const types::Id32&, const types::Id32&) {
      return standing;
    };
    apply(m);
    EXPECT_EQ(lines_starting("MOLECULE: dropped frame \u2014 signer f1f1f1f1f1f1f1f1... is no standing member's device of "
                             "5b5b5b5b")
                  .size(),
              standing ? 0u : 1u);
    EXPECT_EQ(decrypt_jobs_run(), standing ? 1u : 0u);
  }
}

TEST_F(ChatArm, AGroupFrameFromAMemberWhoIsNoFriendIsTakenOnlyFromADeviceItsFoldAndTheGroupTrust) {
  const types::Id32 group = filled(0x5C);
  // The last id, 0xD1, is the device named in the member's group record. The party id, and not a
  // contact, ties the member to the chains.
  const FoldedMember member{filled(0x7A), filled(0x7B), filled(0xD1)};
  const types::Id32 held = filled(0xD1), other = filled(0xD2);
  add_group_chains(group, {our_key, member.party});
  FriendWriter w{sender_view(chains(1), filled(kFriendLane)), filled(kFriendLane)};
  const auto sent = w.write(package_bytes(text_package("from a member"), kFrameTime), kFrameTime);

  struct Case {
    const char* what;
    // An empty list differs from no value: the member was folded but holds no device. Both must be
    // refused.
    std::optional<std::vector<types::Id32>> fleet;  // none: never folded
    bool left;
    std::uint8_t signer;
    bool taken;
  };
  // Two conditions have to hold together. Signer 0xD2 is taken when the fold is {0xD1, 0xD2},
  // because the fold holds the group's recorded device 0xD1; with a fold of {0xD2} alone the same
  // signer is refused, as nothing links that fold to the group.
  const Case cases[] = {
      {"the device of its member record, in its fold", std::vector{held, other}, false, 0xD1, true},
      {"another device of a fold that holds that one", std::vector{held, other}, false, 0xD2, true},
      {"a device of no member", std::vector{held, other}, false, 0xE9, false},
      {"a device of a fold that holds none of the group's", std::vector{other}, false, 0xD2, false},
      {"a member who left", std::vector{held, other}, true, 0xD1, false},
      {"a member never folded", std::nullopt, false, 0xD1, false},
      {"a member whose chain is gone", std::vector<types::Id32>{}, false, 0xD1, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    hold_group_with(*app, group, our_key, member, k.fleet, k.left);
    logging::clear_log();
    // The same ciphertext serves all cases, with only the signer changed. The accepted results are
    // counted and not landed, so the lane does not pass the frame and the later refusals are not
    // mere repeats.
    ns::ChatMessage m = frame_of(sent, k.signer);
    m.tok = chains(1).token;
    apply(m);
    EXPECT_EQ(decrypt_jobs_run(), k.taken ? 1u : 0u);
    EXPECT_EQ(lines_starting("MOLECULE: dropped frame \u2014 signer").size(), k.taken ? 0u : 1u);
  }
}

}  // namespace
}  // namespace qorvat::testing
