// The relay pipe on a scripted connection and the manual clock: its pings and
// liveness window, the envelopes it takes and drops, the inject queue's wait,
// and its reconnections.

#include <gtest/gtest.h>

#include <deque>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "base/encoding.hpp"
#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "primitives/ed25519.hpp"
#include "qorvat/network/status/relay_pipe.hpp"
#include "qorvat/network/wire/frame_signer.hpp"
#include "qorvat/network/zemk/relay/relay_send.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::status {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using zemk::PipeItem;

// Nothing arrives here unless a test calls deliver or pong, so silence is the default and the
// liveness window can be run out just by moving the clock.
class ScriptedConnection final : public zemk::PipeConnection {
 public:
  explicit ScriptedConnection(boost::asio::io_context& io) : io_(io) {}
  // One slot holds the waiting reader, so the pipe may have only one read outstanding: a second
  // read before a delivery would replace the first callback, which would then never be called.
  void read(std::function<void(PipeItem)> done) override { reader_ = std::move(done); }
  // Pings are written at once (completed on the runtime) unless the test fails them.
  void ping(std::function<void(std::expected<void, std::string>)> done) override {
    ++pings;
    std::expected<void, std::string> r;
    if (fail_pings) r = std::unexpected(std::string("broken pipe"));
    // The result is posted instead of passed to done here, so the pipe learns of the write in a
    // later handler and never from inside its own call to ping. One poll still covers both, since
    // it also runs handlers that become ready on the way.
    boost::asio::post(io_, [done = std::move(done), r] { done(r); });
  }
  void on_control(std::function<void()> heard) override { heard_ = std::move(heard); }
  void close() override { closed = true; }

  // The slot is empty from a delivery until the pipe asks again, so this tells whether the pipe
  // has gone back to reading or is busy with the last item.
  bool reading() const { return static_cast<bool>(reader_); }
  void deliver(PipeItem item) {
    ASSERT_TRUE(reader_) << "the pipe is not reading";
    // The slot is emptied before the callback runs, because the pipe may call read from inside it.
    // Clearing it afterwards would wipe out the reader just stored.
    std::exchange(reader_, {})(std::move(item));
  }
  // Needs the callback from on_control, so it can be used only once the pipe has taken the
  // connection over.
  void pong() { heard_(); }

  int pings = 0;
  bool fail_pings = false;
  // Only a record of the call: a waiting reader is neither completed nor dropped when the pipe
  // closes the connection.
  bool closed = false;

 private:
  boost::asio::io_context& io_;
  std::function<void(PipeItem)> reader_;
  std::function<void()> heard_;
};

// Leaves each connect unanswered until the test settles it with succeed or fail, so an attempt can
// stay in progress for as long as a test wants. The counter attempts includes those still waiting.
class ScriptedConnector final : public zemk::PipeConnector {
 public:
  explicit ScriptedConnector(boost::asio::io_context& io) : io_(io) {}
  void connect(std::function<void(std::expected<std::shared_ptr<zemk::PipeConnection>, std::string>)> done) override {
    ++attempts;
    pending_.push_back(std::move(done));
  }
  // Answers the oldest waiting attempt, so a start or an elapsed wait has to come first. The
  // callback runs inside this call, but whatever it posts needs a run of the loop afterwards.
  std::shared_ptr<ScriptedConnection> succeed() {
    auto c = std::make_shared<ScriptedConnection>(io_);
    take()(c);
    return c;
  }
  void fail(std::string why) { take()(std::unexpected(std::move(why))); }
  bool waiting() const { return !pending_.empty(); }
  int attempts = 0;

 private:
  std::function<void(std::expected<std::shared_ptr<zemk::PipeConnection>, std::string>)> take() {
    EXPECT_FALSE(pending_.empty());
    auto f = std::move(pending_.front());
    pending_.pop_front();
    return f;
  }
  boost::asio::io_context& io_;
  std::deque<std::function<void(std::expected<std::shared_ptr<zemk::PipeConnection>, std::string>)>> pending_;
};

