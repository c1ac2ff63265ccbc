// The notice listeners over a scripted connection and the manual timers: which
// notices wake which listener, the 5 s passes, and every way a listener ends.

#include <gtest/gtest.h>

#include <deque>

#include <boost/asio/io_context.hpp>

#include "base/clock.hpp"
#include "qorvat/network/zemk/relay/notice_listener.hpp"
#include "pair_notice_testing.hpp"

namespace qorvat::network::zemk {
namespace {

using namespace std::chrono_literals;
using testing::handle_hash;
using testing::pair_evt;

// One read at a time, answered when the test delivers an item.
class ScriptedConnection final : public PipeConnection {
 public:
  void read(std::function<void(PipeItem)> done) override {
    ++reads;
    EXPECT_FALSE(pending) << "a second read while one is out";
    pending = std::move(done);
  }
  void ping(std::function<void(std::expected<void, std::string>)> done) override { done({}); }
  void on_control(std::function<void()>) override {}
  void close() override {
    ++closes;
    // A read still out ends as the stream does.
    if (auto done = std::exchange(pending, nullptr)) done(PipeItem{PipeItem::Kind::end, {}, {}});
  }
  void deliver(PipeItem item) {
    ASSERT_TRUE(pending) << "no read out";
    std::exchange(pending, nullptr)(std::move(item));
  }
  std::function<void(PipeItem)> pending;
  int reads = 0;
  int closes = 0;
};

class ScriptedConnector final : public PipeConnector {
 public:
  explicit ScriptedConnector(std::shared_ptr<ScriptedConnection> c) : conn(std::move(c)) {}
  void connect(std::function<void(std::expected<std::shared_ptr<PipeConnection>, std::string>)> done) override {
    ++connects;
    if (conn) {
      done(std::shared_ptr<PipeConnection>(conn));
    } else {
      done(std::unexpected(std::string("refused")));
    }
  }
  std::shared_ptr<ScriptedConnection> conn;
  int connects = 0;
};

PipeItem binary(base::Bytes b) { return PipeItem{PipeItem::Kind::binary, std::move(b), {}}; }
PipeItem text(base::Bytes b) { return PipeItem{PipeItem::Kind::other, std::move(b), {}}; }

enum class Which : std::uint8_t { join, request };

// A listener with its connection, timers, cancel flag and wake channel.
struct Harness {
  boost::asio::io_context io;
  base::ManualClock clock;
  std::shared_ptr<timer::ManualTimers> timers = std::make_shared<timer::ManualTimers>(io, clock);
  std::shared_ptr<ScriptedConnection> conn = std::make_shared<ScriptedConnection>();
  std::shared_ptr<ScriptedConnector> connector = std::make_shared<ScriptedConnector>(conn);
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  std::optional<base::Receiver<::zemk::NoticeWake>> wakes;
  bool ended = false;

  void start(Which which, std::array<std::uint8_t, 32> hp = handle_hash(0x42)) {
    auto [tx, rx] = base::channel<::zemk::NoticeWake>();
    wakes.emplace(std::move(rx));
    NoticeRuntime runtime{&io, connector, timers};
    NoticeListenerState state{std::move(tx), cancel, hp};
    auto on_end = [this] { ended = true; };
    if (which == Which::join) {
      join_notice_listener(runtime, std::move(state), on_end);
    } else {
      request_notice_listener(runtime, std::move(state), on_end);
    }
    run();
  }
  void run() {
    io.restart();
    io.poll();
  }
  void advance(std::chrono::nanoseconds d) {
    timers->advance(d);
    run();
  }
  void deliver(PipeItem item) {
    conn->deliver(std::move(item));
    run();
  }
  std::size_t woken() {
    std::size_t n = 0;
    while (wakes->try_recv()) ++n;
    return n;
  }
  bool wake_released() { return wakes->try_recv().error() == base::RecvError::closed; }

