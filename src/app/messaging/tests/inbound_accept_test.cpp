// A friend's decrypted frame is believed only when its friendship, its sender,
// the signing device and the lane still stand where the decryption found
// them; an accepted frame lands once as a row, is stored, and is acknowledged
// only after the chains carrying its lane advance are on disk.

#include <functional>

#include "base/testing/bytes.hpp"
#include "base/encoding.hpp"
#include "inbound_fixture.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/braid/braid_keys.hpp"
#include "qorvat/storage/conversation_rows.hpp"
#include "qorvat/types/era_rotation.hpp"

namespace qorvat::testing {
namespace {

using InboundAccept = InboundTest;

// The lane position is read before the delivery so that every later check can be made against
// position + 1: in the chains in memory, and in the position noted when the acknowledgement was
// taken. The row, the lane and the acknowledgement all come from this one frame, so the test fails
// if any of the three happens without the others.
TEST_F(InboundAccept, AFriendsTextLandsOnceIsStoredAndIsAcknowledgedOnlyAfterItsLaneIsOnDisk) {
  const std::uint64_t position = *types::position_of(chains(), filled(kFriendLane));
  const auto sent = deliver_text("hello there", kFrameTime);

  conversation::Conversation& conv = friend_conversation();
  ASSERT_EQ(conv.rows.size(), 1u);
  const MessageRow& row = conv.rows[0];
  EXPECT_EQ(row.content, "hello there");
  EXPECT_EQ(row.timestamp, kFrameTime);
  EXPECT_FALSE(row.is_outgoing);
  EXPECT_EQ(conv.unread, 1u);
  EXPECT_EQ(*types::position_of(chains(), filled(kFriendLane)), position + 1);
  // A false result from check_prev_hash means the given hash is the lane's head. A next frame from
  // the friend must therefore name msg_hp as its previous hash.
  EXPECT_FALSE(types::check_prev_hash(chains(), filled(kFriendLane), sent.msg_hp));  // the head moved to msg_hp
  // The lane keeps the bytes it last advanced with. Only the length is compared here, against the
  // same text packed again at the same stamp.
  EXPECT_EQ(types::last_ident_of(chains(), filled(kFriendLane)).size(), package_bytes(text_package("hello there"), kFrameTime).size());
  EXPECT_TRUE(app->contacts[kFriend].weave_probe.heard);
  // The acceptance also notes which lane this device writes in this friendship. The key is the
  // pair of friendship and device, so one device may be noted on a different lane in each
  // friendship.
  EXPECT_EQ(app->signer_lanes.at({filled(kInboundFriendship), filled(kFriendDevice)}), filled(kFriendLane));

  const auto acks = acks_after_writes();
  ASSERT_EQ(acks.size(), 1u);
  // stored_position belongs to the moment the acknowledgement was released. If it still read the
  // old position, a crash at that point would leave the friend believing in a frame whose lane
  // advance was lost.
  EXPECT_EQ(acks[0].stored_position, position + 1);  // released only once the advance was stored
  const network::status::AckSendRequest& ack = acks[0].request;
  EXPECT_EQ(ack.addr, source);
  // The acknowledgement goes to the device that signed the frame, not to the friend's identity
  // key, and names the frame by the chains' token, its stamp and the hash of its plaintext.
  EXPECT_EQ(ack.recipient_key, filled(kFriendDevice));
  EXPECT_EQ(ack.tok, chains().token);
  EXPECT_EQ(ack.orven_time, static_cast<std::uint64_t>(kFrameTime));
  EXPECT_EQ(ack.hash, sent.plaintext_hash);

  // The row reached the vault through the message writer.
  app->on_terminate();
  // The rows are loaded into a new conversation with the same token and participants, so the one
  // found below comes from the vault and not from the rows still in memory. on_terminate has to
  // come first, since the writer may still hold the row until then.
  conversation::Conversation stored = conversation::Conversation::with_token(conv.token, conv.participants);
  ASSERT_TRUE(storage::load_conversation_rows(stored, h.vault));
  ASSERT_EQ(stored.rows.size(), 1u);
  EXPECT_EQ(stored.rows[0].content, "hello there");
}

// Each frame has to link to the head that the one before it left. If the first or second had not
// moved the lane, the next would not be accepted and the three rows and three acknowledgements
// would fall short.
TEST_F(InboundAccept, FramesInOrderEachAdvanceTheLaneAndTheSecondChainsToTheFirst) {
  deliver_text("one", kFrameTime);
  deliver_text("two", kFrameTime + 10);
  deliver_text("three", kFrameTime + 20);
  ASSERT_EQ(friend_conversation().rows.size(), 3u);
  EXPECT_EQ(friend_conversation().rows[2].content, "three");
  EXPECT_EQ(friend_conversation().unread, 3u);
  EXPECT_EQ(acks_after_writes().size(), 3u);
}

// A sender that missed our acknowledgement encrypts the same row again at its new head. The lane
// has to follow, or the sender's next frame would link to a head we never reached, yet the row,
// the unread count and the era count must stay as they were.
TEST_F(InboundAccept, AReDeliveryMovesTheLaneButAddsNoRowAndIsAcknowledgedOnce) {
  deliver_text("hello", kFrameTime);
  const std::uint64_t position = *types::position_of(chains(), filled(kFriendLane));
  // One more counted frame would make this 256, the multiple at which the cadence is called. A
  // repeat that was wrongly counted would therefore show twice below, as a count of 256 and as a
  // call.
  chains().rows_since_ratchet = 255;  // a new frame here would reach the cadence
  bool cadence = false;
  app->inbound.era_cadence = [&](ui::AppState&, std::size_t) { cadence = true; };

  const auto again = deliver_text("hello", kFrameTime);  // re-encrypted at the new head, same stamp

  EXPECT_EQ(*types::position_of(chains(), filled(kFriendLane)), position + 1);
  EXPECT_FALSE(types::check_prev_hash(chains(), filled(kFriendLane), again.msg_hp));
  EXPECT_EQ(friend_conversation().rows.size(), 1u);
  EXPECT_EQ(friend_conversation().unread, 1u);
  EXPECT_EQ(chains().rows_since_ratchet, 255u);
  EXPECT_FALSE(cadence);
  // The log shows the first 8 bytes of the new head, which is 16 hex digits. Comparing the whole
  // vector also proves that the line was written once.
  EXPECT_EQ(lines_starting("CHAT: duplicate stamp"),
            std::vector<std::string>{"CHAT: duplicate stamp at orven_time " + std::to_string(kFrameTime) +
                                     " linked the head \u2014 followed the re-encrypt (head now " +
                                     base::to_hex(base::ByteView(again.msg_hp).first(8)) +
                                     "...), re-ACKing; content already held"});
  // One acknowledgement belongs to the first delivery and one to the repeat. Without the second, a
  // sender whose first acknowledgement was lost would go on sending the row.
  EXPECT_EQ(acks_after_writes().size(), 2u);
}

// The mend: a row its sender encrypted after a later-stamped one (it waited
// behind it) was taken for a re-delivery, acknowledged and never shown. It
// lands; the lane keeps the later stamp, and that row sent again adds nothing.
TEST_F(InboundAccept, AnEarlierStampedRowSentAfterALaterOneLandsOnce) {
  // The later stamp arrives first, so the lane already remembers kFrameTime + 10 when the row
  // stamped kFrameTime comes. A test of the stamp against the lane alone would call that row a
  // repeat; what matters is whether the row is held.
  deliver_text("later", kFrameTime + 10);
  deliver_text("earlier", kFrameTime);

  const conversation::Conversation& conv = friend_conversation();
  ASSERT_EQ(conv.rows.size(), 2u);
  // Rows stand in the order of their stamps, not of their arrival, so the second delivery goes in
  // front of the first.
  EXPECT_EQ(conv.rows[0].content, "earlier");
  EXPECT_EQ(conv.rows[1].content, "later");
  EXPECT_EQ(conv.unread, 2u);
  EXPECT_TRUE(lines_starting("CHAT: duplicate stamp").empty());
  // The older stamp must not pull the lane's remembered stamp back.
  EXPECT_TRUE(types::received_since(chains(), filled(kFriendLane), kFrameTime + 10)) << "the lane keeps its later stamp";

  deliver_text("earlier", kFrameTime);  // re-encrypted at the new head
  // This time the row is held, so the frame takes the path of a repeat: it logs the duplicate
  // line, adds nothing, and is still acknowledged, which makes three acknowledgements for two
  // rows.
  EXPECT_EQ(conv.rows.size(), 2u);
  EXPECT_EQ(lines_starting("CHAT: duplicate stamp").size(), 1u);
  EXPECT_EQ(acks_after_writes().size(), 3u);
}

// What happened between the post of the decryption and its result, and the
// one line the drop writes.
struct DropEnv {
  // The chains are looked up at each call instead of being kept as a reference, because a case may
  // clear the friendships. at(0) throws after that, so a case that clears them must not call
  // chains() again.
  ui::QorvatApp& app;
  types::Id32 our_key;
  types::FriendshipChains& chains() { return app.friendships.at(0).second; }
};
// The change runs after the decryption is posted and before its result is taken up. In the line, a
// single {} stands for the first 8 bytes of the friendship's token in hex; a line without it is
// compared as written.
struct DropCase {
  std::string name;
  std::function<void(DropEnv&)> change;
  std::string line;
};

// The parameter is an index into drop_cases(), so each case is built afresh for the test that runs
// it.
class InboundDrops : public InboundAccept, public ::testing::WithParamInterface<std::size_t> {};

// Each case disturbs one thing the decryption relied on: the friendship, the group standing of the
// sender, the participants, the trust in the contact or its device, or the lane. The two trust
// cases share a line, and so do the two lane cases, so the case name in the trace tells them
// apart.
std::vector<DropCase> drop_cases() {
  return {
      {"vanished friendship", [](DropEnv& t) { t.app.friendships.clear(); },
       "CHAT: decrypted frame's friendship vanished (token {}...) \u2014 dropped"},
      {"group without a standing member", [](DropEnv& t) { t.chains().group = true; },
       "MOLECULE: decrypted frame's signer is no standing member's device \u2014 dropped (token {}...)"},
      {"stale participants naming no contact",
       [](DropEnv& t) { t.chains().participants = {t.our_key, filled(0x09)}; },
       "CHAT: SHADOW SEAM \u2014 stale-era participant set matches NO known contact; frame dropped (token {}...)"},
      {"signer refused", [](DropEnv& t) { t.app.contacts[0].refused_devices.push_back(filled(kFriendDevice)); },
       "CHAT: decrypted frame's signer lost trust mid-flight \u2014 dropped"},
      {"locked out", [](DropEnv& t) { t.app.contacts[0].locked_out = true; },
       "CHAT: decrypted frame's signer lost trust mid-flight \u2014 dropped"},
      {"lane moved",
       [](DropEnv& t) {
         // Another frame's advance moves the position and the new hash moves the head, as if a
         // different frame had landed while this one was being decrypted. The result then no
         // longer fits the state it was computed from.
         const base::Bytes other = {7};
         types::advance_lane(t.chains(), filled(kFriendLane), qxd::OrvenTime::e6(1), {}, other);
         types::set_last_received_hash(t.chains(), filled(kFriendLane), filled(0x44));
       },
       "CHAT: braid decrypt landed on moved lane state (era adopt / fork) \u2014 dropped; a live frame re-enters "
       "clean thru the arm"},
      {"lane gone",
       [](DropEnv& t) {
         // Only the label is replaced; the friendship and its participants stay. The result
         // therefore gets past the checks on friendship and sender, and fails when it looks for
         // its lane.
         auto& c = t.chains();
         c.lane_labels[0] = filled(0x67);
       },
       "CHAT: braid decrypt landed on moved lane state (era adopt / fork) \u2014 dropped; a live frame re-enters "
       "clean thru the arm"},
  };
}

// The order matters: encrypt and post against good state, then change it, then take the copy, then
// handle the result. With the copy taken after the change, a difference found below can only come
// from handling the frame, not from the case itself.
TEST_P(InboundDrops, ADroppedFrameLogsItsLineLeavesTheChainsAndIsNotAcknowledged) {
  const DropCase c = drop_cases()[GetParam()];
  SCOPED_TRACE(c.name);
  const base::Bytes plaintext = package_bytes(text_package("hi"), kFrameTime);
  const auto sent = encrypt_as_friend(plaintext, kFrameTime);
  // The token is copied before the change because the first case clears the friendships, and the
  // expected line still needs it.
  const types::Id32 token = chains().token;
  post_decrypt(sent);
  DropEnv env{*app, our_key};
  c.change(env);
  // It stays empty for the vanished friendship, where there are no chains left to compare.
  std::optional<types::FriendshipChains> before;
  if (!app->friendships.empty()) before = chains();
  ui::check_status_updates(*app);

  std::string line = c.line;
  if (const auto at = line.find("{}"); at != std::string::npos) {
    line.replace(at, 2, base::to_hex(base::ByteView(token).first(8)));
  }
  // The first 12 bytes serve only to narrow the log: "CHAT: braid decrypt..." is searched as
  // "CHAT: braid ". The whole line is then looked for among the hits, so other lines with the same
  // start do no harm.
  const auto lines = lines_starting(line.substr(0, 12));
  EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
  if (before) {
    EXPECT_EQ(types::position_of(chains(), filled(kFriendLane)), types::position_of(*before, filled(kFriendLane)));
    EXPECT_EQ(chains().last_received_hash, before->last_received_hash);
    EXPECT_EQ(chains().change_counter, before->change_counter);
  }
  // No row may appear even where the contact is still known, as in the cases where only the lane
  // moved.
  EXPECT_TRUE(friend_conversation().rows.empty());
  EXPECT_TRUE(acks_after_writes().empty());
  EXPECT_TRUE(lines_starting("CHAT: ACK to").empty());
}

// The upper bound has to equal the number of entries in drop_cases(), now 7 with indices 0 to 6. A
// case added without raising it would not run, and a larger bound would index past the end.
INSTANTIATE_TEST_SUITE_P(Cases, InboundDrops, ::testing::Range<std::size_t>(0, 7));

// Our own half of the set is replaced by a key that is not ours, while the friend's identity
// stays. The peer can still be found by matching a contact, so the frame is accepted with a
// warning; the drop case with participants naming no contact is the counterpart.
TEST_F(InboundAccept, AStaleParticipantSetWithAContactIsAcceptedWithItsLine) {
  chains().participants = {filled(0x01), app->contacts[kFriend].identity_key};
  deliver_text("from a stale set", kFrameTime);
  EXPECT_EQ(lines_starting("CHAT: SHADOW SEAM \u2014 stale-era participant set ("),
            std::vector<std::string>{"CHAT: SHADOW SEAM \u2014 stale-era participant set (our half); peer resolved by "
                                     "contact match (deadbeef) \u2014 this blob should re-key"});
  EXPECT_EQ(friend_conversation().rows.size(), 1u);
  EXPECT_EQ(acks_after_writes().size(), 1u);
}

// The friend mixed one of our rows into its advance, and we do not hold that row. Advancing
// without it would give a different key from the friend's, so the frame is held: no advance, no
// row and no acknowledgement, while the history is armed to look for the row.
TEST_F(InboundAccept, AStrandMissHoldsTheFrameAndArmsTheHistoryWalk) {
  auto p = text_package("seen your row?");
  p.weave_stamps = {kFrameTime - 5};  // we hold no outgoing row at that time
  friend_conversation().history = conversation::HistoryState::stored(100, true);
  // A count left from earlier repairs must go back to 0 when a walk is armed, or the new walk
  // would start with attempts already spent.
  app->contacts[kFriend].inbound.repair_attempts = 4;
  // This is a copy, so the change counter compared below is the one from before the delivery.
  const auto before = chains();
  deliver(package_bytes(p, kFrameTime), kFrameTime);

  EXPECT_EQ(lines_starting("LANE: braid strand miss"),
            std::vector<std::string>{"LANE: braid strand miss from " +
                                     base::to_hex(base::ByteView(app->contacts[kFriend].identity_key).first(4)) +
                                     " \u2014 no outgoing row at orven_time " + std::to_string(kFrameTime - 5) +
                                     " yet; holding this frame (no advance, no ACK)"});
  EXPECT_EQ(lines_starting("LANE: strand miss arms").size(), 1u);
  EXPECT_EQ(friend_conversation().history, conversation::HistoryState::armed());
  EXPECT_EQ(app->contacts[kFriend].inbound.repair_attempts, 0);
  EXPECT_EQ(chains().change_counter, before.change_counter);
  EXPECT_TRUE(friend_conversation().rows.empty());
  EXPECT_TRUE(acks_after_writes().empty());
}

TEST_F(InboundAccept, TheStrandsOfOurRowsTheFriendSawAdvanceBothLanesAlike) {
  // The row is outgoing and stamped kFrameTime - 5, the stamp the friend's package names. This is
  // the row that the strand miss test leaves out.
  add_row(kFriend, kFrameTime - 5, true, "ours");
  auto p = text_package("I saw it");
  p.weave_stamps = {kFrameTime - 5};
  const base::Bytes plaintext = package_bytes(p, kFrameTime);
  // The friend advances with the strand of our row: its key bytes (braid 1).
  types::FriendshipChains friend_copy = sender_view(chains(), filled(kFriendLane));
  const base::Bytes strand = {'o', 'u', 'r', 's'};
  const std::vector<base::ByteView> parts = {strand};
  // The copy is advanced as the friend would do it, from the strand bytes and the plaintext,
  // without going through the receiving code. Equal newest keys below then show that the receiver
  // found the same strand by its stamp.
  types::advance_lane(friend_copy, filled(kFriendLane), qxd::OrvenTime::e6(kFrameTime), parts, plaintext);
  deliver(plaintext, kFrameTime);
  EXPECT_EQ(*types::newest_key_of(chains(), filled(kFriendLane)), *types::newest_key_of(friend_copy, filled(kFriendLane)));
  EXPECT_EQ(friend_conversation().rows.size(), 2u);
}

// All three buffered frames name the head that the delivered frame will leave, so its landing
// makes them fit. They must queue behind the update already deferred, since going first would
// change the order in which updates arrived.
TEST_F(InboundAccept, GapReplayQueuesTheBufferedFramesInOrderBehindTheDeferredOnes) {
  const base::Bytes plaintext = package_bytes(text_package("fills the gap"), kFrameTime);
  const auto sent = encrypt_as_friend(plaintext, kFrameTime);
  network::status::ChatMessage earlier;
  earlier.time = 1;
  app->carried_updates.emplace_back(earlier);
  for (std::uint8_t i = 1; i <= 3; ++i) {
    types::GapEntry e;
    e.ciphertext = {i};
    e.label = filled(kFriendLane);
    e.orven_time = kFrameTime + i;
    e.prev_hash = sent.msg_hp;
    // A buffered frame has to keep its signer and its source address itself, because the replayed
    // message is rebuilt from the entry and both are checked below.
    e.carried = ui::carried_frame_values(filled(kFriendDevice), source);
    types::buffer_gap_frame(chains(), std::move(e));
  }
  types::GapEntry other;
  other.label = filled(kFriendLane);
  other.orven_time = kFrameTime + 9;
  // This entry links to a hash that no frame here produces, so it must stay in the buffer when the
  // others leave.
  other.prev_hash = filled(0x99);
  types::buffer_gap_frame(chains(), other);
  app->contacts[kFriend].inbound.gap_count = 3;
  app->contacts[kFriend].inbound.gap_fingerprint = 77;

  post_decrypt(sent);
  ui::check_status_updates(*app);

  // One deferred update and three replayed frames make four. The frame linked to 0x99 is not among
  // them.
  ASSERT_EQ(app->carried_updates.size(), 4u);
  EXPECT_EQ(std::get<network::status::ChatMessage>(app->carried_updates[0]).time, 1u);
  for (std::size_t i = 1; i <= 3; ++i) {
    const auto& m = std::get<network::status::ChatMessage>(app->carried_updates[i]);
    EXPECT_EQ(m.time, static_cast<std::uint64_t>(kFrameTime) + i);
    EXPECT_EQ(m.data, base::Bytes{static_cast<std::uint8_t>(i)});
    EXPECT_EQ(m.prev, sent.msg_hp);
    EXPECT_EQ(m.signer, filled(kFriendDevice));
    EXPECT_EQ(m.from, source);
    EXPECT_EQ(m.tok, chains().token);
  }
  ASSERT_EQ(chains().gap_buffer.size(), 1u);
  EXPECT_EQ(chains().gap_buffer[0].orven_time, kFrameTime + 9);
  // The count and the fingerprint describe the gap that has just been filled. Left standing, they
  // would make the next gap look like a continuation of this one.
  EXPECT_EQ(app->contacts[kFriend].inbound.gap_count, 0);
  EXPECT_EQ(app->contacts[kFriend].inbound.gap_fingerprint, 0u);
  EXPECT_EQ(lines_starting("CHAT: gap filled").size(), 1u);
}

TEST_F(InboundAccept, TheCurrentEraFrameThatEndsTheGraceDropsTheRetiredLanes) {
  // The grace is the number of current-era frames the retired era still has to live. With 2 left,
  // one frame brings it to 1 and the era stays; with 1 left, the frame brings it to 0 and the era
  // is dropped with its lane.
  for (const std::uint32_t grace : {2u, 1u}) {
    SCOPED_TRACE(grace);
    auto& c = chains();
    c.retired = types::RetiredEra{key_of(0x52), 5, types::era_tag_of_key(filled(0x52)), grace};
    ASSERT_TRUE(types::open_lane(c, filled(0x68), types::kRetiredEra));
    // The stamps rise although the grace falls: 2 gives kFrameTime + 1 and 1 gives kFrameTime + 2.
    // The second frame is therefore new to the lane and not a repeat.
    deliver_text("frame " + std::to_string(grace), kFrameTime + 3 - grace);
    const bool dropped = grace == 1;
    EXPECT_EQ(chains().retired.has_value(), !dropped);
    EXPECT_EQ(types::lane_of(chains(), filled(0x68)) == nullptr, dropped);
    EXPECT_EQ(lines_starting("ERA: retired era").size(), dropped ? 1u : 0u);
  }
  EXPECT_EQ(lines_starting("ERA: retired era"),
            std::vector<std::string>{
                "ERA: retired era #5 dropped \u2014 64 current-era frames seen, keys zeroized, lanes removed"});
}

TEST_F(InboundAccept, Every256thCurrentEraFrameReachesTheCadence) {
  std::vector<std::size_t> cadences;
  app->inbound.era_cadence = [&](ui::AppState&, std::size_t contact) { cadences.push_back(contact); };
  // The count moves from 254 to 255 with the first frame, which is no multiple of 256, and to 256
  // with the second, which calls the cadence with the contact's index.
  chains().rows_since_ratchet = 254;
  deliver_text("255th", kFrameTime);
  EXPECT_TRUE(cadences.empty());
  deliver_text("256th", kFrameTime + 1);
  EXPECT_EQ(cadences, std::vector<std::size_t>{kFriend});
  // Not while an era change is pending.
  chains().rows_since_ratchet = 511;
  // The next frame brings the count from 511 to 512, again a multiple of 256, but a pending era
  // holds the cadence back. Starting another change here would collide with the one still under
  // way.
  chains().pending = types::PendingEra{2, key_of(0x53), 0, {}, {}};
  deliver_text("512th", kFrameTime + 2);
  EXPECT_EQ(cadences.size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