// The byte fills the whole seed, so the same byte gives the same key pair each time and a test can
// tell its signers apart by one number.
wire::FrameSigner signer_of(std::uint8_t fill) {
  return wire::frame_signer_of(primitives::Ed25519KeyPair::from_seed(filled(fill)));
}

// This device's key in the pipe's tests.
const Key32 kOwn = filled(0xB0);

// The creation time is passed in, in Orven ticks, so that a test can date an envelope in the past
// or the future. If building fails, the expectation is recorded and an empty message returned, and
// the test goes on.
base::Bytes envelope_of(const wire::FrameSigner& from, base::ByteView inner, std::int64_t created,
                        const Key32& recipient = kOwn) {
  auto doc = zemk::build_relay_request(from, recipient, inner, created);
  EXPECT_TRUE(doc);
  return doc.value_or(base::Bytes{});
}

// A signed document with a "relay" section of the given fields.
base::Bytes signed_relay_with(const wire::FrameSigner& from, qxd::FieldPairs fields) {
  // The signature is made over whatever fields are given, so a drop of such a document comes from
  // its fields and not from its signature.
  qxd::QxdBuilder b;
  b.add_section_fields("relay", std::move(fields));
  auto doc = wire::build_signed_frame(b, from);
  EXPECT_TRUE(doc);
  return doc.value_or(base::Bytes{});
}

PipeItem binary(base::Bytes b) { return PipeItem{PipeItem::Kind::binary, std::move(b), {}}; }
// Each kind carries the same text, though only the error kind is expected to show it, as "PIPE:
// read error: reset by peer".
PipeItem of_kind(PipeItem::Kind k) { return PipeItem{k, {}, "reset by peer"}; }

// The loop, the clock and the timers are declared ahead of the pipe, which is handed references to
// them. Members go in reverse order, so the fixture lets go of its pipe first.
struct RelayPipeTest : base::testing::SandboxTest {
  boost::asio::io_context io;
  base::ManualClock clock;
  timer::ManualTimers timers{io, clock};
  std::shared_ptr<ScriptedConnector> connector = std::make_shared<ScriptedConnector>(io);
  std::shared_ptr<RelayInjectQueue> inject = std::make_shared<RelayInjectQueue>();
  std::shared_ptr<std::atomic<bool>> live = std::make_shared<std::atomic<bool>>(false);
  std::shared_ptr<RelayPipe> pipe;
  wire::FrameSigner sender = signer_of(0x61);
  // Log lines name a device by the first four bytes of its key, which makes eight hex digits.
  std::string sender_hex = base::to_hex(base::ByteView(sender.public_key.data(), 4));
  std::shared_ptr<ContactKeys> contacts = std::make_shared<ContactKeys>();
  std::shared_ptr<GroupRosterRegistry> rosters = std::make_shared<GroupRosterRegistry>();

