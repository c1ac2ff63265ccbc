/*
 * Applies the peer's feedback to outgoing state: acknowledgements, requests for missing packets,
 * control codes and the final verdict. Each entry point first ties the document to a transfer by
 * hash, stream letter and source address, and ignores it when nothing fits. An announcement's
 * acknowledgement moves a transfer to data and sends its opening burst; after that,
 * acknowledgements of packets release new ones at the rate set by factor. Functions that return
 * datagrams leave the sending to their caller, and finished or failed transfers are only marked
 * here, to be removed by the outbound tick.
 */
#include "qorvat/network/pt/feedback.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "primitives/blake3.hpp"
#include "pt_log.hpp"
#include "qorvat/network/pt/saturate.hpp"

namespace qorvat::network::pt {

using namespace std::chrono_literals;
using detail::addr;
using detail::fixed;
using detail::info;
using detail::letter;
using detail::num;

namespace {

// Counts one loss event: the average moves 2% towards 1 and the send factor shrinks by 5%, never
// below 1.1. From loss 0 and factor 2.0, one event gives 0.02 and 1.9.
void loss_signal(OutboundTransfer& t) {
  t.loss = 0.98f * t.loss + 0.02f;
  t.factor = std::max(0.95f * t.factor, 1.1f);
}

// Sends packet `i` as new: next_index has moved past it.
void release_packet(OutboundTransfer& t, std::uint32_t i, Instant now, std::vector<base::Bytes>& out) {
  base::ByteView bytes = t.packet(i);
  // An empty view means there is no packet to send, so nothing is recorded as in flight either.
  if (bytes.empty()) return;
  out.push_back(build_data_packet(bytes, i, t.letter, t.token));
  t.in_flight.add(i, now);
}

// While path is set, the announcement goes to both addresses, so an answer from either one belongs
// to the transfer.
bool aimed_at(const OutboundTransfer& t, const SocketAddr& source) {
  return same_socket_addr(t.peer, source) || (t.path && same_socket_addr(*t.path, source));
}

// Single packets to one address go one at a time. The acknowledged packet is removed, and the
// oldest waiting one for the same address takes its place, unless another is still in flight
// there.
std::vector<base::Bytes> on_single_ack(PtState& state, const AckInfo& ack) {
  auto it = std::find_if(state.single_packets.begin(), state.single_packets.end(),
                         [&](const SinglePacket& p) { return p.hash == ack.hash; });
  if (it == state.single_packets.end()) return {};
  // Copied before the erase, which destroys the packet it is read from.
  const SocketAddr to = it->peer;
  state.single_packets.erase(it);
  for (const auto& p : state.single_packets) {
    if (p.in_flight && same_socket_addr(p.peer, to)) return {};
  }
  for (auto& p : state.single_packets) {
    if (p.in_flight || !same_socket_addr(p.peer, to)) continue;
    p.in_flight = true;
    // Sending time and in_flight must be set together with handing out the payload, because the
    // tick resends only packets that have both.
    p.sent_at = state.now();
    return {p.payload};
  }
  return {};
}

// Looks first for a transfer aimed at this source. Failing that, it accepts an unknown address
// when exactly one unacknowledged announcement has this letter and hash, and then moves the
// transfer to that address.
std::vector<base::Bytes> on_spec_ack(PtState& state, const SocketAddr& source, const AckInfo& ack) {
  // Only a transfer still waiting for (or just past) its announcement, and only
  // with the hash it announced: a late repeat must not reopen a finished
  // transfer, nor a stranger's acknowledgement move one.
  auto candidate = [&](const OutboundTransfer& t) {
    return t.letter == ack.sid && t.hash == ack.hash &&
           (t.state == OutboundState::spec || t.state == OutboundState::data);
  };
  OutboundTransfer* found = nullptr;
  for (auto& t : state.outbound) {
    if (candidate(t) && aimed_at(t, source)) {
      found = &t;
      break;
    }
  }
  if (!found) {
    std::size_t waiting = 0;
    for (auto& t : state.outbound) {
      if (candidate(t) && !t.spec_acked) {
        ++waiting;
        found = &t;
      }
    }
    // With none, nothing was announced under this letter and hash; with two or more, the answer
    // cannot tell which transfer it is for. In both cases no transfer is touched.
    if (waiting != 1) {
      info("PT: SPEC ACK from {} for unknown stream '{}' (hash {})",
           {addr(source), letter(ack.sid), detail::hex4(ack.hash)});
      return {};
    }
  }
  OutboundTransfer& t = *found;
  const Instant now = state.now();
  if (!same_socket_addr(t.peer, source)) {
    info("PT: SPEC ACK arrived on alternate path {} (was {}) for stream '{}' - locking onto it",
         {addr(source), addr(t.peer), letter(t.letter)});
    t.peer = source;
  }
  // One address has answered, so the second one is dropped and later datagrams go to peer alone.
  t.path.reset();
  t.spec_acked = true;
  t.state = OutboundState::data;
  t.last_progress = now;
  t.timeout_passes = 0;
  info("PT: SPEC ACK received from {} for stream '{}', starting DATA transfer", {addr(source), letter(t.letter)});

  std::vector<base::Bytes> out;
  // Sends the opening burst. A credit of 8 releases packets 0 to 7 and then clears burst_pending;
  // a credit that starts at 0 sets no limit, so the loop runs to the last packet. A repeated
  // acknowledgement finds burst_pending cleared and sends nothing.
  while (t.burst_pending) {
    const std::uint32_t i = t.next_index;
    if (i >= t.count) {
      t.burst_credit = 0;
      t.burst_pending = false;
      break;
    }
    t.next_index += 1;
    release_packet(t, i, now, out);
    if (t.burst_credit > 0 && --t.burst_credit == 0) t.burst_pending = false;
  }
  return out;
}

void take_rtt_sample(OutboundTransfer& t, std::uint32_t index, Instant now) {
  const std::optional<Instant> sent = t.in_flight.remove(index);
  // A packet no longer in flight has no sending time to measure from, so the estimates stay as
  // they are.
  if (!sent) return;
  const double r = duration_seconds(now - *sent);
  double srtt = duration_seconds(t.srtt);
  double rttvar = duration_seconds(t.rttvar);
  if (!t.rtt_sampled) {
    srtt = r;
    rttvar = r / 2;
    t.rtt_sampled = true;
  } else {
    // The deviation is taken against the old srtt, so this line has to come before srtt is
    // updated.
    rttvar = 0.75 * rttvar + 0.25 * std::abs(srtt - r);
    srtt = 0.875 * srtt + 0.125 * r;
  }
  t.srtt = seconds_to_duration(srtt);
  t.rttvar = seconds_to_duration(rttvar);
  // The limits keep a very short round trip from causing resends within 100 ms, and a long one
  // from delaying them beyond 10 s. Setting rto here also ends any doubling done by the tick.
  t.rto = std::clamp<Duration>(seconds_to_duration(srtt + 4 * rttvar), 100ms, 10s);
}

// Credits one acknowledged packet and releases new ones in return. A transfer aimed at the source
// is preferred; otherwise the hash must fit exactly one transfer, which then moves to the
// answering address.
std::vector<base::Bytes> on_data_ack(PtState& state, const SocketAddr& source, const AckInfo& ack) {
  // The acknowledgement must name BLAKE3 of the packet it acknowledges.
  auto proves = [&](const OutboundTransfer& t) {
    // The index must be inside the transfer before its packet is looked up, and the cheap
    // comparisons spare hashing packets of other streams.
    if (t.state != OutboundState::data || t.letter != ack.sid || ack.index >= t.count) return false;
    base::ByteView bytes = t.packet(ack.index);
    return !bytes.empty() && primitives::blake3(bytes) == ack.hash;
  };
  OutboundTransfer* found = nullptr;
  for (auto& t : state.outbound) {
    if (t.state == OutboundState::data && t.letter == ack.sid && same_socket_addr(t.peer, source) && proves(t)) {
      found = &t;
      break;
    }
  }
  if (!found) {
    std::size_t n = 0;
    for (auto& t : state.outbound) {
      if (proves(t)) {
        ++n;
        found = &t;
      }
    }
    if (n != 1) return {};
  }
  OutboundTransfer& t = *found;
  const Instant now = state.now();
  if (!same_socket_addr(t.peer, source)) {
    info("PT: ACK for stream '{}' arrived from {} (transfer aimed at {}) — locking onto the answering path",
         {letter(t.letter), addr(source), addr(t.peer)});
    t.peer = source;
    t.path.reset();
  }
  take_rtt_sample(t, ack.index, now);
  // Only the first acknowledgement of an index counts towards acked, loss and progress. A repeat
  // neither completes the transfer early nor holds off its time-out.
  if (!t.ack_bits.test(ack.index)) {
    t.ack_bits.set(ack.index);
    t.acked += 1;
    t.loss = 0.98f * t.loss;
    // Between 0.01 and 0.1 the factor stays unchanged. One loss event from zero puts loss at 0.02,
    // and it takes 35 newly acknowledged packets, each multiplying by 0.98, to fall below 0.01 and
    // let the factor grow again, up to 4.0.
    if (t.loss > 0.1f) {
      t.factor = std::max(0.995f * t.factor, 1.1f);
    } else if (t.loss < 0.01f) {
      t.factor = std::min(1.001f * t.factor, 4.0f);
    }
    t.last_progress = now;
    t.timeout_passes = 0;
  }
  if (t.acked == t.count) {
    // Leaving the data state also makes later acknowledgements of this transfer match nothing,
    // since proves requires that state.
    t.state = OutboundState::all_acked;
    info("PT: All {}/{} ACK'd to {} stream '{}'", {num(t.acked), num(t.count), addr(source), letter(t.letter)});
  } else if (t.acked != 0 && t.acked % 100 == 0) {
    info("PT: Progress {}/{} to {} stream '{}'", {num(t.acked), num(t.count), addr(source), letter(t.letter)});
  }
  if (t.burst_pending) return {};
  // Each acknowledgement is worth factor packets. What the whole number n leaves over is carried
  // to the next one, so a factor of 1.5 averages three new packets for every two acknowledgements.
  const float x = t.factor + t.carry;
  std::uint32_t n = saturating_u32(x);
  t.carry = x - static_cast<float>(n);
  std::vector<base::Bytes> out;
  while (n > 0 && t.next_index < t.count) {
    const std::uint32_t i = t.next_index++;
    release_packet(t, i, now, out);
    --n;
  }
  return out;
}

// The peer answered the announcement from its address: control documents from
// there act on the transfer. Nothing we send goes through the relay as a transfer.
bool verified_at(const OutboundTransfer& t, const Source& source) {
  return t.spec_acked && !source.relayed_by && same_socket_addr(t.peer, source.addr);
}

// The pointer refers into state.outbound and holds only until that container changes.
OutboundTransfer* sending_to(PtState& state, const Source& source, const Hash32& hash) {
  for (auto& t : state.outbound) {
    if (t.state == OutboundState::data && t.hash == hash && verified_at(t, source)) return &t;
  }
  return nullptr;
}

}  // namespace

// Sorts acknowledgements by kind: stream id 0 means a single packet, kSpecIndex an announcement,
// and the rest are for data packets. The announcement test has to come first, because on_data_ack
// would take the index for a packet number.
std::vector<base::Bytes> pt_on_ack(PtState& state, const Source& from, const AckInfo& ack) {
  // Acknowledgements go to the address a packet came from, never through the relay.
  if (from.relayed_by || (from.addr.port == 0 && from.addr.is_unspecified())) return {};
  const SocketAddr& source = from.addr;
  if (ack.sid == 0) return on_single_ack(state, ack);
  if (ack.index == kSpecIndex) return on_spec_ack(state, source, ack);
  return on_data_ack(state, source, ack);
}

// Resends the packets the peer reports missing from a transfer in the data state. Indexes that are
// out of range, unsent, acknowledged or repeated are skipped without an error.
std::vector<base::Bytes> pt_on_nak(PtState& state, const Source& from, const Hash32& hash,
                                   std::span<const std::uint32_t> indexes) {
  const SocketAddr& source = from.addr;
  OutboundTransfer* found = sending_to(state, from, hash);
  if (!found) return {};
  OutboundTransfer& t = *found;
  info("PT: NAK received from {} - retransmitting {} packets", {addr(source), num(indexes.size())});
  const Instant now = state.now();
  // One request counts as one loss event, however many indexes it lists.
  loss_signal(t);
  t.last_progress = now;
  // Only packets already sent and not yet acknowledged, each once: a pt_nak can
  // neither resend a whole transfer nor put one packet in flight twice.
  BitVector resent(t.next_index);
  std::vector<base::Bytes> out;
  for (std::uint32_t i : indexes) {
    // The limit counts packets actually built, so skipped indexes do not use it up.
    if (out.size() >= kMaxNakResends) break;
    // The range checks must precede the bit tests: resent covers only indexes below next_index,
    // and ack_bits only those below count.
    if (i >= t.next_index || i >= t.count || t.ack_bits.test(i) || resent.test(i)) continue;
    base::ByteView bytes = t.packet(i);
    if (bytes.empty()) continue;
    resent.set(i);
    // Adding it with the present time makes the resend time-out run from this copy.
    t.in_flight.add(i, now);
    out.push_back(build_data_packet(bytes, i, t.letter, t.token));
    t.retransmits += 1;
  }
  return out;
}

// A code is acted on only when the hash names a transfer shared with this very source, in either
// direction. Pause and resume are just logged, slowing down counts as a loss event on a transfer
// in the data state, and an abort drops the matching transfers both ways.
void pt_on_ctrl(PtState& state, const Source& from, const Hash32& hash, std::uint8_t code) {
  const SocketAddr& source = from.addr;
  auto ours = [&](const OutboundTransfer& t) { return t.hash == hash && verified_at(t, from); };
  auto theirs = [&](const InboundTransfer& in) { return in.hash == hash && in.from(from); };
  const bool named = std::any_of(state.outbound.begin(), state.outbound.end(), ours) ||
                     std::any_of(state.inbound.begin(), state.inbound.end(), theirs);
  if (!named) return;
  switch (code) {
    case 0:
      info("PT: Peer {} requested pause", {addr(source)});
      break;
    case 1:
      info("PT: Peer {} requested resume", {addr(source)});
      break;
    case 2:
      if (OutboundTransfer* t = sending_to(state, from, hash)) {
        loss_signal(*t);
        info("PT: Slowing down to {}", {addr(source)});
      }
      break;
    case 3:
      info("PT: Peer {} aborted transfer", {addr(source)});
      std::erase_if(state.outbound, ours);
      state.inbound.erase_if(theirs);
      break;
    default:
      break;
  }
}

// Takes the peer's verdict on a whole transfer. It is accepted in whatever state the transfer is,
// as long as the announcement was acknowledged and the verdict comes directly from the peer's
// address.
void pt_on_complete(PtState& state, const Source& from, const DoneInfo& done) {
  const SocketAddr& source = from.addr;
  auto it = std::find_if(state.outbound.begin(), state.outbound.end(), [&](const OutboundTransfer& t) {
    return verified_at(t, from) && t.hash == done.hash;
  });
  if (it == state.outbound.end()) return;
  OutboundTransfer& t = *it;
  const Instant now = state.now();
  // Clamped at zero before the unsigned cast, which would turn a negative interval into a huge
  // one.
  const auto elapsed_ms =
      static_cast<std::uint64_t>(std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(now - t.started).count()));
  t.last_progress = now;
  if (!done.ok) {
    info("PT: COMPLETE verification failed", {});
    t.state = OutboundState::failed;
    info("PT: → {} FAILED verification ({} packets, {} bytes)", {addr(source), num(t.count), num(t.payload.size())});
    return;
  }
  t.state = OutboundState::done;
  // Share of sent packets that were needed: 100 packets with 25 resends give 100 * 100 / 125 =
  // 80%.
  const double util = (t.count + std::uint64_t{t.retransmits}) == 0
                          ? 100.0
                          : 100.0 * t.count / (static_cast<double>(t.count) + t.retransmits);
  const auto srtt_ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.srtt).count();
  info("PT: → {} OK | {} | {:.1}s | {}B pkt | win {} | RTT {}ms | {:.0}% util ({} retx)",
       {addr(source), detail::text(pt_rate_text(t.payload.size(), elapsed_ms)),
        detail::text(fixed(static_cast<double>(elapsed_ms) / 1000.0, 1)), num(t.packet_size),
        num(saturating_u32(static_cast<double>(t.factor) * 100.0)), num(static_cast<std::uint64_t>(srtt_ms)),
        detail::text(fixed(util, 0)), num(t.retransmits)});
}

// Bits per millisecond equal kilobits per second: 1,000,000 bytes in 2000 ms make 4000, shown as
// 4.0 Mbps. A time of 0 ms yields a rate of 0 instead of a division by zero.
std::string pt_rate_text(std::uint64_t bytes, std::uint64_t elapsed_ms) {
  const double kbps = elapsed_ms == 0 ? 0.0 : static_cast<double>(bytes) * 8.0 / static_cast<double>(elapsed_ms);
  if (kbps >= 1000.0) return fixed(kbps / 1000.0, 1) + " Mbps";
  return fixed(kbps, 0) + " kbps";
}

}  // namespace qorvat::network::pt
