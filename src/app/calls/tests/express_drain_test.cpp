// Express call frames between two friends: sealed under an era key of their
// friendship, each applied once, within 30 s of our clock, and only when the
// tag verifies; an anchor re-points the media only from a usable address.

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "base/testing/eventually.hpp"
#include "peer_apps_fixture.hpp"
#include "qorvat/conversation/express_body.hpp"
#include "qorvat/app/calls/call_drains.hpp"
#include "qorvat/app/network_events/handlers/fleet_arms.hpp"
#include "qorvat/app/network_events/status_drain.hpp"
#include "qorvat/ui/qorvat_app/app_names.hpp"
#include "qorvat/wave/express_frame.hpp"
#include "qorvat/wave/express_payload.hpp"
#include "qorvat/wave/mod.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::testing {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
namespace conv = conversation;

constexpr std::int64_t kSecond = ui::kOrvenSecond;
// A private address, which usable_express_source accepts.
const network::SocketAddr kFrom = network::SocketAddr::v4({10, 0, 0, 7}, 4383);

// What the inbound handler was told about one signal.
struct Applied {
  std::size_t contact = 0;
  conv::ControlValue signal;
  bool lane_key = false;
  std::int64_t ts = 0;
};

// Two friends whose inbound handlers are replaced by recorders. A recorder makes no call, so
// app.call is what the test puts there plus what the drains do to it.
class ExpressDrain : public PeerAppsTest {
 protected:
  void SetUp() override {
    PeerAppsTest::SetUp();
    start_friends(a, b);
    for (Peer* p : {&a, &b}) {
      p->app->inbound.handle_wave_signal = [this, p](ui::AppState&, std::size_t contact,
                                                     const conv::ControlValue& signal, const ui::WaveSignalSource& from) {
        // Express frames are live signals, so none may be marked as coming from history.
        EXPECT_FALSE(from.from_history);
        applied[p].push_back({contact, signal, from.lane_key.has_value(), from.time});
      };
    }
  }
  // Before the program's init has started its network thread there is nowhere to send.
  void starting(Peer& p) override {
    // The result is stored here and checked in the network test, since by then the network thread
    // is up.
    sendable_before_init[&p] = wave::send_wave_datagram(p.app->services->wave_datagram_send(), base::Bytes{0xC9}, kFrom);
  }
  std::int64_t now() { return qxd::OrvenTime::now(clock); }
  // Assumes the one friendship that start_friends made is at the front.
  static types::FriendshipChains& chains(Peer& p) { return p.app->friendships.front().second; }

  // A payload from `b`'s side, built under the era root `root` of the friendship.
  base::Bytes frame(std::uint8_t root, conv::CallSignalKind kind, std::int64_t ts, bool lane = false) {
    wave::WaveControl signal;
    signal.kind = static_cast<std::uint8_t>(kind);
    // Tests that set app.call use the same id; with another one apply_express would stop after the
    // handler.
    signal.id.fill(0xC1);
    std::optional<wave::ExpressLink> link;
    // Without a link the receiver sees no lane key.
    if (lane) link = filled(0x1C);
    // Root 0x51 is the era the fixture's friendship holds as current; other roots stand for older
    // eras.
    const wave::ExpressKey key = wave::express_key(filled(root), filled(kPeerFriendship));
    auto payload = wave::build_express_payload(key, static_cast<std::uint64_t>(ts), link, signal, false);
    EXPECT_TRUE(payload);
    // An empty payload after the failed expectation lets the test run on instead of reading a
    // missing value.
    return payload.value_or(base::Bytes{});
  }
  // What the receiver queues.
  void deliver(Peer& p, const base::Bytes& bytes, const network::SocketAddr& from = kFrom) {
    // Goes straight into the queue that take_express empties, with no socket involved, so a test
    // can pick any source address.
    p.app->services->network_tables().media->push_express(bytes, from);
  }
  // Runs a whole status pass, not just the express drain, so the ring lease is checked as well.
  void drain(Peer& p) { ui::check_status_updates(*p.app); }
  std::vector<std::string> lines(std::string_view prefix) { return log_lines_starting(prefix); }

  Peer a, b;
  std::map<Peer*, std::vector<Applied>> applied;
  std::map<Peer*, bool> sendable_before_init;
};