  // An envelope the contact `from` signed for this device now.
  base::Bytes envelope(const wire::FrameSigner& from, base::ByteView inner) {
    return envelope_of(from, inner, qxd::OrvenTime::now(clock));
  }

  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
    // The 0x61 signer is the one contact and the rosters start empty, so envelopes of other
    // signers count as unknown until a test lists their key.
    contacts->replace({sender.public_key});
  }
  std::shared_ptr<RelayPipeRetry> retry = std::make_shared<RelayPipeRetry>();

  // Once this returns, the first attempt is waiting in the connector, ready for succeed or fail.
  void start() {
    pipe = RelayPipe::spawn(io, timers, RelayPipeStart{base::to_hex(kOwn), inject, connector, live, contacts, &clock, retry, rosters});
    run();
  }
  // Fails the attempt in progress and returns the wait before the next one.
  std::chrono::nanoseconds fail_and_measure() {
    // The count is read before the failure, and the clock then moves in steps of one second until
    // it changes. A wait of 20 s thus takes 20 steps and is returned as 20 s. The limit of one
    // hour ends the loop if no attempt comes. On a normal return the next attempt is already
    // waiting, so calls can follow one another directly.
    const int before = connector->attempts;
    connector->fail("refused");
    run();
    std::chrono::nanoseconds waited{0};
    while (connector->attempts == before && waited < 1h) {
      advance(1s);
      waited += 1s;
    }
    return waited;
  }
  // Returns with the connection up and the first ping already written, at second 0 of the tests'
  // timelines.
  std::shared_ptr<ScriptedConnection> connected() {
    start();
    auto c = connector->succeed();
    run();
    return c;
  }
  void run() {
    // A poll that runs out of work leaves the context stopped, and a stopped context runs nothing.
    // Without the restart, each run after the first would do nothing.
    io.restart();
    io.poll();
  }
  void advance(std::chrono::nanoseconds d) {
    // Time is moved through the timers and not on the clock directly, so that waits falling due
    // are completed too. The run then lets the pipe act on them.
    timers.advance(d);
    run();
  }
  static std::vector<std::string> lines() { return logging::read_log_texts(); }
  // Empties the queue as it reads, so a second call sees only frames that came since. The senders
  // are left out; a test that checks them pops the entries itself.
  std::vector<base::Bytes> injected() {
    std::vector<base::Bytes> out;
    while (auto f = inject->try_pop()) out.push_back(std::move(f->frame));
    return out;
  }
};

// The ticks count from the connection and not from the last pong: a pong at second 0 brings no
// ping at 44 s, and the second one goes out at 45 s.
TEST_F(RelayPipeTest, APingGoesOutAtOnceThenEveryFortyFiveSeconds) {
  auto c = connected();
  EXPECT_EQ(lines(), (std::vector<std::string>{"PIPE: relay pipe task started (dev b0b0b0b0...)",
                                               "PIPE: connected — relay is a live socket now"}));
  EXPECT_TRUE(live->load());
  EXPECT_EQ(c->pings, 1);
  EXPECT_TRUE(c->reading());
  c->pong();
  advance(44s);
  EXPECT_EQ(c->pings, 1);
  advance(1s);
  EXPECT_EQ(c->pings, 2);
  c->pong();
  advance(45s);
  EXPECT_EQ(c->pings, 3);
}

// Nothing is heard after second 0. Silence is judged only at the ticks, at 45, 90 and 135 s, so a
// window of 120 s ends in practice at 135 s.
TEST_F(RelayPipeTest, ASilentServerIsGivenUpAtTheFirstTickPastOneHundredTwentySeconds) {
  auto c = connected();
  for (int i = 0; i < 2; ++i) advance(45s);  // 90 s: still live
  EXPECT_EQ(c->pings, 3);
  EXPECT_TRUE(live->load());
  advance(29s);  // 119 s
  EXPECT_FALSE(c->closed);
  advance(16s);  // 135 s: the tick after the window
  EXPECT_TRUE(c->closed);
  EXPECT_FALSE(live->load());
  EXPECT_EQ(lines().back(), "PIPE: silent past the liveness window — reconnecting");
  // The teardown itself starts no new attempt; the wait has to pass first.
  EXPECT_FALSE(connector->waiting());
  advance(5s);
  EXPECT_TRUE(connector->waiting()) << "the next attempt 5 s after the teardown";
}

