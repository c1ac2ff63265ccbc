/*
 * Feeds datagrams into the receive task, by the socket or by the queue of relayed frames, and
 * checks where each one ends up: an audio, video or express sink, the transfer layer, the status
 * channel or the log. A test delivers, lets the io_context run, then reads those ends. Reading a
 * channel empties it, while the recorded transfer calls and sent datagrams pile up within a test,
 * so later checks on them compare totals or differences. Time limits are crossed by moving the
 * clock by hand. The last test repeats the chat path over two real UDP sockets, where it has to
 * wait for delivery.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "qorvat/network/udp/asio_socket.hpp"
#include "qorvat/wave/media_slots.hpp"
#include "receiver_fixture.hpp"

namespace qorvat::network::status::testing {
namespace {

// A datagram of n bytes, 0x20 throughout except the first. With n = 0 it is empty and `first` is
// ignored, since there is no byte to set.
base::Bytes starting(std::uint8_t first, std::size_t n) {
  base::Bytes b(n, 0x20);
  if (n) b[0] = first;
  return b;
}

// Where the class table sends a datagram: the first line it logs, the sinks and
// the transfer layer's calls tell.
TEST_F(ReceiverTest, TheClassTableSortsByFirstByteAndLength) {
  auto [audio_tx, audio_rx] = base::channel<wave::AudioDatagram>();
  auto [video_tx, video_rx] = base::channel<base::Bytes>();
  state.media->set_audio_sink(std::move(audio_tx));
  state.media->set_video_sink(std::move(video_tx));
  state.media->set_live_call(true);
  state.media->set_live_addr(kPeerAddr);

  enum class Went { audio, video, express, data, document };
  // The pairs sit on both sides of each limit. 0xC7, 0xC8 and 0xCA need 10 bytes to count as
  // media, 0xC9 needs 42 to be an express signal, and one byte is enough for 0x61 to 0x7A. The
  // neighbours 0x60 and 0x7B, media that is one byte short and the empty datagram all fall through
  // to the document parser.
  struct Case {
    base::Bytes datagram;
    Went want;
  } cases[] = {
      {starting(0xC7, 9), Went::document}, {starting(0xC7, 10), Went::audio}, {starting(0xC8, 10), Went::audio},
      {starting(0xCA, 9), Went::document}, {starting(0xCA, 10), Went::video}, {starting(0xC9, 41), Went::document},
      {starting(0xC9, 42), Went::express}, {starting(0x61, 1), Went::data},   {starting(0x7A, 5), Went::data},
      {starting(0x7B, 5), Went::document}, {starting(0x60, 5), Went::document}, {{}, Went::document},
  };
  for (const Case& c : cases) {
    // The conditional has type int, so the trace shows the byte as a number, and the empty
    // datagram, which has no first byte to read, as -1.
    SCOPED_TRACE(c.datagram.empty() ? -1 : c.datagram[0]);
    SCOPED_TRACE(c.datagram.size());
    logging::clear_log();
    clock.advance(std::chrono::minutes(1));  // each case's refusal is the first of its minute
    // These two collections keep what earlier cases left, so each case is judged by how much they
    // grew. The audio and video channels need no such count, as try_recv takes out what arrived.
    const std::size_t data_before = transfer->data.size();
    const std::size_t express_before = state.media->express_len();
    deliver(c.datagram);
    // Each case checks all four destinations, so a datagram that reaches the right one and a
    // second one as well still fails.
    EXPECT_EQ(audio_rx.try_recv().has_value(), c.want == Went::audio);
    EXPECT_EQ(video_rx.try_recv().has_value(), c.want == Went::video);
    EXPECT_EQ(state.media->express_len() - express_before, c.want == Went::express ? 1u : 0u);
    EXPECT_EQ(transfer->data.size() - data_before, c.want == Went::data ? 1u : 0u);
    const auto logged = lines();
    if (c.want == Went::document) {
      ASSERT_EQ(logged.size(), 1u);
      EXPECT_TRUE(logged[0].starts_with("Status: Parse error: ")) << logged[0];
      EXPECT_TRUE(logged[0].find("(len=" + std::to_string(c.datagram.size()) + ", hex: ") != std::string::npos);
    } else {
      EXPECT_TRUE(logged.empty());
    }
  }
}

TEST_F(ReceiverTest, AudioReachesTheSinkUnchangedWithItsSource) {
  auto [tx, rx] = base::channel<wave::AudioDatagram>();
  state.media->set_audio_sink(std::move(tx));
  base::Bytes frame(160, 0x33);
  frame[0] = 0xC8;
  deliver(frame, kPeerAddr);
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, frame);
  EXPECT_EQ(got->from, kPeerAddr);
  // Nothing moves the clock between the delivery and this check, so the arrival time can be
  // compared exactly.
  EXPECT_EQ(got->arrival, clock.monotonic_now());
}

TEST_F(ReceiverTest, The129thExpressSignalEvictsTheOldest) {
  state.media->set_live_call(true);
  state.media->set_live_addr(kPeerAddr);
  for (int i = 0; i < 129; ++i) {
    base::Bytes s = starting(0xC9, 42);
    // Byte 1 numbers the signals 0 to 128. With room for 128, number 0 is the one pushed out,
    // which leaves 1 at the front and 128 at the back.
    s[1] = static_cast<std::uint8_t>(i);
    socket->deliver(s, kPeerAddr);
  }
  run();
  const auto queued = state.media->take_express();
  ASSERT_EQ(queued.size(), 128u);
  EXPECT_EQ(queued.front().bytes[1], 1);
  EXPECT_EQ(queued.back().bytes[1], 128);
}

TEST_F(ReceiverTest, AFloodOfExpressSignalsFromOthersLeavesTheCallsPeerItsSignals) {
  state.media->set_live_call(true);
  state.media->set_live_addr(kPeerAddr);
  base::Bytes signal = starting(0xC9, 42);
  signal[1] = 7;
  deliver(signal, kPeerAddr);
  // i stays below 50,000, so the ports run from 1000 to 50999 without repeating and every signal
  // has a source of its own.
  for (std::uint32_t i = 0; i < 50'000; ++i) {
    deliver(starting(0xC9, 42),
            SocketAddr::v4({192, 0, 2, static_cast<std::uint8_t>(i)}, static_cast<std::uint16_t>(1000 + i % 60000)));
  }
  const auto queued = state.media->take_express();
  // The one signal from the call's peer comes on top of a full queue of the others, and it comes
  // out first.
  ASSERT_EQ(queued.size(), wave::kExpressQueueCap + 1) << "the others' queue stays bounded";
  EXPECT_EQ(queued[0].bytes, signal);
  EXPECT_EQ(queued[0].from, kPeerAddr);
}

// A friend's ring arrives before any call exists here.
TEST_F(ReceiverTest, AnExpressSignalWithNoCallLiveIsQueued) {
  const base::Bytes signal = starting(0xC9, 42);
  deliver(signal, SocketAddr::v4({192, 0, 2, 9}, 4383));
  const auto queued = state.media->take_express();
  ASSERT_EQ(queued.size(), 1u);
  EXPECT_EQ(queued[0].bytes, signal);
}

TEST_F(ReceiverTest, UnparsableDatagramsAreLoggedOncePerSourceAMinuteWithACountOfTheRest) {
  const SocketAddr flooder = SocketAddr::v4({192, 0, 2, 7}, 5000);
  auto count_logged = [&](std::string_view needle) {
    const auto l = lines();
    return std::count_if(l.begin(), l.end(), [&](const std::string& x) { return x.find(needle) != std::string::npos; });
  };
  // The first of the 50,000 is logged and the other 49,999 are only counted. The ports cycle
  // through 5000 to 5999, so a limit kept per port would log 1000 lines here.
  for (std::uint32_t i = 0; i < 50'000; ++i) {
    base::Bytes junk = starting(0x52, 40);
    junk[1] = static_cast<std::uint8_t>(i);
    // Every port of one address counts as that address.
    socket->deliver(junk, SocketAddr::v4({192, 0, 2, 7}, static_cast<std::uint16_t>(5000 + i % 1000)));
    if (i % 1000 == 999) run();
  }
  run();
  deliver(starting(0x52, 40), kPeerAddr);  // another source has its own first line
  EXPECT_EQ(count_logged("Status: Parse error: "), 2);
  clock.advance(std::chrono::minutes(1));
  // The first datagram after the minute brings out the count of the withheld ones and is logged
  // itself. That makes four lines: two first lines from before, the summary and this one. The
  // summary has no colon after "error", so the search for parse errors does not count it.
  deliver(starting(0x52, 40), flooder);
  EXPECT_EQ(count_logged("Status: Parse error … and 49999 more from 192.0.2.7 in the last minute"), 1);
  EXPECT_EQ(count_logged("Status: Parse error: "), 3);
  EXPECT_EQ(lines().size(), 4u);
}

// The away line names the datagram's class as the handling refined it.
TEST_F(ReceiverTest, TheAwayLogStartsAtTwentyMillisecondsAndNamesTheLabel) {
  // The label depends on more than the first byte: 0x61 is "other" from the socket but "relay"
  // when injected, and 0x52 is "qxd" or "transfer control" depending on `examine`. The 19 and 20
  // ms rows fix the limit as inclusive.
  struct Case {
    base::Bytes datagram;
    bool injected;
    bool examine;
    std::chrono::milliseconds hold;
    std::string want;  // empty: no line
  } cases[] = {
      {starting(0x64, 3), false, false, std::chrono::milliseconds(19), ""},
      {starting(0x64, 3), false, false, std::chrono::milliseconds(20), "transfer data"},
      {starting(0x61, 3), false, false, std::chrono::milliseconds(25), "other"},
      {starting(0x61, 3), true, false, std::chrono::milliseconds(25), "relay"},
      {starting(0x52, 3), true, false, std::chrono::milliseconds(20), "qxd"},
      {starting(0x52, 3), false, true, std::chrono::milliseconds(20), "transfer control"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    logging::clear_log();
    // The transfer double is shared by all cases and keeps its settings, so both are set anew
    // before each delivery.
    transfer->hold = c.hold;
    transfer->examine = c.examine;
    c.injected ? inject(c.datagram) : deliver(c.datagram);
    std::vector<std::string> away;
    for (const std::string& l : lines()) {
      if (l.starts_with("RECV:")) away.push_back(l);
    }
    if (c.want.empty()) {
      EXPECT_TRUE(away.empty());
    } else {
      ASSERT_EQ(away.size(), 1u);
      EXPECT_EQ(away[0], "RECV: the receive loop was away " + std::to_string(c.hold.count()) + " ms handling a " +
                             c.want + " datagram — media behind it waited that long");
    }
  }
}

TEST_F(ReceiverTest, AClosedInjectQueueLeavesTheSocketWorking) {
  start();
  state.inject->close();
  run();
  deliver(starting(0x61, 4));
  deliver(starting(0x62, 4));
  EXPECT_EQ(transfer->data.size(), 2u);
  EXPECT_FALSE(state.inject->try_push({1}));
}

TEST_F(ReceiverTest, ASocketReceiveErrorIsDroppedAndTheLoopGoesOn) {
  start();
  // UDP can report the refusal of an earlier send on a later receive, so such an error does not
  // mean that the socket is finished.
  socket->fail_next_receive(std::make_error_code(std::errc::connection_refused));
  run();
  deliver(starting(0x61, 4));
  EXPECT_EQ(transfer->data.size(), 1u);
}

// Both sources stay served when both always have something waiting.
TEST_F(ReceiverTest, NeitherSourceStarvesTheOther) {
  // Both backlogs are filled before the task starts, so neither source is empty when the choosing
  // begins.
  for (int i = 0; i < 40; ++i) {
    socket->deliver(starting(0x61, 2), kPeerAddr);
    ASSERT_TRUE(state.inject->try_push(RelayedFrame{{}, starting(0x62, 2)}));
  }
  start();
  // A stopped io_context makes run_one return at once, so it is restarted first. Running a fixed
  // number of handlers leaves part of the backlog waiting; draining it all would give 40 of each
  // however unfair the order was.
  io.restart();
  for (int i = 0; i < 40; ++i) io.run_one();  // about twenty turns
  int from_socket = 0, injected = 0;
  for (const auto& d : transfer->data) (d[0] == 0x61 ? from_socket : injected)++;
  EXPECT_GT(from_socket, 3);
  EXPECT_GT(injected, 3);
}

struct ChatTest : ReceiverTest {
  const std::int64_t time = 1'000'000;
  // Counts the chats posted since the last call: taken() empties the channel, and other updates
  // such as Online are thrown away with it.
  std::size_t chats() {
    std::size_t n = 0;
    for (const auto& e : taken()) n += std::holds_alternative<ChatMessage>(e);
    return n;
  }
};

TEST_F(ChatTest, AContactsFrameIsAcknowledgedThenPostedAsOnlineAndChat) {
  const base::Bytes frame = chat_frame(wt::sender_key(), 0x70, time);
  deliver(frame);
  ASSERT_EQ(socket->sent().size(), 1u);
  EXPECT_EQ(socket->sent()[0], (udp::SentDatagram{RecordingTransfer::ack_bytes(primitives::blake3(frame)), kPeerAddr}));
  const auto got = taken();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(std::get<Online>(got[0]), (Online{wt::sender_key().public_key(), true, kPeerAddr, {}}));
  const auto& chat = std::get<ChatMessage>(got[1]);
  EXPECT_EQ(chat.data, (base::Bytes{1, 2, 3}));
  EXPECT_EQ(chat.tok, filled(0x70));
  EXPECT_EQ(chat.era, 3u);
  EXPECT_EQ(chat.time, static_cast<std::uint64_t>(time));
  EXPECT_EQ(chat.from, kPeerAddr);
  EXPECT_EQ(chat.signer, wt::sender_key().public_key());
  // One wake for each posted update, Online and ChatMessage.
  EXPECT_EQ(*wakes, 2);
}

TEST_F(ChatTest, TheSignerMustBeAContactOrListedForTheFramesOwnToken) {
  state.contact_pubkeys->replace({});
  state.rosters->set(filled(0x71), {wt::sender_key().public_key()});
  deliver(chat_frame(wt::sender_key(), 0x70, time));  // listed for another token
  EXPECT_TRUE(socket->sent().empty());               // a sender we do not know gets no answer
  EXPECT_EQ(chats(), 0u);
  deliver(chat_frame(wt::sender_key(), 0x71, time));
  EXPECT_EQ(socket->sent().size(), 1u);
  EXPECT_EQ(chats(), 1u);
  // Both wakes belong to the accepted frame, so the refused one posted nothing at all, not even
  // Online.
  EXPECT_EQ(*wakes, 2);
}

TEST_F(ChatTest, AFrameWhoseSignatureDoesNotCoverItsFieldsIsDropped) {
  base::Bytes frame = chat_frame(wt::sender_key(), 0x70, time, {1, 2, 3});
  auto decoded = wire::from_qxd_bytes(frame);
  ASSERT_TRUE(decoded);
  auto msg = std::get<wire::Msg>(*decoded);
  msg.data = {1, 2, 4};  // the signature still covers {1, 2, 3}
  deliver(wire::to_qxd_bytes(msg));
  EXPECT_EQ(chats(), 0u);
}

TEST_F(ChatTest, ATwinWithinTwoSecondsIsAcknowledgedNotPostedAndAtTwoSecondsIsPostedAgain) {
  // Gives the contact a failure on record, so the zero below shows that an accepted chat clears
  // it.
  state.ping_failures->bump(wt::sender_key().public_key());
  const base::Bytes frame = chat_frame(wt::sender_key(), 0x70, time);
  deliver(frame);
  EXPECT_EQ(chats(), 1u);
  EXPECT_EQ(state.ping_failures->count(wt::sender_key().public_key()), 0);

  clock.advance(std::chrono::milliseconds(1999));
  inject(frame);
  EXPECT_EQ(chats(), 0u);
  EXPECT_EQ(transfer->acked.size(), 2u);  // the relay copy is acknowledged too (its send fails)
  // An injected frame has no UDP source, hence the all-zero address.
  EXPECT_EQ(lines(), std::vector<std::string>{"Status: collapsed twin chat frame (orven_time 1000000) from 0.0.0.0:0"});

  // The window runs from the first copy: 1999 + 1 = 2000 ms. Had the collapsed twin restarted it,
  // only 1 ms would have passed and this copy would be collapsed too.
  clock.advance(std::chrono::milliseconds(1));  // two seconds after the first copy
  inject(frame);
  EXPECT_EQ(chats(), 1u);
}

// Two real sockets on loopback: the frame goes out of one and is answered on it.
struct ReceiveTaskLoopback : base::testing::SandboxTest {};

TEST_F(ReceiveTaskLoopback, AChatFrameOverUdpIsAcknowledgedToItsSender) {
  boost::asio::io_context io;
  auto own = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  auto peer = udp::AsioUdpSocket::bind(io, SocketAddr::v4({127, 0, 0, 1}, 0));
  ASSERT_TRUE(own && peer);
  base::ManualClock clock;
  auto [tx, rx] = base::channel<StatusUpdate>();
  StatusChecker state;
  state.status = StatusSender{std::move(tx), nullptr};
  // The socket moves into the state here, so its system-chosen port is read through state.socket
  // further down.
  state.socket = std::shared_ptr<udp::DatagramSocket>(std::move(*own));
  state.transfer = std::make_shared<RecordingTransfer>();
  state.local_ip = std::make_shared<FixedLocalIp>();
  state.clock = &clock;
  state.contact_pubkeys->replace({wt::sender_key().public_key()});
  auto task = UdpReceiveTask::spawn(io, state, 1);

  const base::Bytes frame = chat_frame(wt::sender_key(), 0x70, 5);
  ASSERT_TRUE(udp::udp_send_to(**peer, frame, state.socket->local_addr()));
  // Real delivery takes time, so handlers run one by one until both updates are there. The limit
  // of 100 rounds makes a lost frame fail the test instead of hanging it.
  for (int i = 0; i < 100 && rx.size() < 2; ++i) io.run_one_for(std::chrono::seconds(1));
  ASSERT_EQ(rx.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<Online>(*rx.try_recv()));
  EXPECT_TRUE(std::holds_alternative<ChatMessage>(*rx.try_recv()));

  std::array<std::uint8_t, 128> buf{};
  // Starts as an error so that the loop is entered. try_receive does not wait, so after each miss
  // the io_context gets up to 10 ms, about one second in all.
  std::expected<udp::Received, std::error_code> ack = std::unexpected(std::error_code());
  for (int i = 0; i < 100 && !ack; ++i) {
    ack = (*peer)->try_receive(buf);
    if (!ack) io.run_one_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(ack);
  EXPECT_EQ(base::Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(ack->size)),
            RecordingTransfer::ack_bytes(primitives::blake3(frame)));
}

}  // namespace
}  // namespace qorvat::network::status::testing