// A relay copy has the same bytes and so the same nonce, which is what the replay memory compares.
TEST_F(ExpressDrain, AFrameOfTheCurrentEraIsAppliedOnceAndItsRelayCopyIsAReplay) {
  const base::Bytes f = frame(0x51, conv::CallSignalKind::offer, now(), true);
  deliver(a, f);
  drain(a);
  ASSERT_EQ(applied[&a].size(), 1u);
  EXPECT_EQ(applied[&a][0].contact, 0u);
  EXPECT_EQ(conv::call_signal_kind(applied[&a][0].signal), conv::CallSignalKind::offer);
  EXPECT_TRUE(applied[&a][0].lane_key);
  // The test clock stands still unless advanced, so the stamp and now() are equal.
  EXPECT_EQ(applied[&a][0].ts, now());
  // The recorder made no call, hence "active none".
  EXPECT_EQ(lines("WAVE: express offer from"),
            std::vector<std::string>{"WAVE: express offer from " + ui::short_id(a.app->contacts[0].id) +
                                     " via 10.0.0.7:4383 (jumped the lane; id c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1c1, active none)"});
  deliver(a, f);
  drain(a);
  EXPECT_EQ(applied[&a].size(), 1u);
  EXPECT_EQ(lines("WAVE: express frame replayed"),
            std::vector<std::string>{"WAVE: express frame replayed (nonce already opened) \u2014 dropped"});
}

TEST_F(ExpressDrain, AFrameOfTheRetiredEraStillOpens) {
  types::RetiredEra old;
  old.root = types::Key32(std::span<const std::uint8_t, 32>(filled(0x50)));
  // The current root 0x51 stays in place, so the frame fails under it first and then opens under
  // the retired one.
  chains(a).retired = old;
  deliver(a, frame(0x50, conv::CallSignalKind::hangup, now()));
  drain(a);
  ASSERT_EQ(applied[&a].size(), 1u);
  EXPECT_EQ(conv::call_signal_kind(applied[&a][0].signal), conv::CallSignalKind::hangup);
  // An era neither current nor retired.
  deliver(a, frame(0x4F, conv::CallSignalKind::hangup, now()));
  // Root 0x4F fails under both keys, so nothing more is applied and one refusal is logged.
  drain(a);
  EXPECT_EQ(applied[&a].size(), 1u);
  EXPECT_EQ(lines("WAVE: express frame opened by no friendship").size(), 1u);
}

// Under a bare keystream a changed byte would reach the parser; sealed, none does.
TEST_F(ExpressDrain, OneBitFlippedAnywhereOpensUnderNoFriendship) {
  const base::Bytes f = frame(0x51, conv::CallSignalKind::anchor, now());
  std::size_t flipped = 0;
  // Starts at 1 because byte 0 is the lead that marks an express frame; the bent copies are meant
  // to get as far as the opening step.
  for (std::size_t i = 1; i < f.size(); ++i) {
    base::Bytes bent = f;
    // The flipped bit moves with the index: byte 1 has bit 1 flipped, byte 8 bit 0 and byte 9 bit
    // 1 again.
    bent[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
    deliver(a, bent);
    ++flipped;
    // Draining along the way keeps the queue short.
    if (flipped % 100 == 0) drain(a);
  }
  drain(a);
  EXPECT_TRUE(applied[&a].empty());
  // One host's refusals are written once a minute; the rest are counted and
  // summed up once the minute is over.
  EXPECT_EQ(lines("WAVE: express frame opened by no friendship").size(), 1u);
  // The frame is now 61 s old too, but a bent copy fails at opening, which comes before the clock
  // check.
  clock.advance(61s);
  base::Bytes bent = f;
  bent[1] ^= 0x01;
  deliver(a, bent);
  drain(a);
  EXPECT_TRUE(applied[&a].empty());
  // The first refusal was written out itself, so flipped - 1 were counted. The one that triggers
  // the summary is not among them.
  EXPECT_EQ(lines("WAVE: express frame opened by no friendship \u2026 and"),
            std::vector<std::string>{"WAVE: express frame opened by no friendship \u2026 and " +
                                     std::to_string(flipped - 1) + " more from 10.0.0.7 in the last minute"});
}

TEST_F(ExpressDrain, ShortFramesAreSilentAndTheClockGuardsTheRest) {
  // One byte too short: it has the right lead but fails the shape check, which drops without a
  // word.
  base::Bytes short_one(wave::kExpressMinSize - 1, 0x00);
  short_one[0] = wave::kExpressLead;
  deliver(a, short_one);
  drain(a);
  EXPECT_TRUE(lines("WAVE: express").empty());
  // Long enough to count as a frame, but zeros open under no key, so this drop is told.
  base::Bytes tried(wave::kExpressMinSize, 0x00);
  tried[0] = wave::kExpressLead;
  deliver(a, tried);
  drain(a);
  EXPECT_EQ(lines("WAVE: express frame opened by no friendship").size(), 1u);

  // An authentic frame that opens, yet its stamp lies 31 s ahead and the skew check drops it.
  deliver(a, frame(0x51, conv::CallSignalKind::answer, now() + 31 * kSecond));
  drain(a);
  EXPECT_TRUE(applied[&a].empty());
  EXPECT_EQ(lines("WAVE: express answer stamped"),
            std::vector<std::string>{"WAVE: express answer stamped 31s away \u2014 dropped as stale (replay guard)"});
  // 29 s behind is within the limit. It is a new frame with its own nonce, so the earlier drop has
  // no bearing on it.
  deliver(a, frame(0x51, conv::CallSignalKind::answer, now() - 29 * kSecond));
  drain(a);
  EXPECT_EQ(applied[&a].size(), 1u);
}

TEST_F(ExpressDrain, AnAnchorFromLoopbackNeverRePointsTheMedia) {
  wave::WaveState call;
  call.phase = wave::WavePhase::Active;  // in media
  call.call_id.fill(0xC1);
  // The call must be in place before the drain, as an anchor re-points media just for a matching
  // call in media.
  a.app->call = call;
  wave::MediaSlots& media = *a.app->services->network_tables().media;
  // Plain IPv4 loopback and the same address mapped into IPv6, which is caught because the check
  // normalizes first.
  for (const network::SocketAddr& loop :
       {network::SocketAddr::v4({127, 0, 0, 1}, 4383),
        network::SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}, 4383)}) {
    deliver(a, frame(0x51, conv::CallSignalKind::anchor, now()), loop);
    drain(a);
    EXPECT_FALSE(media.take_reaim_addr()) << loop.to_text();
  }
  // The handler runs before the source address is judged, so both signals are recorded.
  EXPECT_EQ(applied[&a].size(), 2u) << "the signal itself still applies";
  EXPECT_FALSE(a.app->call->last_express_from);
  deliver(a, frame(0x51, conv::CallSignalKind::anchor, now()));
  drain(a);
  EXPECT_EQ(media.take_reaim_addr(), kFrom);
  EXPECT_EQ(a.app->call->last_express_from, kFrom);
  // Pinned by the first loopback frame already, since pinning also comes before the address check.
  EXPECT_EQ(a.app->call->express_friendship, filled(kPeerFriendship));
  EXPECT_EQ(lines("WAVE: anchor received"), std::vector<std::string>{"WAVE: anchor received \u2014 media re-pointed at 10.0.0.7:4383"});
}

