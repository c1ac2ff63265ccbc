// The acknowledgement arm: a friend's device says it stored our message; the
// pending slot and every older one are freed and our row is delivered, once,
// and only when the signing device belongs to the conversation. A group's
// acknowledgement waits for the deferred stage.

#include "base/testing/bytes.hpp"
#include "inbound_fixture.hpp"
#include "qorvat/storage/entry_key.hpp"
#include "qorvat/app/ceremony/round_store.hpp"
#include "qorvat/types/era_rotation.hpp"
#include "qorvat/app/network_events/handlers/chat_arms.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"

namespace qorvat::testing {
namespace {

namespace ns = network::status;

// Gives the friend's chain three pending messages, at times 10, 20 and 30, each with a sent row of
// its own. Every case hands an acknowledgement straight to ui::on_message_ack with a StatusCall,
// then compares the times still pending and the times marked delivered with what the arm noted in
// that call.
class AckArm : public InboundTest {
 protected:
  void SetUp() override {
    InboundTest::SetUp();
    // The time is also the fill byte of the hash, so ack_of(20) matches the pending row of 20
    // without a table of hashes. Times added here must be distinct and fit in a byte.
    for (const std::int64_t t : {10, 20, 30}) {
      types::PendingRow p;
      p.orven_time = t;
      p.plaintext_hash = filled(static_cast<std::uint8_t>(t));
      chains().pending_rows.push_back(p);
      add_row(kFriend, t, true, "sent " + std::to_string(t));
    }
    // Another friend, with a device of its own.
    types::Contact other;
    other.id = filled(0xA3);
    other.identity_key = filled(0xB3);
    // Signer 0xE3 of the table below: a device the app knows, but one that belongs to another
    // conversation.
    other.pubkey = filled(0xE3);
    app->contacts.push_back(other);
  }

