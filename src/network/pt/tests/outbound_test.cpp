/*
 * Tests the sending half from the first call to the end of a transfer. pt_send_or_queue returns
 * what to send now: the datagram itself for a payload of up to 1024 bytes, a signed SPEC for a
 * larger one, or nothing when the payload is refused or has to wait. Waiting payloads sit in
 * state.queue until their window has room, or in state.single_packets behind an earlier packet to
 * the same address. Time moves only through the fixture's clock, and pt_outbound_tick then does
 * what is due: it resends, falls back, expires transfers and starts queued sends.
 */
#include "qorvat/network/pt/outbound.hpp"

#include <gtest/gtest.h>

#include "base/testing/bytes.hpp"
#include "primitives/blake3.hpp"
#include "pt_fixture.hpp"
#include "qorvat/network/pt/feedback.hpp"
#include "qxd/header.hpp"

namespace qorvat::network::pt {
namespace {

using namespace std::chrono_literals;
using base::testing::filled;
using testing::frame_bytes;
using testing::mapped_addr;
using testing::v4_addr;

struct PtOutbound : testing::PtTest {
  // Counts by window rather than by address: a send with a device key belongs to that device's
  // window, whichever address it goes to.
  std::size_t queued_for(const WindowKey& key) {
    return static_cast<std::size_t>(std::count_if(state.queue.begin(), state.queue.end(), [&](const QueuedSend& q) {
      return WindowKey::of(q.peer, q.device_key) == key;
    }));
  }
  // Finishes the first transfer as its receiver would: SPEC ack, then pt_done.
  void finish_first() {
    // Both steps are needed, because a completion report acts only on a transfer whose SPEC has
    // been acknowledged. The transfer stays listed until the next tick, which is also when its
    // place in the window is given to a queued send.
    OutboundTransfer& t = state.outbound.front();
    const SocketAddr peer = t.peer;
    const Hash32 hash = t.hash;
    pt_on_ack(state, peer, AckInfo{hash, kSpecIndex, t.letter});
    pt_on_complete(state, peer, DoneInfo{true, hash});
  }
};

TEST_F(PtOutbound, FourteenthTransferToADeviceWaitsForRoom) {
  const Key32 device = filled(0xD1);
  for (int i = 0; i < 13; ++i) {
    // Two addresses of the same device share its window.
    const auto spec = pt_send_or_queue(state, v4_addr(i % 2 ? 5 : 6), std::nullopt, frame_bytes(2000, i), device);
    EXPECT_FALSE(spec.empty()) << i;
  }
  // Thirteen transfers fill the window, so the last two sends return nothing and go to the queue.
  // The line about the full window is logged for the first of them only.
  EXPECT_TRUE(pt_send_or_queue(state, v4_addr(5), std::nullopt, frame_bytes(2000, 13), device).empty());
  EXPECT_TRUE(pt_send_or_queue(state, v4_addr(5), std::nullopt, frame_bytes(2000, 14), device).empty());
  EXPECT_EQ(state.outbound.size(), 13u);
  EXPECT_EQ(queued_for(WindowKey::of(v4_addr(5), device)), 2u);
  EXPECT_EQ(count_logged("PT: window full toward 10.0.0.5:4383 (13 in flight)"), 1u);

  // A send to the same address without the device key has a window of its own.
  EXPECT_FALSE(pt_send_or_queue(state, v4_addr(5), std::nullopt, frame_bytes(2000, 15)).empty());

  // One finished transfer frees one place, so one tick starts one queued send. The window is full
  // again and the other send keeps waiting.
  finish_first();
  auto actions = pt_outbound_tick(state);
  ASSERT_EQ(actions.size(), 1u);  // the first queued send starts; the second still waits
  EXPECT_EQ(queued_for(WindowKey::of(v4_addr(5), device)), 1u);
  EXPECT_EQ(count_logged("PT: window drained"), 0u);
  finish_first();
  actions = pt_outbound_tick(state);
  EXPECT_EQ(actions.size(), 1u);
  EXPECT_TRUE(state.queue.empty());
  // With nothing left in the queue, the drained line appears once, and the full line has not been
  // repeated in between.
  pt_outbound_tick(state);
  EXPECT_EQ(count_logged("PT: window drained toward device d1d1d1d1 — nothing left queued"), 1u);
  EXPECT_EQ(count_logged("PT: window full"), 1u);
}

TEST_F(PtOutbound, MappedAndPlainIpv4AddressesShareAWindow) {
  for (int i = 0; i < 13; ++i) {
    // Odd turns use the IPv4-mapped form and even turns the plain one. Counted apart they would
    // fill two windows of seven and six, and the next send would not have to wait.
    EXPECT_FALSE(pt_send_or_queue(state, i % 2 ? mapped_addr(5) : v4_addr(5), std::nullopt, frame_bytes(1500, i)).empty());
  }
  EXPECT_TRUE(pt_send_or_queue(state, mapped_addr(5), std::nullopt, frame_bytes(1500, 13)).empty());
  EXPECT_EQ(pt_count_in_flight(state.outbound, WindowKey::of(v4_addr(5), std::nullopt)), 13u);
  EXPECT_EQ(pt_count_in_flight(state.outbound, WindowKey::of(mapped_addr(5), std::nullopt)), 13u);
  // With a device key the window is the device's, so the thirteen sends made without one do not
  // count in it.
  EXPECT_EQ(pt_count_in_flight(state.outbound, WindowKey::of(v4_addr(5), filled(1))), 0u);
  // Another port is another window.
  EXPECT_FALSE(pt_send_or_queue(state, v4_addr(5, 4384), std::nullopt, frame_bytes(1500, 14)).empty());
}

TEST_F(PtOutbound, LettersRotatePerPeer) {
  std::string letters;
  for (int i = 0; i < 27; ++i) {
    // Called directly, pt_start_outbound applies no window limit, which is how 27 transfers to one
    // peer can be open at once.
    pt_start_outbound(state, v4_addr(7), std::nullopt, frame_bytes(1100, i));
    letters.push_back(static_cast<char>(state.outbound.back().letter));
  }
  EXPECT_EQ(letters, "abcdefghijklmnopqrstuvwxyza");
  pt_start_outbound(state, v4_addr(8), std::nullopt, frame_bytes(1100));
  EXPECT_EQ(state.outbound.back().letter, 'a');
  // Letters are counted per peer but transfer numbers run over all peers: the first 27 transfers
  // took 0 to 26.
  EXPECT_EQ(state.outbound.back().number, 27u);
}

TEST_F(PtOutbound, TransferStartsWithASignedSpecAndItsStartValues) {
  // One byte over the packet size, so the payload no longer fits a single packet and the second
  // packet holds just one byte.
  const auto payload = frame_bytes(1025);
  const auto spec = pt_send_or_queue(state, v4_addr(2), v4_addr(3), payload, filled(4), filled(5));
  auto header = qxd::QxdHeader::parse(spec);
  ASSERT_TRUE(header);
  auto read = read_pt_spec(spec, *header);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->spec, (SpecInfo{primitives::blake3(payload), 2, 1025, 1024, 'a'}));
  ASSERT_EQ(state.outbound.size(), 1u);
  const auto& t = state.outbound[0];
  EXPECT_EQ(t.count, 2u);
  EXPECT_EQ(t.packet(1).size(), 1u);
  EXPECT_EQ(t.path, v4_addr(3));
  EXPECT_EQ(t.spec_attempts, 1u);
  // The delay is drawn at random between half and all of its length. The fixture's draw is 0 here,
  // which gives the lower end.
  EXPECT_EQ(t.spec_delay, 100ms);  // 200 ms x (0.5 + 0.5 x 0)
  EXPECT_EQ(t.tag, filled(5));
  EXPECT_EQ(count_logged("PT: Starting outbound transfer #0 to 10.0.0.2:4383 (1025 bytes, stream 'a', relay=true)"), 1u);
}

TEST_F(PtOutbound, PayloadsTheLayerCannotCarrySafely) {
  // An empty payload and one past the cap are dropped, logged.
  EXPECT_TRUE(pt_send_or_queue(state, v4_addr(2), std::nullopt, {}).empty());
  EXPECT_TRUE(pt_send_or_queue(state, v4_addr(2), std::nullopt, base::Bytes(kMaxTransferBytes + 1, 0x52)).empty());
  // The size limit holds in pt_start_outbound as well as in pt_send_or_queue, so the refusal is
  // logged twice.
  EXPECT_TRUE(pt_start_outbound(state, v4_addr(2), std::nullopt, base::Bytes(kMaxTransferBytes + 1, 0x52)).empty());
  EXPECT_TRUE(state.outbound.empty());
  EXPECT_TRUE(state.single_packets.empty());
  EXPECT_EQ(count_logged("PT: dropping empty payload to 10.0.0.2:4383"), 1u);
  EXPECT_EQ(count_logged("PT: refusing payload of 67108865 bytes"), 2u);

  // A short payload that begins like a DATA packet goes as a one-packet transfer.
  const base::Bytes letter_first = {'h', 'i'};
  const auto spec = pt_send_or_queue(state, v4_addr(2), std::nullopt, letter_first);
  ASSERT_EQ(state.outbound.size(), 1u);
  EXPECT_EQ(state.outbound[0].count, 1u);
  EXPECT_TRUE(state.single_packets.empty());
  auto header = qxd::QxdHeader::parse(spec);
  ASSERT_TRUE(header);
  auto read = read_pt_spec(spec, *header);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->spec.total, 2u);

