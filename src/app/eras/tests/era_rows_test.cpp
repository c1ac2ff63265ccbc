// The light ratchet's rows as a friend's frames bring them: an Init answered
// with a Resp and a PENDING era, a Resp that rotates the initiator's era, a
// Nudge that runs the repair; every refusal with its line and no change. The
// KEM halves run on the braid worker as in the program.

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "era_testing.hpp"

namespace qorvat::testing {
namespace era_rows {

using namespace era_app;
class EraRows : public EraAppTest {};

// One delivered row and what it must leave behind. prepare and check may be empty; deliver and
// line are called for each case and have to be set.
struct Case {
  std::string what;
  std::function<void(EraRows&)> prepare;
  // Called after deliver, so the text may use state that the delivery itself created, such as the
  // tag of a new pending era.
  std::function<void(EraRows&)> deliver;
  // The line written for the row (its start after "ERA: 31313131 ").
  std::function<std::string(EraRows&)> line;
  std::function<void(EraRows&)> check;
};

// The tag is passed in from before the delivery, because reading it afterwards would compare the
// era with itself.
void nothing_changed(EraRows& t, std::uint32_t tag) {
  EXPECT_TRUE(t.sent.empty());
  EXPECT_EQ(t.chains().era_index, kIndex);
  EXPECT_EQ(types::era_tag(t.chains()), tag);
}

TEST_F(EraRows, EachRowIsHandledWithItsLine) {
  const Material& m = material();
  // Taken once, ahead of the loop. It holds for the cases because fresh() sets up the same era
  // each time.
  const std::uint32_t tag = our_tag();
  // These bytes must match the retire calls below: 0x61 is used for an era left by a heavy weave,
  // 0x62 for one left by a light ratchet.
  const std::uint32_t retired_heavy = types::era_tag_of_key(filled(0x61));
  const std::uint32_t retired_light = types::era_tag_of_key(filled(0x62));
  const auto init_keys = [&] { return with_keys(m.ratchet.public_keys); };
  const auto answer = [&] { return with_keys(m.answer.answer); };
  // Puts the prepared ratchet in flight. The prepared answer belongs to it, so a Resp that is
  // refused in these cases fails for the changed detail and not for foreign keys.
  const auto hold_ratchet = [](EraRows& t) { t.peer().ratchet_in_flight = material().ratchet; };

  std::vector<Case> cases = {
      {"an Init without key material", {}, [](EraRows& t) { t.deliver(t.init_row(), {}); },
       [](EraRows&) { return std::string("Init without KEM material \u2014 dropped"); },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         // No pending era may appear, since the peer would have received no Resp from which to
         // derive it.
         EXPECT_FALSE(t.chains().pending);
       }},
      {"an Init from our retired era", [](EraRows& t) { t.retire(0x62, false); },
       [&](EraRows& t) {
         ControlValue row = t.init_row();
         // The keys are valid and the number is right; the tag of the era it starts from is the
         // single thing wrong. A retired tag gets its own wording, apart from an unknown one.
         row.ctl_tag = retired_light;
         t.deliver(row, init_keys());
       },
       [&](EraRows&) {
         return "Init ratchets from " + hex8(retired_light) + " but we are on " + hex8(tag) +
                " \u2014 the peer is on our RETIRED era (its pong will show it); dropped";
       },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         EXPECT_FALSE(t.chains().pending);
       }},
      {"an Init from an unknown era", {},
       [&](EraRows& t) {
         ControlValue row = t.init_row();
         row.ctl_tag = 0x12345678;
         t.deliver(row, init_keys());
       },
       [&](EraRows&) { return "Init ratchets from 12345678 but we are on " + hex8(tag) + " \u2014 unknown prior; dropped"; },
       [&](EraRows& t) { nothing_changed(t, tag); }},
      {"an Init naming our era number plus 2", {},
       [&](EraRows& t) {
         ControlValue row = t.init_row();
         // We hold era 4, so an Init has to name 5. This one names 6, which would skip a step.
         row.num = kIndex + 2;
         t.deliver(row, init_keys());
       },
       [](EraRows&) { return std::string("Init names era#6 but we hold era#4 \u2014 dropped"); },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         EXPECT_FALSE(t.chains().pending);
       }},
      {"an Init with a short X25519 key", {},
       [&](EraRows& t) {
         types::EraKeyMaterial keys = m.ratchet.public_keys.clone();
         // One byte is cut from a clone, leaving 31 of 32. The shared material stays whole for the
         // cases that follow.
         keys.x25519.pop_back();
         t.deliver(t.init_row(), with_keys(keys));
       },
       [](EraRows&) { return std::string("Init KEM material malformed (set 7) \u2014 dropped"); },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         EXPECT_FALSE(t.chains().pending);
         // A Resp cached for a refused Init would be sent out again when the same Init is
         // repeated.
         EXPECT_FALSE(t.peer().cached_resp);
       }},
      {"an Init replacing a pending era", [](EraRows& t) { t.install_pending(0x71); },
       [&](EraRows& t) { t.deliver(t.init_row(), init_keys()); },
       [&](EraRows& t) {
         // The pending tag comes from secrets made while the row is handled, so it is read from
         // the chains here and cannot be written down beforehand.
         return "era#4 \u2192 era#5 Resp sent \u2014 " + hex8(t.chains().pending->tag) +
                " installed PENDING (replacing stale pending " + hex8(types::era_tag_of_key(filled(0x71))) +
                "); cut over on its ACK or the peer's first tagged frame";
       },
       [&](EraRows& t) {
         ASSERT_EQ(t.sent.size(), 1u);
         ASSERT_TRUE(t.chains().pending);
         EXPECT_NE(t.chains().pending->tag, types::era_tag_of_key(filled(0x71)));
         // The pending era remembers the timestamp of its Resp, which ties an ACK for that message
         // to the era it should cut over to.
         EXPECT_EQ(t.chains().pending->resp_osc, t.sent[0].timestamp);
       }},
      {"a Resp without key material", hold_ratchet, [](EraRows& t) { t.deliver(t.resp_row(), {}); },
       [](EraRows&) { return std::string("Resp without KEM material \u2014 dropped"); },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         // Compare with the mismatched and the changed Resp further down: those empty the slot, a
         // Resp without keys does not.
         EXPECT_TRUE(t.peer().ratchet_in_flight) << "a Resp without material does not consume the ratchet";
       }},
      {"a Resp with no ratchet in flight", {}, [&](EraRows& t) { t.deliver(t.resp_row(), answer()); },
       [](EraRows&) {
         return std::string(
             "Resp with no ratchet in flight (a restart aborted it) \u2014 dropped; the next edge proposes afresh");
       },
       [&](EraRows& t) { nothing_changed(t, tag); }},
      {"a mismatched Resp, then the matching one", hold_ratchet,
       [&](EraRows& t) {
         ControlValue wrong = t.resp_row();
         wrong.nonce = filled(0xAB);
         t.deliver(wrong, answer());
         // This Resp would have matched, but the wrong one before it has already used up the
         // ratchet. It therefore gets the line for an empty slot, which the check looks for.
         t.deliver(t.resp_row(), answer());
       },
       [&](EraRows&) {
         return "Resp does not match the ratchet in flight (" + types::describe(m.ratchet) + " vs era#5 nonce abababab\u2026 prior " +
                hex8(tag) + ") \u2014 dropped";
       },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         EXPECT_FALSE(t.peer().ratchet_in_flight);
         EXPECT_EQ(log_lines_starting("ERA: 31313131 Resp with no ratchet in flight").size(), 1u)
             << "the matching Resp after it found the slot empty";
       }},
      {"a Resp after our era moved", hold_ratchet,
       [&](EraRows& t) {
         // The row is built before the lane root changes, as an answer to our old era would have
         // been. Built afterwards, it could name the new tag and miss the case.
         ControlValue row = t.resp_row();
         // Replacing the lane root changes our tag while the index stays at 4, so the index alone
         // would not reveal that the era moved.
         t.chains().lane_root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x55)));
         t.deliver(row, answer());
       },
       [&](EraRows&) {
         return "our era moved under the ratchet (now " + hex8(types::era_tag_of_key(filled(0x55))) +
                ") \u2014 Resp dropped, ephemerals discarded";
       },
       [&](EraRows& t) {
         EXPECT_FALSE(t.peer().ratchet_in_flight);
         EXPECT_EQ(t.chains().era_index, kIndex);
       }},
      {"a Resp whose HQC ciphertext was changed", hold_ratchet,
       [&](EraRows& t) {
         types::EraKeyMaterial bad = m.answer.answer.clone();
         // One flipped bit leaves the length as it was, so a size check would let it pass and the
         // fault has to show when the keys are opened.
         bad.hqc[100] ^= 0x01;
         t.deliver(t.resp_row(), with_keys(bad));
       },
       [](EraRows&) { return std::string("Resp KEM material malformed \u2014 dropped"); },
       [&](EraRows& t) {
         nothing_changed(t, tag);
         // The ratchet is gone after a failed opening, so a later correct Resp would find the slot
         // empty and a new proposal is needed.
         EXPECT_FALSE(t.peer().ratchet_in_flight);
       }},
      {"a Nudge on our era", {}, [&](EraRows& t) { t.deliver(t.nudge_row(tag), {}); },
       [](EraRows&) {
         // The Nudge leads into the same decision as the cadence. The delivery is judged by this
         // line, and no state is checked.
         return std::string("NudgeReceived peer=Same stranded=false siblings=NoSiblings own=true capable=true \u2192 "
                            "LightRatchet");
       },
       {}},
      {"a Nudge on an era a heavy weave left, ceremony complete", [](EraRows& t) { t.retire(0x61, true); },
       [&](EraRows& t) { t.deliver(t.nudge_row(retired_heavy), {}); },
       [&](EraRows&) { return "nudged from our retired era " + hex8(retired_heavy) + " \u2014 stranded; re-keying"; },
       [&](EraRows& t) {
         // The Nudge becomes a stale sighting at index 3, one below our 4, with stranded set. That
         // combination gives ConsentFresh for the owner, where a peer merely behind would get a
         // hold.
         EXPECT_EQ(log_lines_starting("ERA: 31313131 StaleEraObserved { peer_index: 3, peer_tag: " +
                                      std::to_string(retired_heavy) +
                                      " } peer=Behind stranded=true siblings=NoSiblings own=true capable=true \u2192 "
                                      "ConsentFresh")
                       .size(),
                   1u);
         EXPECT_EQ(t.peer().era_weave_due, 1u);
       }},
      {"a Nudge on an era a heavy weave left, round under way",
       [](EraRows& t) {
         t.retire(0x61, true);
         // These three settings together make a round that is under way: waiting for proof, with
         // keypairs made and the offer already sent.
         t.peer().clutch_state = types::ClutchState::AwaitingProof;
         t.peer().round.keypairs.emplace();
         t.peer().round.offer_sent = true;
       },
       [&](EraRows& t) { t.deliver(t.nudge_row(retired_heavy), {}); },
       [&](EraRows&) {
         return "nudged from our retired era " + hex8(retired_heavy) + " \u2014 stranded; re-firing our pending offer";
       },
       [&](EraRows& t) {
         // Clearing the flag lets the existing offer go out again. The due value stays 0, because
         // arming a weave would start a second round beside this one.
         EXPECT_FALSE(t.peer().round.offer_sent);
         EXPECT_EQ(t.peer().era_weave_due, 0u);
       }},
      {"a Nudge on an era a light ratchet left", [](EraRows& t) { t.retire(0x62, false); },
       [&](EraRows& t) { t.deliver(t.nudge_row(retired_light), {}); },
       [&](EraRows&) {
         return "nudged from " + hex8(retired_light) + " but we are on " + hex8(tag) +
                " \u2014 ignored (its pong or our chain-sync converges it)";
       },
       [&](EraRows& t) { EXPECT_EQ(t.peer().era_weave_due, 0u); }},
      {"a Nudge on an unknown era while we hold none", [](EraRows& t) { t.chains().lane_root.reset(); },
       [&](EraRows& t) { t.deliver(t.nudge_row(0x0BADCAFE), {}); },
       [](EraRows&) {
         return std::string("nudged from 0badcafe but we are on none \u2014 ignored (its pong or our chain-sync converges it)");
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // State and log are set up anew, so that a line from an earlier case cannot satisfy the count
    // of one below.
    fresh();
    if (c.prepare) c.prepare(*this);
    c.deliver(*this);
    const std::string line = "ERA: 31313131 " + c.line(*this);
    // The comparison is on the start of the line, which is why some expected texts stop before the
    // full message ends.
    EXPECT_EQ(log_lines_starting(line).size(), 1u) << "missing: " << line;
    if (c.check) c.check(*this);
  }
}

