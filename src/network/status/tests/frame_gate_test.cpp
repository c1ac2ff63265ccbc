// The frame gate on the UDP receive path: which sender class may send which
// kind, the memory of frames already posted, the freshness window, each known
// sender's rate, the strangers' rate in all, and the event channel's fair
// share between senders.

#include <gtest/gtest.h>

#include "qorvat/network/status/status_queue.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

using qxd::QxdType;
using wt::bytes_value;
using wt::e6;
using wt::hb;
using wt::tok;

// The key follows from the seed alone, so a seed used again gives the same key pair.
primitives::Ed25519KeyPair key_of(std::uint8_t seed) { return primitives::Ed25519KeyPair::from_seed(filled(seed)); }
// Wraps a full 32-byte token, for tests whose tokens are not one repeated byte.
QxdType token(const Key32& t) { return QxdType::bytes(qxd::Kind::hg, base::Bytes(t.begin(), t.end())); }

// Adds one key for each sender class to the receiver fixture. The classes nest: the sibling is
// also a contact, the friend is a contact only, the member appears only in a group roster, and the
// stranger is in no list.
struct FrameGateTest : ReceiverTest {
  const primitives::Ed25519KeyPair sibling = key_of(0x61);
  const primitives::Ed25519KeyPair friend_device = key_of(0x62);
  const primitives::Ed25519KeyPair member = key_of(0x63);
  const primitives::Ed25519KeyPair stranger = key_of(0x64);
  std::int64_t written = 1'000'000;  // each frame a tick after the one before

  void SetUp() override {
    ReceiverTest::SetUp();
    state.contact_pubkeys->replace({sibling.public_key(), friend_device.public_key()});
    state.siblings->replace({sibling.public_key()});
    state.rosters->set(filled(0x60), {member.public_key()});
  }
  // Moves the header time on with each call, so two calls with equal fields still give different
  // datagrams and the repeat memory does not swallow the second.
  base::Bytes frame(const primitives::Ed25519KeyPair& key, std::string_view name, const wt::Fields& fields) {
    return wt::signed_doc(wt::section(name, fields), key, key, e6(++written));
  }
};

// Who may send each kind; the receive path acknowledges and posts exactly those.
TEST_F(FrameGateTest, EachKindIsTakenOnlyFromTheSenderClassesThatMaySendIt) {
  const auto u = [](std::uint64_t n) { return QxdType::u(n); };
  // The order carries the rule, because the check below compares with >=. A member (1) may send
  // kinds marked anyone (0) or members (1), but not contacts (2). A new class has to be inserted
  // at its rank.
  enum Least { anyone, members, contacts, siblings };
  const struct {
    const char* section;
    wt::Fields fields;
    Least least;
  } cases[] = {
      {"friend_knock", {{"tok", {tok()}}}, anyone},
      {"attach_blob", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"data", {bytes_value({4})}}}, members},
      {"attach_manifest", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"data", {bytes_value({4})}}}, members},
      {"attach_chunk", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"idx", {u(1)}}, {"data", {bytes_value({4})}}}, members},
      {"attach_have", {{"tok", {tok()}}, {"hash", {hb(2)}}}, members},
      {"attach_req", {{"tok", {tok()}}, {"hash", {hb(2)}}}, members},
      {"hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {u(9)}}, {"rid", {hb(8)}}}, contacts},
      {"hist_page", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"data", {bytes_value({4})}}}, contacts},
      {"wfd_cred", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}, contacts},
      {"blind_put", {{"tok", {tok()}}, {"rid", {hb(1)}}, {"blob", {bytes_value({4})}}}, contacts},
      {"blind_get", {{"tok", {tok()}}, {"rid", {hb(1)}}}, contacts},
      {"chain_sync", {{"tok", {tok()}}, {"ek", {u(2)}}, {"data", {bytes_value({4})}}}, siblings},
      {"chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}, siblings},
      {"chain_pull", {{"tok", {tok()}}}, siblings},
      {"chain_pull_miss", {{"tok", {tok()}}}, siblings},
      {"ckpt_root", {{"ek", {u(1)}}, {"fe", {u(2)}}, {"data", {bytes_value({4})}}}, siblings},
      {"ckpt_req", {{"ek", {u(3)}}}, siblings},
      {"ckpt_state", {{"ek", {u(3)}}, {"data", {bytes_value({4})}}}, siblings},
      {"focus", {{"tok", {tok()}}, {"osc", {e6(4)}}, {"act", {u(1)}}}, siblings},
      {"attn", {{"osc", {e6(4)}}}, siblings},
      {"depart_req", {{"t", {e6(5)}}, {"cs", {hb(3)}}}, siblings},
      {"pigeon_chunk", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"idx", {u(1)}}, {"data", {bytes_value({4})}}}, siblings},
      {"pigeon_want", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"want", {u(3)}}}, siblings},
      {"pigeon_ack", {{"tok", {tok()}}, {"hash", {hb(2)}}, {"got", {u(1)}}, {"of", {u(2)}}}, siblings},
  };
  const struct {
    const char* who;
    const primitives::Ed25519KeyPair* key;
    Least is;
  } senders[] = {{"a stranger", &stranger, anyone},
                 {"a group member", &member, members},
                 {"a friend", &friend_device, contacts},
                 {"a sibling", &sibling, siblings}};
  for (const auto& c : cases) {
    for (const auto& s : senders) {
      SCOPED_TRACE(std::string(c.section) + " from " + s.who);
      socket->clear_sent();
      // The last octet follows the written counter. 24 kinds from 4 senders make 96 deliveries,
      // fewer than 250, so no address comes twice and the per-source rate for strangers cannot
      // distort the result.
      deliver(frame(*s.key, c.section, c.fields), SocketAddr::v4({10, 0, 1, static_cast<std::uint8_t>(written % 250)}, 1));
      const bool may = s.is >= c.least;
      EXPECT_EQ(taken().size(), may ? 1u : 0u);
      EXPECT_EQ(socket->sent().size(), may ? 1u : 0u) << "acknowledged";
    }
  }
}