  // Exactly 1024 bytes is still a single packet; an unspecified peer gets nothing.
  EXPECT_EQ(pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(1024)).size(), 1024u);
  EXPECT_TRUE(pt_send_or_queue(state, SocketAddr::v4({0, 0, 0, 0}, 9), std::nullopt, frame_bytes(5000)).empty());
  EXPECT_TRUE(pt_send_or_queue(state, SocketAddr::v6({}, 9), std::nullopt, frame_bytes(10)).empty());
  EXPECT_EQ(state.outbound.size(), 1u);
}

TEST_F(PtOutbound, SinglePacketsWaitPerAddressAndAreGivenUpAfterFiveResends) {
  const auto first = frame_bytes(100, 1);
  const auto second = frame_bytes(100, 2);
  EXPECT_EQ(pt_send_or_queue(state, v4_addr(2), v4_addr(9), first), first);
  EXPECT_TRUE(pt_send_or_queue(state, mapped_addr(2), std::nullopt, second).empty());  // same address, waits
  EXPECT_EQ(pt_send_or_queue(state, v4_addr(3), std::nullopt, frame_bytes(50, 3)).size(), 50u);

  // u as close to 1 as a draw gets: each back-off its full length (1, 2, 4, 8, 16 s).
  draw = ~std::uint64_t{0};
  int resends = 0;
  // 400 passes of 100 ms cover 40 s, more than the 1 + 2 + 4 + 8 + 16 = 31 s of back-off before
  // the fifth resend.
  for (int pass = 0; pass < 400 && !state.single_packets.empty(); ++pass) {
    clock.advance(100ms);
    for (const auto& a : pt_outbound_tick(state)) {
      if (a.datagram == first) {
        ++resends;
        EXPECT_TRUE(a.destination == v4_addr(2) || a.destination == v4_addr(9));
      }
      if (a.datagram == second) {
        // The waiting packet goes to the address exactly as its caller gave it, in mapped form,
        // although it was compared as a plain one.
        EXPECT_EQ(a.destination, mapped_addr(2));
        // The second goes out only when the first is given up.
        EXPECT_EQ(std::count_if(state.single_packets.begin(), state.single_packets.end(),
                                [&](const SinglePacket& p) { return p.payload == first; }),
                  0);
        // Dropping the second packet here ends the loop before its own resends begin.
        state.single_packets.clear();
      }
    }
    // Acknowledge the packet to .3 at once.
    if (pass == 0) {
      EXPECT_TRUE(pt_on_ack(state, v4_addr(3), AckInfo{primitives::blake3(frame_bytes(50, 3)), 0, 0}).empty());
    }
  }
  EXPECT_EQ(resends, 10);  // five resends, each to the peer and the alternate path
  EXPECT_EQ(count_logged("PT: giving up on undeliverable packet to 10.0.0.2:4383 after 5 retries"), 1u);
  EXPECT_EQ(count_logged("PT: Retransmitting packet to 10.0.0.2:4383 (attempt 5, next backoff 32s)"), 1u);
  EXPECT_EQ(count_logged("PT: Retransmitting packet to 10.0.0.3"), 0u);
}