  // Builds an acknowledgement that fits the pending row of time t in token, hash and time. A time
  // without a row, such as 25, gives a well-formed one that finds no slot; cases change a single
  // field to get the other variants.
  ns::MessageAck ack_of(std::int64_t t, std::uint8_t signer = kFriendDevice) {
    ns::MessageAck m;
    m.tok = chains().token;
    m.hash = filled(static_cast<std::uint8_t>(t));
    m.time = static_cast<std::uint64_t>(t);
    m.signer = filled(signer);
    return m;
  }
  std::vector<std::int64_t> pending_times() {
    std::vector<std::int64_t> out;
    for (const types::PendingRow& p : chains().pending_rows) out.push_back(p.orven_time);
    return out;
  }
  std::vector<std::int64_t> delivered_times() {
    std::vector<std::int64_t> out;
    for (const MessageRow& r : friend_conversation().rows) {
      if (r.delivered) out.push_back(r.timestamp);
    }
    return out;
  }
};

TEST_F(AckArm, AnAcknowledgementFreesItsPendingAndOlderOnesAndDeliversTheRowOnlyFromTheConversationsDevices) {
  struct Case {
    std::string name;
    ns::MessageAck ack;
    std::vector<std::int64_t> pending, delivered;
    std::string line;
  };
  // The time picks the slot. With the hash changed, the case expects the same result as "in
  // order", slots 10 and 20 freed and row 20 delivered, and only the log line differs.
  ns::MessageAck mismatch = ack_of(20);
  mismatch.hash = filled(0x77);
  // Freed and delivered are not the same set: an acknowledgement of 20 leaves {30} pending, yet
  // only row 20 is marked, and row 10 stays undelivered although its slot is gone.
  const std::vector<Case> cases{
      {"in order", ack_of(20), {30}, {20}, "CHAT: 1 older pending(s) implied-delivered by the ACK for orven_time 20"},
      {"hash differs", mismatch, {30}, {20}, "CHAT: ACK hash mismatch for orven_time 20"},
      {"the newest", ack_of(30), {}, {30}, "CHAT: Chain advanced for b1b1b1b1 (ACK verified)"},
      {"no such pending", ack_of(25), {10, 20, 30}, {},
       "CHAT: ACK verification failed for b1b1b1b1 (no matching pending message)"},
      {"another friend's device", ack_of(20, 0xE3), {10, 20, 30}, {},
       "CHAT: ACK for b1b1b1b1 signed by e3e3e3e3e3e3e3e3\u2026 \u2014 not a device of this conversation; dropped"},
      {"a device nobody holds", ack_of(20, 0x0D), {10, 20, 30}, {},
       "CHAT: ACK for b1b1b1b1 signed by 0d0d0d0d0d0d0d0d\u2026 \u2014 not a device of this conversation; dropped"},
  };
  // The arm changes both chains and rows, so each case starts from these copies. Without them the
  // second case would find only 30 pending. Pushes and log are emptied too, because the checks
  // count them exactly.
  const types::FriendshipChains kept = chains();
  const std::vector<MessageRow> rows = friend_conversation().rows;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    chains() = kept;
    friend_conversation().rows = rows;
    record.pushes.clear();
    logging::clear_log();

    ui::StatusCall call;
    ui::on_message_ack(*app, call, c.ack);

    EXPECT_EQ(pending_times(), c.pending);
    EXPECT_EQ(delivered_times(), c.delivered);
    EXPECT_EQ(lines_starting(c.line).size(), 1u) << c.line;
    // Three is the number of slots SetUp adds; change the two together.
    const bool freed = c.pending.size() < 3;
    EXPECT_EQ(call.acked_contacts, freed ? std::vector<std::uint64_t>{kFriend} : std::vector<std::uint64_t>{});
    EXPECT_EQ(call.acked_chains,
              freed ? std::vector<types::Id32>{filled(kInboundFriendship)} : std::vector<types::Id32>{});
    EXPECT_EQ(call.ack_rows_changed.size(), c.delivered.size());
    EXPECT_EQ(call.changed, !c.delivered.empty());
    // An assertion rather than an expectation, because pushes[0] is read just below.
    ASSERT_EQ(record.pushes.size(), c.delivered.size());  // the delivered row goes to our other devices
    if (!c.delivered.empty()) {
      EXPECT_TRUE(record.pushes[0].rows.at(0).delivered);
    }
  }
}

TEST_F(AckArm, TheSameAcknowledgementTwiceFreesAndMarksOnce) {
  // Both deliveries share one call, so a second freeing or marking would show up as an extra entry
  // in its lists.
  ui::StatusCall call;
  ui::on_message_ack(*app, call, ack_of(20));
  ui::on_message_ack(*app, call, ack_of(20));  // the same frame by a second path

  EXPECT_EQ(pending_times(), std::vector<std::int64_t>{30});
  EXPECT_EQ(delivered_times(), std::vector<std::int64_t>{20});
  EXPECT_EQ(call.ack_rows_changed, std::vector<types::Id32>{app->contacts[kFriend].identity_key});
  EXPECT_EQ(call.acked_contacts.size(), 1u);
  EXPECT_EQ(record.pushes.size(), 1u);
  EXPECT_TRUE(lines_starting("CHAT: ACK verification failed").empty());  // the echo is a debug line
}

TEST_F(AckArm, AGroupsAcknowledgementOnlyWaitsForTheDeferredStage) {
  const types::Id32 group = filled(0x5B);
  add_group_chains(group, {our_key, app->contacts[kFriend].identity_key});
  // Only the token is exchanged. Time and hash still fit the friend's pending row of 20, so the
  // untouched pending list shows that the token decides which way the acknowledgement goes.
  ns::MessageAck m = ack_of(20);
  m.tok = chains(1).token;

  ui::StatusCall call;
  ui::on_message_ack(*app, call, m);

  ASSERT_EQ(call.group_acks.size(), 1u);
  EXPECT_EQ(call.group_acks[0].group_chains_id, group);
  EXPECT_EQ(call.group_acks[0].signer, filled(kFriendDevice));
  EXPECT_EQ(call.group_acks[0].orven_time, 20);
  EXPECT_EQ(pending_times(), (std::vector<std::int64_t>{10, 20, 30}));
  EXPECT_TRUE(delivered_times().empty());
  EXPECT_TRUE(call.acked_contacts.empty());
}

TEST_F(AckArm, TheFirstAcknowledgementAfterACeremonyEndsItsKeyMaterialAndProvesTheChain) {
  types::Contact& f = app->contacts[kFriend];
  f.clutch_state = types::ClutchState::Complete;
  // Fills each leftover of a finished ceremony: our key pairs, a slot with decapsulated secrets, a
  // queued response and outstanding proof resends. Each one is checked separately after the
  // acknowledgement.
  f.round.keypairs.emplace();
  f.round.keypairs->x25519_secret = types::Key32(std::span<const std::uint8_t, 32>(filled(0x42)));
  types::ClutchSlot slot;
  slot.decap_secrets.emplace();
  slot.decap_secrets->x25519 = types::Key32(std::span<const std::uint8_t, 32>(filled(0x43)));
  f.round.slots.push_back(slot);
  f.round.queued_kem_response.emplace();
  f.round.proof_resends_left = 3;
  app->storage = h.vault;
  // Puts the round into the vault as well. Without this the entries would be absent from the start
  // and the vault check at the end would prove nothing.
  ui::store_round(f, *h.vault);

  ui::StatusCall call;
  ui::on_message_ack(*app, call, ack_of(10));
  // The vault reads below would race the deletion without this wait.
  qorvat::app::wait_for_round_writes(*app);  // the entries are deleted off the UI thread

  const types::Contact& after = app->contacts[kFriend];
  EXPECT_FALSE(after.round.keypairs);
  EXPECT_TRUE(after.round.slots.empty());
  EXPECT_FALSE(after.round.queued_kem_response);
  EXPECT_EQ(after.round.proof_resends_left, 0);
  EXPECT_TRUE(after.weave_probe.receive_proven);
  EXPECT_EQ(lines_starting("CLUTCH: First ACK from b1b1b1b1 - zeroizing ephemeral keypairs").size(), 1u);
  // Nothing of the round is left in the vault for a restart to reload.
  for (const std::string_view entry : {"keypairs", "slots"}) {
    auto got = h.vault->get(storage::entry_key(entry, after.identity_key));
    EXPECT_TRUE(!got || !*got) << entry;
  }

  // A later acknowledgement finds nothing more to end.
  ui::on_message_ack(*app, call, ack_of(20));
  // The log is not cleared between the two acknowledgements, so one line in total means that the
  // second ended nothing.
  EXPECT_EQ(lines_starting("CLUTCH: First ACK").size(), 1u);
}

TEST_F(AckArm, TheAcknowledgementOfOurEraResponseCutsTheEraOver) {
  // The last argument ties the staged era to the pending message of time 20. That is why the
  // acknowledgement of 10 leaves the era pending and the one of 20 cuts over.
  const std::uint32_t staged = stage_pending_era(chains(), 0x52, 20);

  ui::StatusCall call;
  ui::on_message_ack(*app, call, ack_of(10));
  EXPECT_TRUE(chains().pending);  // not the response's acknowledgement
  ui::on_message_ack(*app, call, ack_of(20));

  EXPECT_FALSE(chains().pending);
  // The tag returned when the era was staged must now be the chain's own: the pending era became
  // the current one, and was not merely dropped.
  EXPECT_EQ(*types::era_tag(chains()), staged);
  EXPECT_EQ(call.era_cut_over_chains, std::vector<types::Id32>{filled(kInboundFriendship)});
  EXPECT_EQ(lines_starting("ERA: cut over").size(), 1u);
}

}  // namespace
}  // namespace qorvat::testing
