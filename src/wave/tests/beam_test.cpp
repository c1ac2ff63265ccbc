// The beam's receive side: datagrams opened on the beam chain and rebuilt into
// whole frames, everything a peer can send counted or bounded, and the
// sessions that run the two threads.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "src/tests/support/beam_sender.hpp"
#include "captured_log.hpp"
#include "qorvat/wave/beam.hpp"
#include "qorvat/wave/beam_session.hpp"

namespace qorvat::wave {
namespace {

using testing::BeamSender;
using testing::frame_bytes;

// Two different seeds give arrays that differ in each byte, and the conversion to a byte wraps
// large sums.
std::array<std::uint8_t, 32> secret_of(std::uint8_t seed) {
  std::array<std::uint8_t, 32> s{};
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<std::uint8_t>(seed + 7 * i);
  return s;
}

// Sender and receiver use the same derived key, so what the peer seals opens here. The secret and
// the slots are declared before the receiver because members are initialized in declaration order
// and its initializer uses both.
class BeamRx : public ::testing::Test {
 protected:
  std::array<std::uint8_t, 32> secret = secret_of(3);
  BeamSlots slots;
  BeamReceiver rx{beam_receive_key(secret, true), slots};
  BeamSender peer{beam_receive_key(secret, true)};

  void take(const std::vector<base::Bytes>& datagrams) {
    for (const auto& d : datagrams) rx.take(d);
  }
  void take_plain(base::ByteView plain) { rx.take(peer.seal(plain)); }
  // Arguments run begun, done, lost, bad. The helper gives the expected values a type, since a
  // bare brace list cannot be compared inside EXPECT_EQ.
  BeamRxCounts counts(std::uint64_t begun, std::uint64_t done, std::uint64_t lost, std::uint64_t bad) {
    return {begun, done, lost, bad};
  }
};

TEST(BeamKeys, EachRoleReceivesWhatTheOtherSends) {
  const auto s = secret_of(1);
  const WaveKey offerer_rx = beam_receive_key(s, true);
  const WaveKey answerer_rx = beam_receive_key(s, false);
  EXPECT_FALSE(offerer_rx.key == answerer_rx.key);
  EXPECT_EQ(offerer_rx.step, 0u);
  // Not the audio chain of the same direction.
  EXPECT_FALSE(offerer_rx.key == derive_call_keys(s, true).media_rx.key);

  BeamSlots slots;
  // The receiver uses the answerer's key while the sender seals with the key the offerer receives
  // on, so the datagram cannot open and counts as one bad packet.
  BeamReceiver answerer(beam_receive_key(s, false), slots);
  BeamSender offerer_side(beam_receive_key(s, true));
  answerer.take(offerer_side.seal(BeamSender::description(4, 4, 30)));
  EXPECT_EQ(answerer.counts().bad, 1u) << "sealed for the other direction";
}

TEST_F(BeamRx, AFrameArrivesWholeFromAnyEnoughPackets) {
  const base::Bytes frame = frame_bytes(60'000, 11);
  std::vector<base::Bytes> packets = peer.frame(5, frame, 777, 6);
  // 52 source symbols and 6 repairs: lose four, shuffle the rest.
  packets.erase(packets.begin() + 3, packets.begin() + 7);
  // 54 of the 58 packets are left, two more than the 52 source symbols. The fixed seed makes each
  // run use the same order.
  std::shuffle(packets.begin(), packets.end(), std::mt19937(4));
  take(packets);
  const auto frames = slots.frames.take_all();
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0].frame_id, 5u);
  EXPECT_EQ(frames[0].stamp, 777u);
  EXPECT_TRUE(frames[0].data == frame);
  EXPECT_EQ(rx.counts(), counts(1, 1, 0, 0));
  EXPECT_EQ(rx.open_frames(), 0u);