TEST_F(PtOutbound, AckOfASinglePacketSendsTheNextOneToThatAddress) {
  const auto first = frame_bytes(10, 1);
  const auto second = frame_bytes(10, 2);
  pt_send_or_queue(state, v4_addr(2), std::nullopt, first);
  pt_send_or_queue(state, v4_addr(2), std::nullopt, second);
  // The acknowledgement names the packet's hash; where it comes from is not compared.
  auto next = pt_on_ack(state, v4_addr(77), AckInfo{primitives::blake3(first), 0, 0});
  ASSERT_EQ(next.size(), 1u);
  EXPECT_EQ(next[0], second);
  // The first packet is no longer held, so a repeat of its acknowledgement finds nothing and
  // leaves the second one pending.
  EXPECT_TRUE(pt_on_ack(state, v4_addr(2), AckInfo{primitives::blake3(first), 0, 0}).empty());
  EXPECT_EQ(state.single_packets.size(), 1u);
}

TEST_F(PtOutbound, UnansweredSpecFallsBackToTcpThenRelayThenTimesOut) {
  // The relay needs the device key. With a key the fallback produces a relay copy; without one it
  // is only logged, and the SPEC retries go on until the timeout in both runs.
  for (bool with_device : {true, false}) {
    state.outbound.clear();
    logging::clear_log();
    const std::optional<Key32> device = with_device ? std::optional<Key32>(filled(0xD2)) : std::nullopt;
    const auto payload = frame_bytes(5000);
    pt_send_or_queue(state, v4_addr(2), v4_addr(3), payload, device);
    const Instant start = clock.monotonic_now();
    int tcp = 0, relay = 0, to_path = 0, retry = 0;
    std::optional<std::uint32_t> relay_attempt;
    // 700 passes of 50 ms are 35 s, enough to go past the 30 s limit and see the transfer removed.
    for (int pass = 0; pass < 700 && !state.outbound.empty(); ++pass) {
      clock.advance(50ms);
      for (const auto& a : pt_outbound_tick(state)) {
        if (a.destination == v4_addr(3)) {
          ++to_path;
          // The alternate path gets a bare copy of the SPEC on each retry. The whole payload
          // travels only with the action for the peer.
          EXPECT_FALSE(a.tcp_payload || a.relay);
          continue;
        }
        ++retry;
        if (a.tcp_payload) {
          ++tcp;
          EXPECT_EQ(*a.tcp_payload, payload);
          EXPECT_GE(clock.monotonic_now() - start, 1s);
        }
        if (a.relay) {
          ++relay;
          EXPECT_EQ(a.relay->payload, payload);
          // The key is dereferenced only when an action has a relay part, which the run without a
          // key must not produce.
          EXPECT_EQ(a.relay->device_key, *device);
        }
        if (a.tcp_payload || a.relay) {
          // The tick has already counted this retry, so the value read here is the number of the
          // attempt that carried the relay copy.
          if (a.relay) relay_attempt = state.outbound.front().spec_attempts;
        }
      }
      if (state.outbound.empty()) {
        // Removed in the first pass more than 30 s after the start.
        EXPECT_GT(clock.monotonic_now() - start, 30s);
        // Time moves in steps of 50 ms, so the removal can be seen up to one step late.
        EXPECT_LE(clock.monotonic_now() - start, 30s + 50ms);
      }
    }
    EXPECT_TRUE(state.outbound.empty());
    EXPECT_EQ(tcp, 1);
    EXPECT_EQ(relay, with_device ? 1 : 0);
    if (with_device) {
      // The first SPEC is attempt 1, so retry n is attempt n + 1: TCP on the fourth retry is
      // attempt 5 and the relay on the fifth is attempt 6.
      EXPECT_EQ(relay_attempt, 6u);  // made on the fifth retry
    }
    EXPECT_EQ(to_path, retry);
    EXPECT_EQ(count_logged("sending whole payload over TCP (fallback, once)"), 1u);
    EXPECT_EQ(count_logged("- falling back to relay"), with_device ? 1u : 0u);
    EXPECT_EQ(count_logged("relay needed but no pubkey/payload"), with_device ? 0u : 1u);
    EXPECT_EQ(count_logged("PT: Retrying SPEC stream 'a' to 10.0.0.2:4383"), static_cast<std::size_t>(retry - 1));
    EXPECT_EQ(count_logged("PT: Outbound transfer to 10.0.0.2:4383 timed out"), 1u);
    // The retry that carries the TCP fallback is the fourth: attempt 5.
    EXPECT_EQ(count_logged("PT: Retrying SPEC stream 'a' to 10.0.0.2:4383 (attempt 5, tcp=true)"), 1u);
    EXPECT_EQ(count_logged("PT: Retrying SPEC stream 'a' to 10.0.0.2:4383 (attempt 4, tcp=false)"), 1u);
  }
}