// Something is heard at 100 s, between two ticks. Without it the tick at 135 s would close the
// connection, as in the silent case. With it, the silence is 35 s at that tick, 80 s at 180 s and
// 125 s at 225 s, the first value past 120. The last two cases show that an item counts as a sign
// of life even when the pipe has no use for it.
TEST_F(RelayPipeTest, AnyMessageKeepsTheConnectionAlive) {
  struct Case {
    const char* name;
    std::function<void(ScriptedConnection&)> hear;
  };
  const std::vector<Case> cases = {
      {"pong", [](ScriptedConnection& c) { c.pong(); }},
      {"text", [](ScriptedConnection& c) { c.deliver(of_kind(PipeItem::Kind::other)); }},
      {"binary that is no envelope", [](ScriptedConnection& c) { c.deliver(binary({1, 2, 3})); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // A new connector for each case, so that succeed answers this case's attempt and not one left
    // from the case before.
    connector = std::make_shared<ScriptedConnector>(io);
    auto c = connected();
    advance(90s);  // ticks at 45 and 90
    advance(10s);  // 100 s
    k.hear(*c);
    advance(35s);  // 135 s: heard 35 s ago
    EXPECT_FALSE(c->closed);
    advance(45s);  // 180 s: 80 s
    EXPECT_FALSE(c->closed);
    advance(45s);  // 225 s: 125 s
    EXPECT_TRUE(c->closed);
    // The old pipe goes before the next is spawned, since both would share the loop, the timers
    // and the live flag.
    pipe.reset();
  }
}

// The six cases share one log line, which gives the size of the message but not which check
// refused it. Each is sent on the same connection, so a drop must leave the pipe reading.
TEST_F(RelayPipeTest, EnvelopesThatDoNotHoldAreDroppedWithTheirLine) {
  auto c = connected();
  // The key named is a contact's, so the signer's standing cannot be the reason for the drop; only
  // the signature is wrong.
  wire::FrameSigner forged = signer_of(0x62);
  forged.public_key = sender.public_key;  // signed by another key than the one named
  qxd::QxdBuilder unsigned_doc;
  // The payload is well formed, so the absent signature is what this document fails on.
  unsigned_doc.add_section_fields("relay", {{"payload", qxd::QxdType::v('r', {1, 2})}});
  const std::vector<std::pair<const char*, base::Bytes>> bad = {
      {"no payload", signed_relay_with(sender, {{"recipient", qxd::QxdType::bytes(qxd::Kind::kx, base::Bytes(32, 1))}})},
      {"empty payload", signed_relay_with(sender, {{"payload", qxd::QxdType::v('r', {})}})},
      {"payload not wrapped", signed_relay_with(sender, {{"payload", qxd::QxdType::d("hi")}})},
      {"unsigned", unsigned_doc.build().value()},
      {"badly signed", envelope(forged, base::Bytes{1, 2})},
      {"no document", base::Bytes{0x52, 1, 2}},
  };
  for (const auto& [name, message] : bad) {
    SCOPED_TRACE(name);
    logging::clear_log();
    c->deliver(binary(message));
    run();
    EXPECT_EQ(lines(), std::vector<std::string>{"PIPE: ← " + std::to_string(message.size()) +
                                                "B dropped — not a valid signed relay envelope"});
    EXPECT_TRUE(c->reading()) << "the pipe reads on";
  }
  // Checked once after the loop, which covers all the bad messages, as nothing has emptied the
  // queue in between.
  EXPECT_TRUE(injected().empty());
  EXPECT_FALSE(c->closed);

  // A valid envelope is injected whatever its inner frame is.
  logging::clear_log();
  const base::Bytes inner = {0x01, 0x02, 0x03};
  const base::Bytes good = envelope(sender, inner);
  c->deliver(binary(good));
  run();
  // The first size is that of the whole envelope, the second that of the payload inside it.
  EXPECT_EQ(lines(), std::vector<std::string>{"PIPE: ← " + std::to_string(good.size()) + "B envelope from " +
                                              sender_hex + " → 3B inner (injecting)"});
  EXPECT_EQ(injected(), std::vector<base::Bytes>{inner});
}

// Signer, recipient and creation time are checked apart, each with its own reason in the log. The
// window is bracketed from both sides: four minutes off is taken and six is refused, in the past
// as in the future. A group member's device gets past the signer check like a contact's, but its
// envelope must still name this device.
TEST_F(RelayPipeTest, OnlyAKnownDevicesFreshEnvelopeForThisDeviceIsTakenWithItsSigner) {
  const wire::FrameSigner member = signer_of(0x64);
  // A group lists the member's device; another group lists nobody.
  rosters->replace({{filled(0x71), {member.public_key}}, {filled(0x72), {}}});
  auto c = connected();
  // Read once for the whole table. The clock does not move in the loop, so each age still holds
  // when its case is delivered.
  const std::int64_t now = qxd::OrvenTime::now(clock);
  // Creation times are in ticks, so a minute has to be turned into ticks before it is added or
  // subtracted.
  const std::int64_t minute = 60 * qxd::OrvenTime::ticks_per_second;
  const wire::FrameSigner stranger = signer_of(0x63);
  const base::Bytes inner = {0x52, 9};
  struct Case {
    const char* what;
    base::Bytes message;
    std::string why;  // empty: taken
    const wire::FrameSigner* from = nullptr;  // the signer of a taken one; none: the contact
  };
  const std::string unknown = "signer is no contact's or group member's device";
  const Case cases[] = {
      {"a stranger's", envelope_of(stranger, inner, now), unknown},
      {"a group member's", envelope_of(member, inner, now), "", &member},
      {"a group member's for another device", envelope_of(member, inner, now, filled(0xB1)), "addressed to another device"},
      {"for another device", envelope_of(sender, inner, now, filled(0xB1)), "addressed to another device"},
      {"six minutes old", envelope_of(sender, inner, now - 6 * minute), "creation time outside the window"},
      {"six minutes ahead", envelope_of(sender, inner, now + 6 * minute), "creation time outside the window"},
      {"without a time", envelope_of(sender, inner, 0), "creation time outside the window"},
      {"four minutes old", envelope_of(sender, inner, now - 4 * minute), ""},
      {"four minutes ahead", envelope_of(sender, inner, now + 4 * minute), ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    logging::clear_log();
    c->deliver(binary(k.message));
    run();
    // Popped by hand because injected would throw the sender away, and the sender is half of what
    // is checked.
    std::vector<RelayedFrame> got;
    while (auto f = inject->try_pop()) got.push_back(std::move(*f));
    if (k.why.empty()) {
      ASSERT_EQ(got.size(), 1u);
      // The sender handed on is the key that signed the envelope. The inner frame here is two
      // bytes and names nobody.
      EXPECT_EQ(got[0].sender, (k.from != nullptr ? *k.from : sender).public_key);
      EXPECT_EQ(got[0].frame, inner);
    } else {
      EXPECT_TRUE(got.empty());
      EXPECT_EQ(lines(), std::vector<std::string>{"PIPE: ← " + std::to_string(k.message.size()) + "B dropped — " + k.why});
    }
    EXPECT_TRUE(c->reading());
  }
}

// The frame comes at 43 s and waits until 48 s. The tick due at 45 s falls into that wait, so its
// ping is held back and goes out at 48 s, when the frame is dropped and reading starts again.
TEST_F(RelayPipeTest, AQueueFullForFiveSecondsDropsOneFrameAndHoldsPingsMeanwhile) {
  auto c = connected();
  // These 64 entries fill the queue to its limit, so the next frame finds no room.
  for (int i = 0; i < 64; ++i) ASSERT_TRUE(inject->try_push(RelayedFrame{{}, {0x52}}));
  advance(43s);
  c->pong();
  const base::Bytes first = envelope(sender, base::Bytes{7});
  c->deliver(binary(first));
  run();
  EXPECT_FALSE(c->reading()) << "no read while it waits for room";
  advance(3s);  // 46 s: the tick is due but waits
  EXPECT_EQ(c->pings, 1);
  // This makes 47.9 s, 4.9 s into the wait: the last line is still the one for the arrival.
  advance(1900ms);
  EXPECT_EQ(lines().back(), "PIPE: ← " + std::to_string(first.size()) + "B envelope from " + sender_hex +
                                " → 1B inner (injecting)");
  advance(100ms);  // 5 s after the frame came
  EXPECT_EQ(lines().back(), "PIPE: inject backpressure — dispatcher hasn't drained in 5s, " +
                                std::to_string(first.size()) + "B frame from " + sender_hex + " dropped");
  EXPECT_EQ(c->pings, 2) << "the held tick comes once the wait is over";
  EXPECT_TRUE(c->reading());
  EXPECT_FALSE(c->closed);

  // Room within the wait: the frame goes in and nothing is dropped.
  c->deliver(binary(envelope(sender, base::Bytes{8})));
  run();
  advance(2s);
  // Taking one filler entry makes the room the pipe waits for, two seconds into its five. That
  // leaves 63 fillers, and with the waiting frame behind them the queue holds 64 again.
  ASSERT_TRUE(inject->try_pop());
  run();
  EXPECT_TRUE(c->reading());
  const auto all = injected();
  ASSERT_EQ(all.size(), 64u);
  EXPECT_EQ(all.back(), base::Bytes{8});
  // Runs well past the point where the second wait would have ended, to show that it was called
  // off once the frame went in.
  advance(10s);
  EXPECT_NE(lines().back().find("(injecting)"), std::string::npos) << "no second drop";
}

// The three ways a read can end lead to the same teardown and the same wait of 5 s, and differ
// only in the log: the plain end says nothing.
TEST_F(RelayPipeTest, AfterACloseOrAFailureTheNextAttemptComesFiveSecondsLater) {
  struct Case {
    PipeItem::Kind kind;
    std::optional<std::string> line;
  };
  const std::vector<Case> cases = {{PipeItem::Kind::close, "PIPE: server closed"},
                                   {PipeItem::Kind::error, "PIPE: read error: reset by peer"},
                                   {PipeItem::Kind::end, std::nullopt}};
  for (const Case& k : cases) {
    // The counts below start from a new connector: 1 is the first connect, 2 the one after the
    // teardown, 3 the one after the refusal.
    connector = std::make_shared<ScriptedConnector>(io);
    auto c = connected();
    logging::clear_log();
    c->deliver(of_kind(k.kind));
    run();
    EXPECT_TRUE(c->closed);
    EXPECT_FALSE(live->load());
    EXPECT_EQ(lines(), k.line ? std::vector<std::string>{*k.line} : std::vector<std::string>{});
    advance(4900ms);
    EXPECT_EQ(connector->attempts, 1);
    EXPECT_FALSE(live->load());
    advance(100ms);
    EXPECT_EQ(connector->attempts, 2);
    // The connection that was up has reset the waits, so this refusal counts as a first failure
    // and waits 5 s.
    connector->fail("refused");
    run();
    EXPECT_EQ(lines().back(), "PIPE: connect failed: refused — retrying");
    advance(5s);
    EXPECT_EQ(connector->attempts, 3);
    auto again = connector->succeed();
    run();
    EXPECT_TRUE(live->load());
    EXPECT_EQ(again->pings, 1);
    pipe.reset();
  }
}

// The wait doubles from 5 s and is cut to 300 s where doubling would give 320. Nine failures give
// seven lines: the first names no time, the next six name each new wait, and the repeats at 300 s
// add nothing.
TEST_F(RelayPipeTest, FailedConnectsWaitTwiceAsLongEachTimeUpToFiveMinutesAndSayItOncePerStep) {
  start();
  logging::clear_log();
  std::vector<std::chrono::nanoseconds> waits;
  for (int i = 0; i < 9; ++i) waits.push_back(fail_and_measure());
  EXPECT_EQ(waits, (std::vector<std::chrono::nanoseconds>{5s, 10s, 20s, 40s, 80s, 160s, 300s, 300s, 300s}));
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "PIPE: connect failed: refused — retrying",
                         "PIPE: connect still failing — next try in 10 s",
                         "PIPE: connect still failing — next try in 20 s",
                         "PIPE: connect still failing — next try in 40 s",
                         "PIPE: connect still failing — next try in 80 s",
                         "PIPE: connect still failing — next try in 160 s",
                         "PIPE: connect still failing — next try in 300 s",
                     }));

  // A connection starts the waits again from the shortest.
  connector->succeed();
  run();
  EXPECT_TRUE(live->load());
  // Letting the pipe go must lower the flag as well, because others hold it too and would go on
  // taking the relay for connected.
  pipe.reset();
  EXPECT_FALSE(live->load());
}