// Three anchors arrive, two at the same instant and one a second later, and two echoes go out.
TEST_F(ExpressDrain, ADroughtEchoesAnAnchorAtMostOncePerSecond) {
  std::vector<ui::ExpressFire> echoes;
  a.app->call_seams.fire_express_signal = [&](ui::AppState&, std::size_t, const ui::ExpressFire& f) { echoes.push_back(f); };
  wave::WaveState call;
  call.phase = wave::WavePhase::Active;
  call.call_id.fill(0xC1);
  call.drought = true;
  a.app->call = call;
  deliver(a, frame(0x51, conv::CallSignalKind::anchor, now()));
  drain(a);
  deliver(a, frame(0x51, conv::CallSignalKind::anchor, now()));
  drain(a);
  // The second anchor came 0 s after the first echo, short of the full second.
  ASSERT_EQ(echoes.size(), 1u);
  EXPECT_EQ(conv::call_signal_kind(echoes[0].signal), conv::CallSignalKind::anchor);
  EXPECT_EQ(echoes[0].signal.id, call.call_id);
  // An echo carries the call id and the anchor kind but no lane key.
  EXPECT_FALSE(echoes[0].lane_key);
  // Exactly one second is enough, as the comparison is >=.
  clock.advance(1s);
  deliver(a, frame(0x51, conv::CallSignalKind::anchor, now()));
  drain(a);
  EXPECT_EQ(echoes.size(), 2u);
}

TEST_F(ExpressDrain, AnExpressOfferBeatShortensTheRingAndNotesItsBeam) {
  wave::WaveState call;
  call.phase = wave::WavePhase::Ringing;
  call.call_id.fill(0xC1);
  // Starts the lease. The recorder does not renew it, so it still holds this time when the lease
  // is checked below.
  call.last_offer_beat = now();
  a.app->call = call;
  // frame() has no way to ask for a beam, so the body is built and sealed by hand.
  conv::ExpressBody body;
  body.ts = now();
  body.beam = true;
  body.signal.tag = conv::kCallSignalTag;
  // 0 is the offer kind; express_beats rises for no other.
  body.signal.sub_kind = 0;
  body.signal.id.fill(0xC1);
  const wave::ExpressKey key = wave::express_key(filled(0x51), filled(kPeerFriendship));
  deliver(a, wave::seal_express_frame(key, *conv::build_express_body(body)));
  drain(a);
  EXPECT_EQ(a.app->call->express_beats, 1u);
  EXPECT_TRUE(a.app->call->beam_noted);
  EXPECT_EQ(lines("BEAM: "), std::vector<std::string>{"BEAM: the incoming wave carries a beam"});
  // With one beat counted the lease is 3 s, and 3 s since the last offer beat is no longer below
  // it. Without the beat the ring would have 20 s.
  clock.advance(3s);
  // The stub takes the place of clearing the media slots, which is not under test here.
  a.app->call_seams.teardown_wave = [](ui::AppState&) {};
  drain(a);
  EXPECT_FALSE(a.app->call) << "3 s after the last beat";
}