  // A late copy of the finished frame changes nothing.
  take_plain(BeamSender::frame_plain(5, frame, 777).front());
  EXPECT_EQ(rx.counts(), counts(1, 1, 0, 0));
  EXPECT_EQ(slots.frames.size(), 0u);
}

TEST_F(BeamRx, AFrameNineIdsBehindIsLostAndItsLatePacketsSilent) {
  // 5,000 bytes need several packets, so the first packet of each frame opens it without
  // completing it.
  const base::Bytes big = frame_bytes(5'000, 1);
  auto one = peer.frame(1, big, 1);
  auto two = peer.frame(2, big, 2);
  rx.take(one[0]);
  rx.take(two[0]);
  // Completing frame 10 moves the limit to 10 - 8 = 2. Frame 1 falls below it and is lost; frame 2
  // lies on it and can still be finished by its remaining packets.
  take(peer.frame(10, frame_bytes(100, 2), 10));
  EXPECT_EQ(rx.counts(), counts(3, 1, 1, 0)) << "frame 1 is below 10 - 8, frame 2 is not";
  EXPECT_EQ(rx.open_frames(), 1u);
  rx.take(one[1]);
  EXPECT_EQ(rx.counts(), counts(3, 1, 1, 0)) << "too old to begin again";
  take(std::vector(two.begin() + 1, two.end()));
  EXPECT_EQ(rx.counts(), counts(3, 2, 1, 0));
}

TEST_F(BeamRx, The121stWaitingFrameDropsTheOldest) {
  // Each frame is completed and none is collected meanwhile. The waiting queue holds 120, so frame
  // 121 pushes out id 0, but done was counted at completion and still reads 121.
  for (std::uint32_t id = 0; id <= 120; ++id) take(peer.frame(id, frame_bytes(10, id), id));
  const auto frames = slots.frames.take_all();
  ASSERT_EQ(frames.size(), 120u);
  EXPECT_EQ(frames.front().frame_id, 1u);
  EXPECT_EQ(frames.back().frame_id, 120u);
  EXPECT_EQ(rx.counts(), counts(121, 121, 0, 0)) << "an evicted frame is not counted lost";
}

TEST_F(BeamRx, WhatEachMalformedPlaintextCounts) {
  // The head is 17 bytes long. A full data packet adds a 4-byte payload id and a symbol of 1160
  // bytes, and the cases below each depart from that form in one way.
  const base::Bytes head = BeamSender::data_head(3, 100, 0);
  auto with = [](base::Bytes p, std::size_t extra) {
    p.resize(p.size() + extra, 0);
    return p;
  };
  struct Case {
    const char* what;
    base::Bytes plain;
    std::uint64_t bad;
  };
  const Case cases[] = {
      {"a 17-byte data packet", head, 0},
      {"a data packet without its payload id", with(head, 3), 1},
      {"a zero transfer length", with(BeamSender::data_head(3, 0, 0), 1164), 1},
      {"a symbol of the wrong size", with(head, 4 + 100), 1},
      {"a block the frame does not have", [&] { base::Bytes p = with(head, 4 + 1160); p[17] = 1; return p; }(), 1},
      {"kind 2 of one byte", {2}, 1},
      {"kind 2", {2, 0}, 0},
      {"an unknown kind", {7, 0, 0}, 1},
      {"a 6-byte description", {1, 4, 0, 4, 0, 30}, 1},
      {"a description of version 2", BeamSender::description(4, 4, 30, {}, 2), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The receiver is shared by all cases, so each looks at how far the bad count moved, not at
    // its total.
    const std::uint64_t before = rx.counts().bad;
    take_plain(c.plain);
    EXPECT_EQ(rx.counts().bad - before, c.bad);
  }
  // The short description and the one of version 2 must leave the slot empty as well as being
  // counted.
  EXPECT_FALSE(slots.stream_info());
}

TEST_F(BeamRx, EnvelopesThatDoNotOpenAreBadAndMoveNothing) {
  base::Bytes good = peer.seal(BeamSender::description(8, 8, 25));
  base::Bytes forged = good;
  forged[6] ^= 1;
  base::Bytes audio = good;
  audio[0] = 0xC7;
  const base::Bytes nine(good.begin(), good.begin() + 9);
  // One has a flipped bit, one a changed first byte and one is cut to nine bytes. The untouched
  // original is never delivered, so nothing has opened when the count is read.
  for (const base::Bytes& d : {forged, audio, nine}) rx.take(d);
  EXPECT_EQ(rx.counts().bad, 3u);

  // A forged datagram far ahead does not move the chain: the next step still opens.
  BeamSender ahead(beam_receive_key(secret, true));
  // If a datagram that fails to open could advance the chain, this one would carry it past the
  // position used next, and the genuine description sealed at 150 would be refused.
  ahead.skip_to(6'000);
  base::Bytes far = ahead.seal(BeamSender::description(1, 1, 1));
  far[7] ^= 0x40;
  rx.take(far);
  peer.skip_to(150);
  rx.take(peer.seal(BeamSender::description(8, 8, 25)));
  EXPECT_EQ(rx.counts().bad, 4u);
  ASSERT_TRUE(slots.stream_info());
  // A packet from the step before is refused once a later step opened.
  peer.skip_to(50);
  rx.take(peer.seal(BeamSender::description(9, 9, 25)));
  EXPECT_EQ(rx.counts().bad, 5u);
  // Width 8 rather than 9 shows that the refused description did not replace the published one.
  EXPECT_EQ(slots.stream_info()->width, 8u);
}

TEST_F(BeamRx, ADescriptionIsPublishedOncePerChange) {
  take_plain(BeamSender::description(640, 360, 30, {1, 2, 3}));
  auto info = slots.stream_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(*info, (BeamStreamInfo{{1, 2, 3}, 640, 360, 30}));
  // Clearing the slot by hand makes a second publication visible; otherwise the old value would
  // still be there and prove nothing. The receiver compares with the last description it received,
  // not with the slot.
  slots.clear_stream_info();
  take_plain(BeamSender::description(640, 360, 30, {1, 2, 3}));
  EXPECT_FALSE(slots.stream_info()) << "unchanged: not published again";
  // Only the colour bytes differ here, and that alone counts as a change.
  take_plain(BeamSender::description(640, 360, 30, {1, 2}));
  ASSERT_TRUE(slots.stream_info());
  EXPECT_EQ(slots.stream_info()->colour, (base::Bytes{1, 2}));
  EXPECT_EQ(rx.counts().bad, 0u);
}

TEST_F(BeamRx, AFrameOfAnotherLengthUnderAnOpenIdIsBad) {
  rx.take(peer.frame(4, frame_bytes(3'000, 1), 0)[0]);
  // The first packet fixed the length of frame 4 at 3,000. One claiming 3,001 under the same id is
  // counted bad and begins no second frame.
  rx.take(peer.frame(4, frame_bytes(3'001, 1), 0)[0]);
  EXPECT_EQ(rx.counts(), counts(1, 0, 0, 1));
}

TEST_F(BeamRx, FreshIdsWithHugeLengthsStayBounded) {
  // Each claims 4 GiB less one byte; none may open a decoder.
  for (std::uint32_t id = 0; id < 10'000; ++id) {
    base::Bytes p = BeamSender::data_head(id, 0xFFFF'FFFF, 0);
    // The packet is given its payload id and a full symbol, so the claimed length is the only
    // reason left to turn it down. Such a frame counts as lost without ever having begun.
    p.resize(p.size() + 4 + kBeamSymbolSize, 0);
    take_plain(p);
  }
  EXPECT_EQ(rx.open_frames(), 0u);
  EXPECT_EQ(rx.counts(), counts(0, 0, 10'000, 0));

  // The cap itself is taken, one byte more is not.
  base::Bytes at_cap = BeamSender::data_head(20'000, 4u << 20, 0);
  // 4u << 20 is 4,194,304 bytes. That length opens a frame and raises begun to 1, while one byte
  // more adds to lost, making 10,001.
  at_cap.resize(at_cap.size() + 4 + kBeamSymbolSize, 0);
  take_plain(at_cap);
  base::Bytes over = BeamSender::data_head(20'001, (4u << 20) + 1, 0);
  over.resize(over.size() + 4 + kBeamSymbolSize, 0);
  take_plain(over);
  EXPECT_EQ(rx.counts(), counts(1, 0, 10'001, 0));
}

TEST_F(BeamRx, AtMostSixteenFramesOpenTheOldestGivenUpFirst) {
  const base::Bytes part = frame_bytes(5'000, 3);
  // Forty frames begin with one packet each and 16 stay open, so 24 are given up. None completes,
  // and the open ones span more than eight ids, so opening newer frames does not apply the limit
  // that a completed frame sets.
  for (std::uint32_t id = 100; id < 140; ++id) rx.take(peer.frame(id, part, 0)[0]);
  EXPECT_EQ(rx.open_frames(), 16u);
  EXPECT_EQ(rx.counts(), counts(40, 0, 24, 0));
  // An id older than every open frame is given up at once; its next packet is silent.
  auto old = peer.frame(50, part, 0);
  // Id 50 is older than the sixteen open frames, so it adds one to lost but nothing to begun, and
  // no newer frame is evicted for it.
  rx.take(old[0]);
  rx.take(old[1]);
  EXPECT_EQ(rx.counts(), counts(40, 0, 25, 0));
  // A newer frame still completes.
  take(peer.frame(200, frame_bytes(2'000, 4), 9));
  EXPECT_EQ(rx.counts().done, 1u);
  EXPECT_EQ(slots.frames.take_all().at(0).frame_id, 200u);
}

// The handles refer to the members above them and the threads work through those references. They
// must therefore be declared first, and each test has to join its threads before it returns.
struct BeamThreads : ::testing::Test {
  MediaSlots media;
  BeamSlots beam;
  CallScreenSlots screen;
  testing::ManualBeamWait wait;
  testing::CapturedLog log;
  BeamHandles handles{media, beam, screen, wait, log};
  std::array<std::uint8_t, 32> secret = secret_of(9);
};

TEST_F(BeamThreads, TheRxLoopTakesWhatTheReceiverForwardsUntilTheInboxCloses) {
  auto [tx, inbox] = base::channel<base::Bytes>();
  // The inbox is attached under the number 1, and detaching it below names the same number.
  media.attach_beam_inbox(std::move(tx), 1);
  auto stop = std::make_shared<BeamStop>();
  std::thread thread = base::spawn_named("beam-rx", [inbox = std::move(inbox), stop, this]() mutable {
    beam_rx_loop(std::move(inbox), beam_receive_key(secret, false), stop, {beam, wait, log});
  });
  BeamSender peer(beam_receive_key(secret, false));
  std::vector<base::Bytes> frames;
  for (std::uint32_t id = 1; id <= 3; ++id) {
    frames.push_back(frame_bytes(20'000 + id, id));
    for (const base::Bytes& d : peer.frame(id, frames.back(), id * 10)) EXPECT_TRUE(media.forward_video(d));
  }
  // Ten bytes of 0xCA are accepted for forwarding but do not open, which gives the single bad
  // packet in the closing line.
  EXPECT_TRUE(media.forward_video(base::Bytes(10, 0xCA)));
  // The stop flag is never set in this test, so closing the inbox is what ends the loop. Packets
  // forwarded before that are still processed, which is why all three frames are there after the
  // join.
  EXPECT_TRUE(media.detach_beam_inbox(1));
  thread.join();
  const auto got = beam.frames.take_all();
  ASSERT_EQ(got.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_TRUE(got[i].data == frames[i]) << i;
  EXPECT_EQ(log.lines(), std::vector<std::string>{"BEAM: rx thread down \u2014 3 frames done, 0 lost, 1 bad packets"});
}

TEST_F(BeamThreads, TheStopFlagAloneEndsTheRxLoopWithinOneWait) {
  // The sending end stays alive until the test returns, so the channel never closes and only the
  // flag can end the loop.
  auto [tx, inbox] = base::channel<base::Bytes>();
  auto stop = std::make_shared<BeamStop>();
  wait.watch("beam-rx", stop);
  std::thread thread = base::spawn_named("beam-rx", [inbox = std::move(inbox), stop, this]() mutable {
    beam_rx_loop(std::move(inbox), beam_receive_key(secret, false), stop, {beam, wait, log});
  });
  while (wait.clock.slept() < std::chrono::seconds(2)) std::this_thread::yield();  // it waited eight times
  stop->stop.store(true);
  thread.join();
  EXPECT_LE(wait.waits_after_stop("beam-rx"), 1);
  // Eight waits of 250 ms make up the two seconds slept above, and no single wait may ask for
  // longer, as that bounds how late the flag is noticed.
  EXPECT_EQ(wait.longest_limit(), std::chrono::milliseconds(250));
}

TEST_F(BeamThreads, StoppingASessionJoinsBothThreadsAndEmptiesItsSlots) {
  BeamReceiveSession session = start_beam_threads(secret, true, handles);
  wait.watch("beam-rx", session.rx_stop);
  wait.watch("beam-decode", session.decode_stop);
  // A picture is placed on the screen by hand, since no decoder makes one here. It lets the test
  // see that stopping the decode side removes it and raises the generation.
  screen.beam_picture.put(VideoFrame{2, 2, base::Bytes(12, 1), std::nullopt});
  BeamSender peer(beam_receive_key(secret, true));
  ASSERT_TRUE(media.forward_video(peer.seal(BeamSender::description(320, 240, 15))));
  while (!beam.stream_info()) std::this_thread::yield();

  // The decode side goes down first and the receive side second, and the closing lines in the log
  // follow that order.
  stop_beam_decode(session, handles);
  EXPECT_FALSE(session.decode_thread);
  EXPECT_EQ(screen.beam_picture_generation.load(), 1u);
  EXPECT_FALSE(screen.beam_picture.read([](const auto& p) { return p.has_value(); }));
  // Frames queued once the decode side is down are freed, never decoded.
  beam.frames.push(BeamFrame{base::Bytes(100, 3), 1, 1});
  // Stopping the receive side also empties the frame queue, clears the description and takes away
  // the inbox, so nothing from this session is left for the next.
  stop_beam_rx(session, handles);
  EXPECT_FALSE(session.rx_thread);
  EXPECT_EQ(beam.frames.size(), 0u);
  EXPECT_FALSE(beam.stream_info());
  EXPECT_FALSE(media.forward_video(base::Bytes(10, 0xCA))) << "the inbox is gone";
  EXPECT_LE(wait.waits_after_stop("beam-rx"), 1);
  EXPECT_LE(wait.waits_after_stop("beam-decode"), 1);
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "BEAM: decode thread down \u2014 0 pictures (0 concealed, 0 shown with holes), 0 failures, 0 frames given up as lost",
                             "BEAM: rx thread down \u2014 0 frames done, 0 lost, 0 bad packets"}));

  // Stopping the decode side moves the generation even with no picture shown.
  BeamReceiveSession again = start_beam_threads(secret, true, handles);
  stop_beam_receive(again, handles);
  EXPECT_EQ(screen.beam_picture_generation.load(), 2u);
}

TEST_F(BeamThreads, StoppingAReplacedSessionLeavesTheNewOneReceiving) {
  BeamReceiveSession old_session = start_beam_threads(secret, false, handles);
  // Starting a second session on the same handles takes over the inbox, so what is forwarded from
  // here on reaches the new receiver while the old session object still exists.
  BeamReceiveSession current = start_beam_threads(secret, false, handles);
  BeamSender peer(beam_receive_key(secret, false));
  ASSERT_TRUE(media.forward_video(peer.seal(BeamSender::description(320, 240, 15))));
  while (!beam.stream_info()) std::this_thread::yield();
  // A stop may detach only its own session's inbox. If it detached whichever is current, the frame
  // forwarded next would be refused.
  stop_beam_receive(old_session, handles);
  EXPECT_TRUE(beam.stream_info()) << "the new session's description stays";
  for (const base::Bytes& d : peer.frame(1, frame_bytes(3'000, 1), 1)) {
    EXPECT_TRUE(media.forward_video(d)) << "the new session's inbox is open";
  }
  // A description after the frame: once it shows, the frame was taken.
  ASSERT_TRUE(media.forward_video(peer.seal(BeamSender::description(640, 480, 15))));
  while (beam.stream_info()->width != 640) std::this_thread::yield();
  stop_beam_receive(current, handles);
  const auto rx_lines = log.starting("BEAM: rx");
  // Each receiver keeps its own counts: the replaced session saw no frame and the current one
  // finished one.
  EXPECT_EQ(rx_lines, (std::vector<std::string>{"BEAM: rx thread down \u2014 0 frames done, 0 lost, 0 bad packets",
                                                "BEAM: rx thread down \u2014 1 frames done, 0 lost, 0 bad packets"}));
}

TEST_F(BeamThreads, ADroppedSessionStopsAndOneMovedFromOwnsNothing) {
  {
    BeamReceiveSession first = start_beam_threads(secret, true, handles);
    BeamReceiveSession moved = std::move(first);
    // Assigning over a live session would stop its threads. Here the threads already belong to the
    // second object, so the assignment logs nothing and the inbox stays open.
    first = BeamReceiveSession{};
    EXPECT_TRUE(log.lines().empty()) << "the moved-from session stopped nothing";
    EXPECT_TRUE(media.forward_video(base::Bytes(10, 0xCA)));
  }
  // Leaving the block destroys the session without an explicit stop. One closing line per thread
  // shows that they were stopped once and not again by the emptied object.
  EXPECT_EQ(log.starting("BEAM: rx thread down").size(), 1u);
  EXPECT_EQ(log.starting("BEAM: decode thread down").size(), 1u);
  EXPECT_FALSE(media.forward_video(base::Bytes(10, 0xCA)));
}

TEST_F(BeamThreads, TheDecodeSideSkipsFramesBehindAndCountsTheGaps) {
  auto stop = std::make_shared<BeamStop>();
  // 2 is behind the start; 6 is given up once 12 is pending; 12 still waits at the stop.
  for (std::uint32_t id : {3u, 4u, 7u, 5u, 8u, 2u, 12u}) beam.frames.push(BeamFrame{base::Bytes(4, 1), 0, id});
  wait.watch("beam-decode", stop);
  std::thread thread = base::spawn_named("beam-decode", [stop, this] { beam_decode_loop(stop, {beam, wait, log}); });
  while (beam.frames.size() != 0) std::this_thread::yield();
  stop->stop.store(true);
  beam.frames.nudge();
  thread.join();
  std::vector<std::string> expected(5, "BEAM: H264: no desktop codec on this platform yet (docs/beams.md stage 1)");
  expected.push_back("BEAM: decode thread down \u2014 0 pictures (0 concealed, 0 shown with holes), 0 failures, 1 frames "
                     "given up as lost");
  // Frame 12 waits for 9 when the loop stops and is dropped without being counted, so the closing
  // line names one lost frame.
  EXPECT_EQ(log.lines(), expected);
}

TEST(ToggleBeam, StopsASenderOrSaysWhyNoneStarts) {
  BeamSlots beam;
  testing::CapturedLog log;
  std::optional<BeamSendSlot> send;
  // An empty state stands for no call, and toggling then does nothing and logs nothing.
  const std::optional<WaveState> no_call;
  const std::optional<WaveState> call = WaveState{};

  toggle_beam(no_call, true, send, beam, log);
  EXPECT_TRUE(log.lines().empty());

  toggle_beam(call, true, send, beam, log);
  // With a call but false as the second argument, the log speaks of a missing wave secret and
  // again no sender is created.
  toggle_beam(call, false, send, beam, log);
  EXPECT_FALSE(send);

  send.emplace();
  auto flag = send->stop;
  // The thread holds its own copy of the flag pointer, so it does not touch the slot that the
  // toggle clears. It spins until the flag is set, so the toggle has to set it before joining.
  send->sender = std::thread([flag] {
    while (!flag->stop.load()) std::this_thread::yield();
  });
  beam.put_outgoing(OutgoingBeam{base::Bytes(64, 1), base::Secret<32>{}});
  toggle_beam(call, true, send, beam, log);
  EXPECT_FALSE(send);
  // Stopping also discards the outgoing beam that was waiting, so it cannot be picked up later.
  EXPECT_FALSE(beam.has_outgoing());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"BEAM: BEAM: no camera path on this platform yet (docs/beams.md stage 5)",
                                                   "BEAM: no wave secret \u2014 cannot beam", "BEAM: stopped sending"}));
}

TEST(PublishWavePeerDevice, TagOneNamesTheDeviceAnyOtherClearsIt) {
  MediaSlots media;
  DeviceKey key{};
  key.fill(0x5C);
  publish_wave_peer_device(media, 1, key);
  EXPECT_EQ(media.peer_key(), key);
  // The same key is passed again with tag 0, so the tag alone decides that the stored key is
  // cleared.
  publish_wave_peer_device(media, 0, key);
  EXPECT_FALSE(media.peer_key());
}

}  // namespace
}  // namespace qorvat::wave