// Waits of 5, 10 and 20 s have passed, so without a reset the next failure would wait 40 s. The
// connection in between brings it back to 5, then 10.
TEST_F(RelayPipeTest, AConnectionStartsTheWaitsAgainFromTheShortest) {
  start();
  for (int i = 0; i < 3; ++i) fail_and_measure();  // the next wait would be 40 s
  auto c = connector->succeed();
  run();
  c->deliver(of_kind(PipeItem::Kind::end));
  run();
  advance(5s);  // the teardown's wait
  EXPECT_EQ(fail_and_measure(), 5s);
  EXPECT_EQ(fail_and_measure(), 10s);
}

// Four measured failures use up 5, 10, 20 and 40 s, and the fifth starts the wait of 80 s that the
// raise cuts short without the clock moving.
TEST_F(RelayPipeTest, TheRetrySignalEndsALongWaitAtOnceAndStartsTheWaitsAgain) {
  start();
  for (int i = 0; i < 4; ++i) fail_and_measure();  // now waiting 80 s
  connector->fail("refused");
  run();
  const int before = connector->attempts;
  logging::clear_log();
  retry->raise();  // from any thread; the pipe answers on its own
  EXPECT_EQ(connector->attempts, before) << "nothing happens off the pipe's thread";
  run();
  EXPECT_EQ(connector->attempts, before + 1) << "the raise ended the wait";
  EXPECT_EQ(lines(), (std::vector<std::string>{"PIPE: retrying now — the network changed or the service answers again"}));
  EXPECT_EQ(fail_and_measure(), 5s) << "and the waits start again from the shortest";
  EXPECT_EQ(lines().at(1), "PIPE: connect failed: refused — retrying") << "the first failure after it is said again";

  // While a connect is in progress or a connection is up, a raise changes nothing.
  retry->raise();
  run();
  // One attempt came from the raise and one from the measured failure; the raise during a connect
  // has added none.
  EXPECT_EQ(connector->attempts, before + 2);
  connector->succeed();
  run();
  retry->raise();
  run();
  EXPECT_EQ(connector->attempts, before + 2);
  EXPECT_TRUE(live->load());

  pipe.reset();
  // The signal outlives the pipe here, so raising it must not reach into a pipe that has been
  // destroyed.
  retry->raise();  // a pipe that is gone no longer listens
  run();
}

// The fault is switched on after the connection's first ping has gone through, so the ping at the
// 45 s tick is the one that fails. The pipe does not wait for the liveness window in that case.
TEST_F(RelayPipeTest, AFailedPingReconnects) {
  auto c = connected();
  c->fail_pings = true;
  advance(45s);
  EXPECT_TRUE(c->closed);
  EXPECT_EQ(lines().back(), "PIPE: ping write failed — reconnecting");
}

// With its queue closed the pipe has nobody to deliver to, so it ends for good instead of
// reconnecting. The 60 s at the end pass both the 5 s wait and the 45 s tick, and neither an
// attempt nor a ping follows.
TEST_F(RelayPipeTest, AClosedInjectQueueEndsTheTaskQuietly) {
  auto c = connected();
  inject->close();
  c->deliver(binary(envelope(sender, base::Bytes{9})));
  run();
  EXPECT_TRUE(pipe->ended());
  EXPECT_TRUE(c->closed);
  EXPECT_FALSE(live->load());
  advance(60s);
  EXPECT_EQ(connector->attempts, 1);
  EXPECT_EQ(c->pings, 1);
}

}  // namespace
}  // namespace qorvat::network::status