// From one program's socket to the other's receiver and its drain on the tick:
// an offer rings a friend who has no call yet.
TEST_F(ExpressDrain, AFrameSentOverTheNetworkReachesTheFriendsCall) {
  ASSERT_FALSE(b.app->services->network_tables().media->live_call());
  const base::Bytes f = frame(0x51, conv::CallSignalKind::offer, now());
  // The source will be loopback, which is fine: the handler is called before the address check.
  const network::SocketAddr to_b = network::SocketAddr::v4({127, 0, 0, 1}, b.app->peer_port);
  const wave::DatagramSend send = a.app->services->wave_datagram_send();
  ASSERT_EQ(sendable_before_init.count(&a), 1u);
  EXPECT_FALSE(sendable_before_init[&a]);
  // Sending is retried over the ticks until the network thread is up; before init it had to fail.
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return wave::send_wave_datagram(send, f, to_b); }));
  ASSERT_TRUE(tick_until({&a, &b}, [&] { return !applied[&b].empty(); }));
  EXPECT_EQ(conv::call_signal_kind(applied[&b][0].signal), conv::CallSignalKind::offer);
}

// Stamps ahead of and behind the clock must be judged alike, one second to either side of the
// limit.
TEST_F(ExpressDrain, ThirtySecondsEitherWayIsTheEdgeOfFresh) {
  struct Case {
    int seconds;  // the stamp against the receiver's clock
    bool kept;
  } cases[] = {{31, false}, {29, true}, {-29, true}, {-31, false}, {0, true}};
  std::size_t kept = 0;
  std::uint8_t host = 20;  // each from its own host: drops are told once per host a minute
  for (const Case& c : cases) {
    deliver(a, frame(0x51, conv::CallSignalKind::busy, now() + c.seconds * kSecond),
            network::SocketAddr::v4({10, 0, 0, host++}, 4383));
    drain(a);
    // A dropped frame must leave the count where it was, so the running total shows which case
    // went wrong.
    if (c.kept) ++kept;
    EXPECT_EQ(applied[&a].size(), kept) << c.seconds;
  }
  // Two lines in the order of the cases; the sign tells a stamp ahead of our clock from one
  // behind.
  EXPECT_EQ(lines("WAVE: express busy stamped"),
            (std::vector<std::string>{"WAVE: express busy stamped 31s away \u2014 dropped as stale (replay guard)",
                                      "WAVE: express busy stamped -31s away \u2014 dropped as stale (replay guard)"}));
  // The receiver's clock moves on while a payload waits: 31 s later it is stale.
  const base::Bytes waiting = frame(0x51, conv::CallSignalKind::busy, now());
  // Stamped at t and drained at t + 31 s, so the skew is -31 s although the frame was fresh when
  // built.
  clock.advance(31s);
  deliver(a, waiting);
  drain(a);
  EXPECT_EQ(applied[&a].size(), kept);
}

// 256 nonces are remembered; the 257th pushes out the oldest 64.
TEST_F(ExpressDrain, TheReplayMemoryForgetsItsOldestQuarterWhenFull) {
  std::vector<base::Bytes> sent;
  for (std::size_t i = 0; i < 257; ++i) {
    // The content is the same each time, but every frame must get its own nonce, or the second
    // would already be dropped as a replay.
    sent.push_back(frame(0x51, conv::CallSignalKind::anchor, now()));
    deliver(a, sent.back());
    if (i % 100 == 99) drain(a);
  }
  drain(a);
  ASSERT_EQ(applied[&a].size(), 257u);
  // At the 257th frame the memory holds 256, drops 64 to reach 192 and adds one.
  EXPECT_EQ(a.app->express_replay.size(), 193u);
  // Index 64 is now the oldest nonce held, so this copy is dropped as a replay.
  deliver(a, sent[64]);
  drain(a);
  EXPECT_EQ(applied[&a].size(), 257u) << "the 65th is still remembered";
  // The clock has not moved, so the stamp is still fresh and the forgotten nonce alone lets this
  // copy through.
  deliver(a, sent[63]);
  drain(a);
  EXPECT_EQ(applied[&a].size(), 258u) << "the 64th was forgotten";
}

}  // namespace
}  // namespace qorvat::testing