// The first Init installs PENDING and answers; the same Init again re-sends
// the cached Resp, stamped as the pending era, and changes nothing else.
TEST_F(EraRows, TheSameInitTwiceIsAnsweredTheSameWay) {
  deliver(init_row(), with_keys(material().ratchet.public_keys));
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_TRUE(chains().pending);
  const std::uint32_t pending_tag = chains().pending->tag;
  // A copy, because the second delivery adds to sent and could move the first message.
  const auto first = sent[0];
  ASSERT_TRUE(first.control && first.era_keys);
  EXPECT_EQ(first.control->sub_kind, era::kEraResp);
  // The Resp repeats the nonce of the Init, which is how the initiator matches it to the ratchet
  // it has in flight.
  EXPECT_EQ(first.control->nonce, material().ratchet.nonce);
  EXPECT_EQ(chains().pending->resp_osc, first.timestamp);

  deliver(init_row(), with_keys(material().ratchet.public_keys));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].era_keys, first.era_keys) << "a second, different answer forks the lanes";
  EXPECT_EQ(sent[1].control, first.control);
  // The timestamp must be repeated as well: the pending era holds the first one, and a new stamp
  // would no longer fit it.
  EXPECT_EQ(sent[1].timestamp, first.timestamp);
  EXPECT_EQ(chains().pending->tag, pending_tag);
  // Still 4. Sending the Resp, even twice, does not move us; the step to 5 waits for the cutover.
  EXPECT_EQ(chains().era_index, kIndex);
  EXPECT_EQ(log_lines_starting("ERA: 31313131 duplicate Init (nonce " + nonce4(material().ratchet.nonce) +
                               "\u2026) \u2014 cached Resp re-sent")
                .size(),
            1u);

  // The initiator's side of the same step derives the era the responder holds pending.
  const types::EraKeyMaterial answer = era::era_keys_of(*first.era_keys);
  // From here the test plays the initiator, opening the Resp with the private half of the ratchet
  // and deriving the era independently of the code that installed it.
  auto fresh = crypto::clutch::decapsulate_era_fresh(material().ratchet, answer);
  ASSERT_TRUE(fresh);
  // The hash covers the token, the new index 5, the nonce, the set and both key packages. A
  // difference in one of them gives the two sides different eras.
  const auto transcript = crypto::clutch::era_transcript_hash(chains().token, kIndex + 1, material().ratchet.nonce, 7,
                                                              material().ratchet.public_keys, answer);
  // The fixed byte fills have to agree with what the fixture put into the chains, or the
  // comparison below fails although the handler is right.
  const auto keys = crypto::clutch::derive_era_keys(filled(0x3D), kIndex + 1, filled(0x51),
                                                    types::Key32(std::span<const std::uint8_t, 32>(filled(0x52))),
                                                    fresh->span(), transcript);
  EXPECT_EQ(chains().pending->root, keys.lane_root);
  EXPECT_EQ(chains().pending->history_key, keys.history_key);
}

