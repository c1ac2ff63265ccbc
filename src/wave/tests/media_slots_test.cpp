/*
 * Checks how MediaSlots passes audio, express signals and peer addresses from the callers that
 * fill it to the callers that drain it. Each test builds its own object and sets the sink, live
 * flag or live address before it forwards or pushes anything. Audio is observed at the receiving
 * end of a channel; express signals are observed through take_express, which empties what it
 * returns. A signal gets the peer's own queue only when the call is live and its source matches
 * the live address.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "qorvat/wave/media_slots.hpp"

namespace qorvat::wave {
namespace {

const SocketAddr kPeer = SocketAddr::v4({10, 0, 0, 5}, 4383);

TEST(MediaSlots, AudioReachesTheRegisteredSinkUnchangedAndIsDroppedWithout) {
  MediaSlots slots;
  const base::Bytes frame{0xC7, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto at = base::Clock::Monotonic(std::chrono::seconds(5));
  EXPECT_FALSE(slots.forward_audio(frame, kPeer, at));

  auto [tx, rx] = base::channel<AudioDatagram>();
  slots.set_audio_sink(std::move(tx));
  EXPECT_TRUE(slots.forward_audio(frame, kPeer, at));
  auto got = rx.try_recv();
  ASSERT_TRUE(got);
  EXPECT_EQ(got->bytes, frame);
  EXPECT_EQ(got->from, kPeer);
  EXPECT_EQ(got->arrival, at);

  slots.set_audio_sink(std::nullopt);
  EXPECT_FALSE(slots.forward_audio(frame, kPeer, at));
  // The frame read above was the only one delivered: the frames refused before the sink was set
  // and after it was cleared left nothing in the channel.
  EXPECT_FALSE(rx.try_recv());
}

TEST(MediaSlots, TheInboxIsDroppedOnlyByItsOwnGenerationWhichEndsTheLiveCall) {
  MediaSlots slots;
  slots.set_live_call(true);
  auto [tx, rx] = base::channel<AudioDatagram>();
  slots.attach_wave_media(std::move(tx), 4);
  EXPECT_FALSE(slots.detach_wave_media(3));
  EXPECT_TRUE(slots.live_call()) << "an older engine leaves the call alone";
  EXPECT_TRUE(slots.detach_wave_media(4));
  EXPECT_FALSE(slots.live_call());
  // No sink was ever set here, so once the inbox is gone a frame has nowhere to go.
  EXPECT_FALSE(slots.forward_audio(base::Bytes(12, 0xC7), kPeer, {}));
}

TEST(MediaSlots, TheExpressQueueKeepsTheNewest128) {
  MediaSlots slots;
  slots.set_live_call(true);
  slots.set_live_addr(kPeer);
  // One signal more than the queue holds: i runs from 0 to 128 and sits in the second byte, so
  // evicting signal 0 leaves 1 to 128.
  for (int i = 0; i < 129; ++i) slots.push_express(base::Bytes{0xC9, static_cast<std::uint8_t>(i)}, kPeer);
  EXPECT_EQ(slots.express_len(), kExpressQueueCap);
  const auto taken = slots.take_express();
  ASSERT_EQ(taken.size(), kExpressQueueCap);
  EXPECT_EQ(taken.front().bytes[1], 1);  // the first signal was evicted
  EXPECT_EQ(taken.back().bytes[1], 128);
  EXPECT_EQ(slots.express_len(), 0u);
}

// An offer rings before any call is live, so every source is queued; the
// live call's peer has a queue of its own that no other source can flood.
TEST(MediaSlots, ExpressSignalsFromThePeerAreKeptApartFromTheRest) {
  const SocketAddr mapped = SocketAddr::v6({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 10, 0, 0, 5}, 4383);
  struct Case {
    const char* what;
    bool live;
    std::optional<SocketAddr> peer;
    SocketAddr from;
    bool peer_queue;
  } cases[] = {
      {"no call", false, std::nullopt, kPeer, false},
      {"a call's address but no live call", false, kPeer, kPeer, false},
      {"a live call without an address", true, std::nullopt, kPeer, false},
      {"another port", true, kPeer, SocketAddr::v4({10, 0, 0, 5}, 4384), false},
      {"another host", true, kPeer, SocketAddr::v4({10, 0, 0, 6}, 4383), false},
      {"the peer", true, kPeer, kPeer, true},
      {"the peer, IPv4-mapped", true, kPeer, mapped, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MediaSlots slots;
    slots.set_live_call(c.live);
    slots.set_live_addr(c.peer);
    slots.push_express(base::Bytes{0xC9, 1}, c.from);
    EXPECT_EQ(slots.express_len(), 1u);
    // A full queue of signals from a stranger afterwards.
    for (int i = 0; i < 200; ++i) slots.push_express(base::Bytes{0xC9, 2}, SocketAddr::v4({192, 0, 2, 1}, 9));
    const auto taken = slots.take_express();
    // The signal under test ends in 1 and the stranger's end in 2, so a count of 1 means that it
    // outlived the flood.
    const bool kept = std::ranges::count(taken, base::Bytes{0xC9, 1}, &ExpressSignal::bytes) == 1;
    EXPECT_EQ(kept, c.peer_queue);
    // The 200 signals fill the shared queue to 128 and push out an earlier one there; a signal in
    // the peer's queue comes on top, which makes 129.
    EXPECT_EQ(taken.size(), kExpressQueueCap + (c.peer_queue ? 1 : 0));
    if (c.peer_queue) EXPECT_EQ(taken.front().bytes, (base::Bytes{0xC9, 1})) << "the peer's signals come first";
    EXPECT_EQ(slots.express_len(), 0u);
  }
}

TEST(MediaSlots, TakingTheReaimSlotEmptiesItAndLeavesTheLiveAddress) {
  MediaSlots slots;
  slots.set_live_addr(kPeer);
  const SocketAddr moved = SocketAddr::v4({10, 0, 0, 6}, 5000);
  set_wave_peer_addr(slots, moved);
  EXPECT_EQ(slots.take_reaim_addr(), moved);
  EXPECT_EQ(slots.take_reaim_addr(), std::nullopt);
  EXPECT_EQ(wave_peer_addr(slots), kPeer);
}

}  // namespace
}  // namespace qorvat::wave