  // A listener still running ends at its next pass.
  ~Harness() {
    cancel->store(true);
    advance(kNoticePass);
  }
};

struct NoticeListenerTest : ::testing::Test, Harness {};

TEST_F(NoticeListenerTest, WhoIsWokenByWhichNotice) {
  const struct {
    const char* name;
    Which listener;
    base::Bytes message;
    bool wakes;
  } cases[] = {
      {"offline wakes the join listener", Which::join, pair_evt("offline", 0x42), true},
      {"offline does not wake the request listener", Which::request, pair_evt("offline", 0x42), false},
      {"request wakes the join listener", Which::join, pair_evt("request", 0x42), true},
      {"request wakes the request listener", Which::request, pair_evt("request", 0x42), true},
      {"another handle wakes nobody", Which::join, pair_evt("request", 0x43), false},
      {"a 31-byte hp wakes nobody", Which::join, pair_evt("request", 0x42, 31), false},
      {"another first section wakes nobody", Which::join, pair_evt("request", 0x42, 32, "pair"), false},
      {"bytes that are no document wake nobody", Which::join, base::Bytes{1, 2, 3}, false},
  };
  for (const auto& c : cases) {
    Harness t;
    t.start(c.listener);
    t.deliver(binary(c.message));
    EXPECT_EQ(t.woken(), c.wakes ? 1u : 0u) << c.name;
    EXPECT_FALSE(t.ended) << c.name;
    EXPECT_EQ(t.conn->reads, 2) << c.name << ": the next pass reads again";
  }
}

TEST_F(NoticeListenerTest, ATextMessageIsReadAsANoticeToo) {
  start(Which::request);
  deliver(text(pair_evt("request", 0x42)));
  EXPECT_EQ(woken(), 1u);
}

TEST_F(NoticeListenerTest, QuietPassesGoOnUntilTheCancelFlagIsSet) {
  start(Which::join);
  ASSERT_EQ(connector->connects, 1);
  for (int i = 0; i < 3; ++i) advance(kNoticePass);
  EXPECT_FALSE(ended);
  EXPECT_EQ(conn->reads, 1) << "the first read is still out";
  EXPECT_EQ(timers->asked(), std::vector<std::chrono::nanoseconds>(4, kNoticePass));

  cancel->store(true);
  advance(kNoticePass - 1ns);
  EXPECT_FALSE(ended);
  advance(1ns);
  EXPECT_TRUE(ended) << "cancelled, it ends at the end of its pass";
  EXPECT_EQ(conn->closes, 1);
  EXPECT_TRUE(wake_released());
}

TEST_F(NoticeListenerTest, AMessageAfterTheCancelIsDroppedAndEndsIt) {
  start(Which::join);
  cancel->store(true);
  deliver(binary(pair_evt("offline", 0x42)));
  EXPECT_TRUE(ended);
  EXPECT_EQ(woken(), 0u);
  EXPECT_EQ(conn->closes, 1);
}

TEST_F(NoticeListenerTest, AStaleTimerOfAPassAMessageEndedDoesNotEndTheNext) {
  start(Which::join);
  advance(3s);
  deliver(binary(pair_evt("request", 0x42)));  // a new pass, timed from here
  cancel->store(true);
  advance(2s);  // the first pass's timer fires: it is no longer the pass
  EXPECT_FALSE(ended);
  advance(3s);
  EXPECT_TRUE(ended);
}

TEST_F(NoticeListenerTest, TheConnectionsEndOrFailureEndsIt) {
  for (auto kind : {PipeItem::Kind::close, PipeItem::Kind::end, PipeItem::Kind::error}) {
    Harness t;
    t.start(Which::request);
    t.deliver(PipeItem{kind, {}, "message too big"});
    EXPECT_TRUE(t.ended);
    EXPECT_TRUE(t.wake_released());
    EXPECT_EQ(t.connector->connects, 1) << "no reconnection";
  }
}

TEST_F(NoticeListenerTest, AConnectionThatCannotOpenEndsIt) {
  connector->conn = nullptr;
  start(Which::join);
  EXPECT_TRUE(ended);
  EXPECT_TRUE(wake_released());
}

TEST_F(NoticeListenerTest, AWakeIntoAClosedChannelIsIgnored) {
  start(Which::join);
  wakes.reset();
  deliver(binary(pair_evt("offline", 0x42)));
  EXPECT_FALSE(ended) << "the owner gone alone does not end it";
  cancel->store(true);
  advance(kNoticePass);
  EXPECT_TRUE(ended);
}

TEST_F(NoticeListenerTest, TheBindNoticesWatchEndsWhenItsHandleIsDropped) {
  auto notices = make_bind_notices(NoticeRuntime{&io, connector, timers});
  auto [tx, rx] = base::channel<::zemk::NoticeWake>();
  auto watch = notices->watch_requests(handle_hash(0x42), std::move(tx));
  run();
  ASSERT_EQ(connector->connects, 1);
  deliver(binary(pair_evt("offline", 0x42)));
  deliver(binary(pair_evt("request", 0x42)));
  std::size_t got = 0;
  while (rx.try_recv()) ++got;
  EXPECT_EQ(got, 1u) << "only request notices wake the watcher";

  watch.reset();
  advance(kNoticePass);
  EXPECT_EQ(conn->closes, 1);
  EXPECT_EQ(rx.try_recv().error(), base::RecvError::closed);
}

}  // namespace
}  // namespace qorvat::network::zemk