// A Resp matching our ratchet rotates our era to the one the responder derived,
// empties the slot and releases the held rows on the fresh lane.
TEST_F(EraRows, AMatchingRespRotatesOurEra) {
  // Read before the delivery, since the rotation replaces our tag and this value must turn up as
  // the retired one.
  const std::uint32_t before = our_tag();
  peer().ratchet_in_flight = material().ratchet;
  deliver(resp_row(), with_keys(material().answer.answer));
  // An emptied slot means that the same Resp delivered again cannot rotate the era a second time.
  EXPECT_FALSE(peer().ratchet_in_flight);
  EXPECT_EQ(chains().era_index, kIndex + 1);
  ASSERT_TRUE(chains().retired);
  EXPECT_EQ(chains().retired->tag, before);
  const auto transcript = crypto::clutch::era_transcript_hash(chains().token, kIndex + 1, material().ratchet.nonce, 7,
                                                              material().ratchet.public_keys, material().answer.answer);
  // This uses the fresh secret from the responder's side, while the handler had to obtain it by
  // opening the answer. Equal keys show that both ends reached the same era.
  const auto keys = crypto::clutch::derive_era_keys(filled(0x3D), kIndex + 1, filled(0x51),
                                                    types::Key32(std::span<const std::uint8_t, 32>(filled(0x52))),
                                                    material().answer.fresh.span(), transcript);
  EXPECT_EQ(chains().lane_root, keys.lane_root);
  EXPECT_EQ(chains().history_key, keys.history_key);
  EXPECT_EQ(log_lines_starting("ERA: 31313131 cut over " + hex8(before) + " \u2192 " + hex8(our_tag()) + " (era#5) on the "
                               "peer's Resp \u2014 0 pending(s) re-serve on the fresh lane; old era retired for the "
                               "straggler window")
                .size(),
            1u);
}

// A Resp that the send gate refuses is logged NOT sent; the pending era stays.
TEST_F(EraRows, AnUnsentRespLeavesThePendingEraForTheRepeatedInit) {
  // The gate refuses the Resp, yet the pending era has to survive: if it were dropped, the
  // repeated Init would be answered with new keys.
  accept = false;
  deliver(init_row(), with_keys(material().ratchet.public_keys));
  ASSERT_TRUE(chains().pending);
  EXPECT_EQ(log_lines_starting("ERA: 31313131 era#4 \u2192 era#5 Resp NOT sent (window full \u2014 the held-row sweep "
                               "retries)")
                .size(),
            1u);
  accept = true;
  deliver(init_row(), with_keys(material().ratchet.public_keys));
  // Two entries, because the refused attempt was recorded too. Their equal keys show that the
  // retry sent the cached answer and did not make another.
  EXPECT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].era_keys, sent[1].era_keys);
}

}  // namespace era_rows
}  // namespace qorvat::testing
