// The bound of the event channel, on small limits: what it keeps, what it
// drops and the two lines of an overflow.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "base/testing/bytes.hpp"
#include "base/testing/sandbox.hpp"
#include "logging/log.hpp"
#include "logging/log_reader.hpp"
#include "qorvat/network/status/status_queue.hpp"

namespace qorvat::network::status {
namespace {

// The log is cleared before and after each test, because several tests compare all the lines there
// are and would trip over those of another test.
struct StatusQueue : base::testing::SandboxTest {
  void SetUp() override {
    SandboxTest::SetUp();
    logging::clear_log();
  }
  void TearDown() override {
    logging::clear_log();
    SandboxTest::TearDown();
  }
  static std::vector<std::string> lines() {
    // Flushed first, so that lines still being held back are part of what is read.
    logging::flush_log();
    return logging::read_log_texts();
  }
};

// Message `n` of its own sender unless one is given.
ChatMessage chat(std::uint64_t n, std::size_t bytes = 0, std::optional<std::uint8_t> sender = std::nullopt) {
  // Without a sender given, message n is signed by the byte n + 1, so small numbers give each
  // message a sender of its own and the share of a single sender does not come into play.
  ChatMessage m;
  m.time = n;
  m.data = base::Bytes(bytes, 0x5A);
  m.signer = base::testing::filled(sender.value_or(static_cast<std::uint8_t>(n + 1)));
  return m;
}

// Reads each event as a chat message, and std::get throws on another kind, so it suits only tests
// whose other events were dropped.
std::vector<std::uint64_t> take_all(StatusReceiver& rx) {
  std::vector<std::uint64_t> out;
  while (auto e = rx.try_recv()) out.push_back(std::get<ChatMessage>(*e).time);
  return out;
}

// The limits are three events and 1000 payload bytes. Messages 0 to 2 fill the places; 3, 4 and
// the event of another kind are dropped, and these three drops share one line.
TEST_F(StatusQueue, AtTheCapTheNewEventsAreDroppedAndTheOldOnesKeptInOrder) {
  auto [tx, rx] = status_channel({3, 1000});
  for (std::uint64_t n = 0; n < 5; ++n) send_wake_event(tx, chat(n));
  send_wake_event(tx, PTSendComplete{});
  EXPECT_EQ(rx.bound().events(), 3u);
  EXPECT_EQ(lines(), std::vector<std::string>{
                         "NET: status queue full \u2014 dropping new events until the drain catches up"});
  EXPECT_EQ(take_all(rx), (std::vector<std::uint64_t>{0, 1, 2}));

  // The queue has been emptied, so this event gets in, and the line about the room counts the
  // three drops by kind.
  send_wake_event(tx, chat(9));
  EXPECT_EQ(lines().back(), "NET: status queue has room again \u2014 3 event(s) dropped (ChatMessage 2, PTSendComplete 1)");
  EXPECT_EQ(take_all(rx), std::vector<std::uint64_t>{9});
  EXPECT_EQ(lines().size(), 2u) << "each line once per overflow";
  EXPECT_EQ(rx.bound().events(), 0u);
}

// 600 and 401 make 1001, one over the limit, while 600 and 400 fill it exactly. A refused event
// takes up no bytes, so the smaller one after it still fits. An event larger than the whole limit
// is refused even by an empty queue.
TEST_F(StatusQueue, PayloadBytesAreBoundedAndGivenBackAsEventsAreTaken) {
  auto [tx, rx] = status_channel({100, 1000});
  send_wake_event(tx, chat(0, 600));
  send_wake_event(tx, chat(1, 401));  // one byte too many
  send_wake_event(tx, chat(2, 400));
  EXPECT_EQ(rx.bound().bytes(), 1000u);
  EXPECT_EQ(take_all(rx), (std::vector<std::uint64_t>{0, 2}));
  EXPECT_EQ(rx.bound().bytes(), 0u);
  send_wake_event(tx, chat(3, 1000));
  EXPECT_EQ(take_all(rx), std::vector<std::uint64_t>{3});
  send_wake_event(tx, chat(4, 1001));  // never fits
  EXPECT_TRUE(take_all(rx).empty());
}

TEST_F(StatusQueue, AnEventRefusedByAGoneReceiverGivesItsRoomBack) {
  auto [tx, rx] = status_channel({1, 1000});
  // A second hold on the bound, so its counts can still be read after the receiver is gone.
  auto kept = tx.bound;
  { auto gone = std::move(rx); }
  send_wake_event(tx, chat(0, 10));
  // With room for one event only, this send would overflow and log a line if the first had kept
  // its place.
  send_wake_event(tx, chat(1, 10));
  EXPECT_EQ(kept->events(), 0u);
  EXPECT_EQ(kept->bytes(), 0u);
  EXPECT_TRUE(lines().empty()) << "nothing was dropped for want of room";
}

// One sender flooding stops at its share; a second one's events still find
// room, and a third's, while each further event of the first is dropped.
TEST_F(StatusQueue, OneSenderAtItsShareLeavesRoomForTheOthers) {
  constexpr std::size_t kCap = 60;
  // The byte limit is a mebibyte, far above what these one-byte messages use, so only the count of
  // events can stop the sender.
  auto [tx, rx] = status_channel({kCap, std::size_t{1} << 20});
  for (std::uint64_t n = 0; n < 200; ++n) send_wake_event(tx, chat(n, 1, 0xF0));
  EXPECT_EQ(rx.bound().events_of(base::testing::filled(0xF0)), kCap / 2);
  send_wake_event(tx, chat(1000, 1, 0x01));
  // Another hundred from the first sender, after a second one got in: its share stays used up
  // until events are taken.
  for (std::uint64_t n = 200; n < 300; ++n) send_wake_event(tx, chat(n, 1, 0xF0));
  send_wake_event(tx, chat(1001, 1, 0x02));
  EXPECT_EQ(rx.bound().events_of(base::testing::filled(0x01)), 1u);
  EXPECT_EQ(rx.bound().events_of(base::testing::filled(0x02)), 1u);
  EXPECT_EQ(rx.bound().events_of(base::testing::filled(0xF0)), kCap / 2);
  const std::vector<std::uint64_t> got = take_all(rx);
  // Thirty from the flooding sender, half of the 60, and one from each of the others.
  EXPECT_EQ(got.size(), kCap / 2 + 2);
  EXPECT_EQ(std::ranges::count(got, 1000u), 1);
  EXPECT_EQ(std::ranges::count(got, 1001u), 1);
  EXPECT_EQ(rx.bound().events_of(base::testing::filled(0xF0)), 0u) << "taking an event gives its sender's room back";
  // The same holds for payload bytes: a sender at half the bytes cap takes no more.
  auto [btx, brx] = status_channel({1000, 100});
  // Two messages of 25 bytes bring the sender to 50, half of the limit, so its third and later
  // ones are refused while another sender's 25 bytes still fit.
  for (std::uint64_t n = 0; n < 10; ++n) send_wake_event(btx, chat(n, 25, 0xF0));
  send_wake_event(btx, chat(99, 25, 0x01));
  EXPECT_EQ(take_all(brx), (std::vector<std::uint64_t>{0, 1, 99}));
}

// The sum covers what an event holds beyond its fixed fields, so events without such parts count
// as 0. The chunk gives 7 + 2 = 9 and the offer 64 + 6 = 70, while three wanted entries at 4 bytes
// each give 12.
TEST(StatusUpdateBytes, CountThePayloadsAnEventHolds) {
  Online online;
  online.tail.name = base::Bytes(5);
  online.tail.sync.resize(2);
  // Nested lists count too: the expected sum has the name's 5 bytes, two sync records and the
  // three lane heads inside the second one.
  online.tail.sync[1].lane_heads.resize(3);
  PigeonChunkReceived chunk;
  chunk.data = base::Bytes(7);
  chunk.snm = base::Bytes(2);
  // An offer counts its public keys, a KEM response its ciphertexts and ephemerals.
  ClutchOfferReceived offer;
  offer.offer.hqc256 = base::Bytes(64);
  offer.offer.p384 = base::Bytes(6);
  ClutchKemResponseReceived kem;
  kem.response.mceliece = base::Bytes(10);
  kem.response.p521 = base::Bytes(2);
  const struct {
    StatusUpdate event;
    std::size_t bytes;
  } cases[] = {
      {chat(0, 33), 33},
      {AttachReqReceived{base::Bytes(4)}, 4},
      {chunk, 9},
      {PigeonWantReceived{{1, 2, 3}}, 12},
      {offer, 70},
      {kem, 12},
      {online, 5 + 2 * sizeof(SyncRecord) + 3 * sizeof(std::pair<Key32, std::uint64_t>)},
      {PTSendComplete{}, 0},
      {MessageAck{}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(status_update_name(c.event));
    EXPECT_EQ(status_update_bytes(c.event), c.bytes);
  }
}

}  // namespace
}  // namespace qorvat::network::status