TEST_F(PtOutbound, AllAckedTransferWithoutDoneGivesItsWindowSlotBack) {
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(1500));
  OutboundTransfer& t = state.outbound[0];
  auto packets = pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'});
  ASSERT_EQ(packets.size(), 2u);
  pt_on_ack(state, v4_addr(2), AckInfo{primitives::blake3(t.packet(0)), 0, 'a'});
  pt_on_ack(state, v4_addr(2), AckInfo{primitives::blake3(t.packet(1)), 1, 'a'});
  ASSERT_EQ(state.outbound[0].state, OutboundState::all_acked);
  clock.advance(30s);
  pt_outbound_tick(state);
  // At exactly 30 s the transfer is kept; it takes more than 30 s to expire. Without this limit a
  // lost completion report would hold a place in the window for good.
  EXPECT_EQ(state.outbound.size(), 1u);
  clock.advance(1ms);
  pt_outbound_tick(state);
  EXPECT_TRUE(state.outbound.empty());
  EXPECT_EQ(count_logged("PT: Outbound transfer to 10.0.0.2:4383 timed out"), 1u);
}

TEST_F(PtOutbound, LostPacketsAreResentOnADoublingTimeout) {
  pt_send_or_queue(state, v4_addr(2), std::nullopt, frame_bytes(3000));
  OutboundTransfer& t = state.outbound[0];
  ASSERT_EQ(pt_on_ack(state, v4_addr(2), AckInfo{t.hash, kSpecIndex, 'a'}).size(), 3u);
  clock.advance(10ms);
  pt_on_ack(state, v4_addr(2), AckInfo{primitives::blake3(t.packet(1)), 1, 'a'});
  EXPECT_EQ(state.outbound[0].rto, 100ms);  // 3 x 10 ms, raised to the floor
  clock.advance(89ms);
  // Packets 0 and 2 were sent 99 ms ago, just under the 100 ms timeout. One millisecond later the
  // timeout is reached exactly, and that is enough for a resend.
  EXPECT_TRUE(pt_outbound_tick(state).empty());
  clock.advance(1ms);
  auto resent = pt_outbound_tick(state);
  ASSERT_EQ(resent.size(), 2u);  // 0 and 2, not the acknowledged 1
  EXPECT_EQ(parse_data_packet(resent[0].datagram)->index, 0u);
  EXPECT_EQ(parse_data_packet(resent[1].datagram)->index, 2u);
  EXPECT_EQ(state.outbound[0].rto, 200ms);
  EXPECT_EQ(state.outbound[0].timeout_passes, 1u);
  // One acknowledgement took 2.0 to 1.99, and the timeout pass multiplies that by 0.95, giving
  // about 1.89, well above the floor. Two packets timed out, but the pass lowers the factor and
  // doubles the timeout once.
  EXPECT_FLOAT_EQ(state.outbound[0].factor, std::max(0.95f * 0.995f * 2.0f, 1.1f));

  // More than ten passes with a time-out and no new acknowledgement: failed.
  for (int i = 0; i < 12 && !state.outbound.empty(); ++i) {
    // Waiting the current timeout each time makes each pass find overdue packets, although the
    // timeout grows. The entry is looked up anew on each turn because a tick may have removed it.
    clock.advance(state.outbound[0].rto);
    pt_outbound_tick(state);
  }
  EXPECT_TRUE(state.outbound.empty());
  EXPECT_EQ(count_logged("timed out"), 1u);
}

TEST_F(PtOutbound, ClearDropsTransfersByPlainAddressAndQueuedSendsByMappedAddress) {
  // Thirteen sends fill the window and start, and the fourteenth is queued, so both lists have
  // something to clear.
  for (int i = 0; i < 14; ++i) pt_send_or_queue(state, v4_addr(5), std::nullopt, frame_bytes(1500, i));
  ASSERT_EQ(state.queue.size(), 1u);
  // The two lists compare addresses differently. A queued send is dropped for the mapped form of
  // its address too, while a started transfer goes only when the address is given in the form it
  // was sent to.
  pt_clear_outbound(state, mapped_addr(5));
  EXPECT_EQ(state.outbound.size(), 13u);
  EXPECT_TRUE(state.queue.empty());
  EXPECT_EQ(count_logged("PT: Cleared"), 0u);
  pt_clear_outbound(state, v4_addr(5));
  EXPECT_TRUE(state.outbound.empty());
  EXPECT_EQ(count_logged("PT: Cleared 13 outbound transfers to 10.0.0.5:4383 (forced)"), 1u);
}

}  // namespace
}  // namespace qorvat::network::pt