TEST_F(FrameGateTest, AnExactRepeatPostsNothingAndIsAnsweredOnlyAFewTimes) {
  // Built once and delivered six times, so the copies are equal to the last byte.
  const base::Bytes reset = frame(sibling, "chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({4})}}});
  for (int i = 0; i < 6; ++i) deliver(reset, SocketAddr::v4({192, 0, 2, static_cast<std::uint8_t>(i)}, 1000 + i));
  EXPECT_EQ(taken().size(), 1u) << "one event, from whichever source the copies come";
  // One answer for the first copy, then kRepeatAnswers for the copies. With five copies sent, the
  // constant can be at most 5 for this to hold.
  EXPECT_EQ(socket->sent().size(), 1u + FrameGuard::kRepeatAnswers);
  // The same fields written anew are another frame.
  deliver(frame(sibling, "chain_reset", {{"tok", {tok()}}, {"data", {bytes_value({4})}}}));
  EXPECT_EQ(taken().size(), 1u);
}

TEST_F(FrameGateTest, AFrameWrittenOutsideTheFreshnessWindowIsRefusedWithOneLine) {
  // The window converted from seconds to ticks, the unit the header time is written in.
  const std::int64_t window = std::chrono::seconds(FrameGuard::kFreshness).count() * qxd::OrvenTime::ticks_per_second;
  const std::int64_t now = qxd::OrvenTime::now(clock);
  const auto attn_at = [&](std::int64_t t) {
    return wt::signed_doc(wt::section("attn", {{"osc", {e6(4)}}}), sibling, sibling, e6(t));
  };
  const struct {
    const char* what;
    std::int64_t written;
    bool taken;
  } cases[] = {
      {"just inside, before", now - window + 1, true},
      {"just inside, after", now + window - 1, true},
      {"too old", now - window - 1, false},
      {"from the future", now + window + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    logging::clear_log();
    clock.advance(std::chrono::minutes(2));  // a new line may be written for this sender
    socket->clear_sent();
    // The clock moves two minutes per case while the table was computed from the starting time.
    // Adding the time passed keeps the distance: in the second case the clock is four minutes on,
    // and the frame is still window - 1 ahead of it.
    deliver(attn_at(c.written + qxd::OrvenTime::now(clock) - now));
    EXPECT_EQ(taken().size(), c.taken ? 1u : 0u);
    EXPECT_EQ(socket->sent().size(), c.taken ? 1u : 0u);
    const std::vector<std::string> logged = lines();
    if (c.taken) {
      EXPECT_TRUE(logged.empty());
    } else {
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_EQ(logged[0], "Status: attn from " + signer_key_text(sibling.public_key()) +
                               " REFUSED - created outside the freshness window");
    }
  }
  // A replayed capture, again and again: one line a minute.
  logging::clear_log();
  clock.advance(std::chrono::minutes(2));
  // Twice the window in the past, so the frame is refused for its age from the first delivery on.
  const base::Bytes old = attn_at(qxd::OrvenTime::now(clock) - 2 * window);
  for (int i = 0; i < 50; ++i) deliver(old);
  EXPECT_TRUE(taken().empty());
  EXPECT_EQ(lines().size(), 1u);
}

TEST_F(FrameGateTest, AKnownSenderIsHeldToItsOwnRateAndOthersAreNot) {
  const auto attn = [&](const primitives::Ed25519KeyPair& k) { return frame(k, "attn", {{"osc", {e6(4)}}}); };
  // The clock stands still during the loop, so nothing refills and exactly the 40 frames beyond
  // the burst are dropped. Each frame is newly written, so they are not dropped as repeats.
  for (std::uint32_t i = 0; i < FrameGuard::kSenderBurst + 40; ++i) deliver(attn(sibling));
  EXPECT_EQ(taken().size(), FrameGuard::kSenderBurst);
  const std::size_t answers = socket->sent().size();
  EXPECT_EQ(answers, FrameGuard::kSenderBurst) << "frames past the rate go unanswered";
  // Another sender is not held back by the first one's flood.
  const base::Bytes knock = frame(friend_device, "friend_knock", {{"tok", {tok()}}});
  deliver(knock);
  EXPECT_EQ(taken().size(), 1u);
  // The rate fills again with time.
  clock.advance(std::chrono::seconds(1));
  // The burst was used up, so one second allows just kSenderPerSecond frames and the 40 extra are
  // dropped again.
  for (std::uint32_t i = 0; i < FrameGuard::kSenderPerSecond + 40; ++i) deliver(attn(sibling));
  EXPECT_EQ(taken().size(), FrameGuard::kSenderPerSecond);
}

// Knocks from spoofed sources, each another address and another key: the
// strangers' rate in all bounds what is answered, and the knock of a friend we
// added (a contact) still comes through.
TEST_F(FrameGateTest, AFloodOfSpoofedKnocksCostsBoundedAnswersAndAFriendsKnockSurvives) {
  const Key32 friends_token = filled(0x77);
  std::size_t stranger_events = 0;
  std::size_t friends_knocks = 0;
  for (std::uint32_t i = 0; i < 10'000; ++i) {
    // Spreads i over the lower three octets: 5000 becomes 198.0.19.136. No source comes twice, so
    // the per-source budget is never what stops a knock.
    const SocketAddr from = SocketAddr::v4({198, static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i >> 8),
                                            static_cast<std::uint8_t>(i)}, 4000);
    Key32 t = filled(0x10);
    // The low 16 bits of i go into the token, enough to keep 10,000 tokens distinct, and none can
    // equal the friend's, which is 0x77 throughout.
    t[0] = static_cast<std::uint8_t>(i);
    t[1] = static_cast<std::uint8_t>(i >> 8);
    deliver(frame(i % 2 == 0 ? stranger : wt::other_key(), "friend_knock", {{"tok", {token(t)}}}), from);
    // Sent halfway, when the strangers have long used up their shared allowance.
    if (i == 5'000) deliver(frame(friend_device, "friend_knock", {{"tok", {token(friends_token)}}}));
    for (const StatusUpdate& e : taken()) {
      // std::get throws if any other kind of event was posted, which fails the test.
      const auto& knock = std::get<FriendKnockReceived>(e);
      if (knock.tok == friends_token && knock.signer == friend_device.public_key()) {
        ++friends_knocks;
      } else {
        ++stranger_events;
      }
    }
    // The clock moves only after each thousand knocks, ten steps in all. The last step comes after
    // the final knock, so the ten refills in the bound below are an upper limit.
    if (i % 1000 == 999) clock.advance(std::chrono::seconds(1));
  }
  EXPECT_EQ(friends_knocks, 1u);
  // Ten seconds of flood: the burst, then one a second.
  EXPECT_LE(stranger_events, StrangerRate::kAllBurst + 10 * StrangerRate::kAllPerSecond);
  // The extra one is the answer to the friend's knock.
  EXPECT_LE(socket->sent().size(), stranger_events + 1);
}

// One contact floods the channel while another sends one message: the message
// arrives, however long the flood.
TEST_F(FrameGateTest, AContactsFloodDoesNotCrowdOutAnotherContactsMessage) {
  auto [tx, rx] = status_channel({256, std::size_t{1} << 20});
  // Events now go to this test's own receiver, so taken() is not used here. Nothing reads rx until
  // the loop has ended, which keeps the channel under pressure for the whole flood.
  state.status = std::move(tx);
  const auto flooder = key_of(0x68);
  // replace() takes the complete list, so the earlier contacts are named again next to the
  // flooder.
  state.contact_pubkeys->replace({sibling.public_key(), friend_device.public_key(), flooder.public_key()});
  std::size_t flooded = 0;
  bool message_arrived = false;
  for (std::uint32_t i = 0; i < 100'000; ++i) {
    deliver(frame(flooder, "hist_req", {{"tok", {tok()}}, {"before", {e6(5)}}, {"limit", {QxdType::u(9)}},
                                        {"rid", {hb(static_cast<std::uint8_t>(i))}}}));
    // Arrives after 60,000 frames of flood, with nothing yet drained.
    if (i == 60'000) deliver(chat_frame(friend_device, 0x70, 5));
    // Half a second per 4096 frames lets the flooder's own rate refill, so its frames keep
    // reaching the channel.
    if (i % 4096 == 4095) clock.advance(std::chrono::milliseconds(500));
  }
  while (auto e = rx.try_recv()) {
    if (const auto* m = std::get_if<ChatMessage>(&*e); m && m->signer == friend_device.public_key()) {
      message_arrived = true;
    } else if (std::holds_alternative<HistoryRequestReceived>(*e)) {
      ++flooded;
    }
  }
  EXPECT_TRUE(message_arrived);
  // Without this the limit below would also pass if no flood event had been posted at all.
  EXPECT_GT(flooded, 0u);
  // Half of the channel's 256 places: 128 for one sender.
  EXPECT_LE(flooded, 256u / 2) << "the flooder held no more than its share";
}

}  // namespace
}  // namespace qorvat::network::status::testing
