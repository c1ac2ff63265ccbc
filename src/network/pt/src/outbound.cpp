/*
 * Sends payloads to peers and drives their resends. pt_send_or_queue chooses between a single
 * packet and an announced transfer, and queues a transfer when its window is full.
 * pt_outbound_tick must be called repeatedly: it retries announcements and data, gives up what has
 * timed out, removes finished entries and starts queued sends in the room this leaves. Datagrams
 * are returned to the caller instead of being sent here.
 */
#include "qorvat/network/pt/outbound.hpp"

#include <algorithm>
#include <cmath>

#include "primitives/blake3.hpp"
#include "pt_log.hpp"
#include "qorvat/network/pt/saturate.hpp"

namespace qorvat::network::pt {

using namespace std::chrono_literals;
using detail::addr;
using detail::info;
using detail::letter;
using detail::num;

namespace {

// Drops a second address equal to the first, so the same datagram is not sent twice to one place.
std::optional<SocketAddr> distinct_path(const SocketAddr& peer, const std::optional<SocketAddr>& path) {
  if (!path || *path == peer) return std::nullopt;
  return path;
}

// These states take up a window place; done and failed ones do not, even before the tick has
// removed them.
bool counts_in_window(OutboundState s) {
  return s == OutboundState::spec || s == OutboundState::data || s == OutboundState::all_acked;
}

// A payload the layer refuses to carry at all, logged; false when it may go.
bool refused_payload(const SocketAddr& peer, std::size_t size) {
  if (size == 0) {
    info("PT: dropping empty payload to {}", {addr(peer)});
    return true;
  }
  if (size > kMaxTransferBytes) {
    info("PT: refusing payload of {} bytes to {} - above the {} byte limit",
         {num(size), addr(peer), num(kMaxTransferBytes)});
    return true;
  }
  return false;
}

// Single packets are sent one at a time to each address, and this is the test that keeps it so.
bool single_in_flight_to(const PtState& state, const SocketAddr& peer) {
  return std::any_of(state.single_packets.begin(), state.single_packets.end(),
                     [&](const SinglePacket& p) { return p.in_flight && same_socket_addr(p.peer, peer); });
}

// Signed anew on each call with the present clock, so a retried announcement is not a byte copy of
// the earlier one.
base::Bytes sign_spec_of(PtState& state, const OutboundTransfer& t) {
  return pt_sign_spec(state.device_keys,
                      SpecInfo{t.hash, t.count, static_cast<std::uint32_t>(t.payload.size()), t.packet_size, t.letter},
                      *state.clock);
}

void push_action(std::vector<SendAction>& out, base::Bytes datagram, const SocketAddr& to) {
  out.push_back(SendAction{std::move(datagram), std::nullopt, std::nullopt, to});
}

// The pass's time-out check for one transfer; false when it timed out.
void tick_transfer(PtState& state, OutboundTransfer& t, Instant now, std::vector<SendAction>& out) {
  if (!counts_in_window(t.state)) return;
  // A transfer whose packets are all acknowledged keeps its window slot only as
  // long as a pt_done may still come: the inactivity limit applies there too.
  if (now - t.last_progress > state.timeout || t.timeout_passes > 10) {
    info("PT: Outbound transfer to {} timed out", {addr(t.peer)});
    // Only marked here: the tick is still looping over state.outbound, and its removal step erases
    // the transfer later in the same pass.
    t.state = OutboundState::failed;
    return;
  }
  // Every packet has arrived, so there is nothing to resend while the peer's verdict is awaited.
  if (t.state == OutboundState::all_acked) return;

  // Unanswered announcements are repeated after spec_delay. Alongside the repeat, the whole
  // payload goes once over TCP when a second has passed, and once through the relay after five
  // attempts, provided the TCP step has been taken.
  if (t.spec_sent && !t.spec_acked && now - t.last_spec_sent >= t.spec_delay) {
    std::optional<base::Bytes> tcp;
    std::optional<RelaySend> relay;
    bool relay_branch = false;
    if (now - t.started >= 1s && !t.tcp_fallback_done) {
      t.tcp_fallback_done = true;
      info("PT: SPEC for stream '{}' to {} - sending whole payload over TCP (fallback, once)",
           {letter(t.letter), addr(t.peer)});
      // Copied, not moved, because the relay step may need the payload as well.
      tcp = t.fallback_payload;
    }
    // pt_start_outbound already counted the first announcement, so five attempts mean that four
    // retries have gone out; this branch accompanies the sixth announcement at the earliest.
    if (t.spec_attempts >= 5 && t.tcp_fallback_done && !t.relay_tried) {
      t.relay_tried = true;
      relay_branch = true;
    }
    pt_schedule_spec_retry(state, t);
    base::Bytes spec = sign_spec_of(state, t);
    if (relay_branch) {
      // The relay addresses by device key, so without one only the announcement is repeated.
      // relay_tried is already set, and this step does not come again.
      if (!t.fallback_payload.empty() && t.device_key) {
        info("PT: SPEC stream '{}' to {} - falling back to relay", {letter(t.letter), addr(t.peer)});
        relay = RelaySend{t.fallback_payload, *t.device_key};
      } else {
        info("PT: SPEC stream '{}' to {} - relay needed but no pubkey/payload", {letter(t.letter), addr(t.peer)});
      }
    } else {
      info("PT: Retrying SPEC stream '{}' to {} (attempt {}, tcp={})",
           {letter(t.letter), addr(t.peer), num(t.spec_attempts), detail::yes_no(t.tcp_fallback_done)});
    }
    // The first action copies spec, because the second address may still need it; the last use
    // moves it.
    out.push_back(SendAction{spec, std::move(tcp), std::move(relay), t.peer});
    if (t.path) push_action(out, std::move(spec), *t.path);
  }

  if (t.state != OutboundState::data) return;
  // take_older takes the overdue packets out of in_flight, so those sent again must be added back
  // below with a new time.
  const std::vector<std::uint32_t> taken = t.in_flight.take_older(now, t.rto);
  if (taken.empty()) return;
  // One pass counts as one loss event, however many packets were overdue.
  t.loss = 0.98f * t.loss + 0.02f;
  t.factor = std::max(0.95f * t.factor, 1.1f);
  // Doubles the wait after each pass with overdue packets: 600 ms becomes 1.2 s, then 2.4 s, up to
  // 10 s. The next round-trip sample sets it afresh.
  t.rto = std::min<Duration>(2 * t.rto, 10s);
  // The eleventh such pass without a newly acknowledged packet brings this to 11, and the next
  // tick then fails the transfer.
  t.timeout_passes += 1;
  for (std::uint32_t i : taken) {
    // A packet acknowledged in the meantime is left out of in_flight for good.
    if (i >= t.count || t.ack_bits.test(i)) continue;
    base::ByteView bytes = t.packet(i);
    if (bytes.empty()) continue;
    t.in_flight.add(i, now);
    push_action(out, build_data_packet(bytes, i, t.letter, t.token), t.peer);
  }
}

void send_single(const SinglePacket& p, std::vector<SendAction>& out) {
  push_action(out, p.payload, p.peer);
  if (p.path) push_action(out, p.payload, *p.path);
}

// Queued sends start in order while their window has room.
void start_queued(PtState& state, std::vector<SendAction>& out) {
  std::deque<QueuedSend> waiting;
  while (!state.queue.empty()) {
    QueuedSend q = std::move(state.queue.front());
    state.queue.pop_front();
    const WindowKey key = WindowKey::of(q.peer, q.device_key);
    // Counted anew for each entry, since every start below takes a place. An entry with a full
    // window waits without holding up other windows, and later entries of its own window find it
    // full too, which keeps their order.
    if (pt_count_in_flight(state.outbound, key) >= kWindowTransfers) {
      waiting.push_back(std::move(q));
      continue;
    }
    const std::optional<SocketAddr> path = q.path;
    base::Bytes spec = pt_start_outbound(state, q.peer, q.path, std::move(q.payload), q.device_key, q.tag);
    // A second address gets the same signed announcement; spec is copied here and moved only in
    // the next call.
    if (path && !same_socket_addr(*path, q.peer)) push_action(out, spec, *path);
    push_action(out, std::move(spec), q.peer);
  }
  // Replaced as a whole, with the entries still waiting in their old order.
  state.queue = std::move(waiting);
}

}  // namespace

// Counts by window key, not by address alone, so transfers belong together exactly when
// WindowKey::of gives them equal keys.
std::size_t pt_count_in_flight(std::span<const OutboundTransfer> outbound, const WindowKey& key) {
  std::size_t n = 0;
  for (const auto& t : outbound) {
    if (!counts_in_window(t.state)) continue;
    if (WindowKey::of(t.peer, t.device_key) == key) ++n;
  }
  return n;
}

// Records an announcement as sent and draws the wait before the next. Attempt 1 has a base of 200
// ms, attempt 2 of 400 ms, and from attempt 6 on it stays at 6.4 s. The random draw scales this: 0
// gives half the base and 1 the full base, which spreads retries out.
void pt_schedule_spec_retry(PtState& state, OutboundTransfer& t) {
  t.spec_sent = true;
  t.last_spec_sent = state.now();
  t.spec_attempts += 1;
  const Duration base = 100ms * (std::int64_t{1} << std::min<std::uint32_t>(t.spec_attempts, 6));
  t.spec_delay = seconds_to_duration(duration_seconds(base) * (0.5 + 0.5 * state.unit_draw()));
}

// Registers a transfer and returns its signed announcement, which the caller must send; empty
// bytes mean the payload was refused. The window limit is not checked here, so callers do that
// first.
base::Bytes pt_start_outbound(PtState& state, const SocketAddr& peer, const std::optional<SocketAddr>& path,
                              base::Bytes payload, const std::optional<Key32>& device_key,
                              const std::optional<Key32>& tag) {
  if (refused_payload(peer, payload.size())) return {};
  const WindowKey key = WindowKey::of(peer, device_key);
  auto slot = std::find_if(state.stream_letters.begin(), state.stream_letters.end(),
                           [&](const auto& e) { return e.first == key; });
  if (slot == state.stream_letters.end()) {
    state.stream_letters.emplace_back(key, 0);
    slot = std::prev(state.stream_letters.end());
  }
  const std::uint8_t i = slot->second;
  // Each window counts its own letters in a cycle of 26: after index 25 comes 0 again.
  slot->second = static_cast<std::uint8_t>((i + 1) % 26);

  const Instant now = state.now();
  OutboundTransfer t;
  t.count = packet_count(payload.size());
  t.ack_bits = BitVector(t.count);
  t.in_flight = InFlight(t.count);
  // Hash and fallback copy are taken before the payload is moved into the transfer, which would
  // leave nothing to read.
  t.hash = primitives::blake3(payload);
  t.token = data_token(t.hash);
  t.fallback_payload = payload;
  t.payload = std::move(payload);
  t.last_progress = t.started = t.last_spec_sent = now;
  t.peer = peer;
  t.path = distinct_path(peer, path);
  t.number = state.next_transfer_number++;
  t.device_key = device_key;
  t.tag = tag;
  t.letter = static_cast<std::uint8_t>(kFirstLetter + i);

  base::Bytes spec = sign_spec_of(state, t);
  // Already counts the returned announcement as sent, so the tick waits spec_delay before
  // repeating it.
  pt_schedule_spec_retry(state, t);
  info("PT: Starting outbound transfer #{} to {} ({} bytes, stream '{}', relay={})",
       {num(t.number), addr(peer), num(t.payload.size()), letter(t.letter),
        detail::yes_no(device_key.has_value())});
  // Growing state.outbound can invalidate references to its elements, so this function must not be
  // called while a loop over them runs.
  state.outbound.push_back(std::move(t));
  return spec;
}

// Returns what to send at once: an announcement or the packet itself. Empty bytes mean that the
// payload was refused or is waiting, and a waiting one is sent later by the tick or after an
// acknowledgement.
base::Bytes pt_send_or_queue(PtState& state, const SocketAddr& peer, const std::optional<SocketAddr>& path,
                             base::Bytes payload, const std::optional<Key32>& device_key,
                             const std::optional<Key32>& tag) {
  if (peer.is_unspecified()) return {};
  // Also guarantees that front() below has a byte to read.
  if (refused_payload(peer, payload.size())) return {};
  // A short payload that begins with a stream letter would be read as a DATA
  // packet: it goes as a transfer of one packet instead.
  if (payload.size() > kPacketSize || is_stream_letter(payload.front())) {
    const WindowKey key = WindowKey::of(peer, device_key);
    const std::size_t in_window = pt_count_in_flight(state.outbound, key);
    if (in_window < kWindowTransfers) return pt_start_outbound(state, peer, path, std::move(payload), device_key, tag);
    // Logged once for each window until the tick finds nothing queued for it, rather than for
    // every queued payload.
    if (std::find(state.window_full_logged.begin(), state.window_full_logged.end(), key) ==
        state.window_full_logged.end()) {
      state.window_full_logged.push_back(key);
      info("PT: window full toward {} ({} in flight) — queuing behind it", {addr(peer), num(kWindowTransfers)});
    }
    state.queue.push_back(QueuedSend{std::move(payload), peer, path, device_key, tag});
    return {};
  }

  SinglePacket p;
  p.hash = primitives::blake3(payload);
  p.peer = peer;
  p.path = distinct_path(peer, path);
  p.device_key = device_key;
  // Another single packet to this address is unacknowledged, so this one is stored with in_flight
  // unset. on_single_ack or the tick sends it when its turn comes.
  if (single_in_flight_to(state, peer)) {
    p.payload = std::move(payload);
    state.single_packets.push_back(std::move(p));
    return {};
  }
  p.in_flight = true;
  p.sent_at = state.now();
  // Copied, since the stored packet is needed for resends while the original is returned for
  // sending.
  p.payload = payload;
  state.single_packets.push_back(std::move(p));
  return payload;
}

// One pass over all sending state, plus the time-outs of incoming transfers. The order of steps
// matters: removal comes before the queue, so a place freed in this pass is filled in the same
// pass, and the log entries for full windows are judged by what is then still queued.
std::vector<SendAction> pt_outbound_tick(PtState& state) {
  const Instant now = state.now();
  std::vector<SendAction> out;

  // 1. Transfers.
  for (auto& t : state.outbound) tick_transfer(state, t, now, out);

  // 2. Single packets given up.
  std::vector<SocketAddr> freed;
  std::erase_if(state.single_packets, [&](const SinglePacket& p) {
    // Packets still waiting have not been sent and cannot be given up.
    if (!p.in_flight || p.retries < kSinglePacketRetries) return false;
    info("PT: giving up on undeliverable packet to {} after {} retries — advancing the queue",
         {addr(p.peer), num(p.retries)});
    // Remembered for step 3, because looking for a successor here would change the container
    // during its own erase.
    freed.push_back(p.peer);
    return true;
  });
  // 3. The next waiting packet of each freed address.
  for (const auto& a : freed) {
    // An address can be listed more than once; after its first successor is in flight, the repeats
    // are skipped.
    if (single_in_flight_to(state, a)) continue;
    for (auto& p : state.single_packets) {
      if (p.in_flight || !same_socket_addr(p.peer, a)) continue;
      p.in_flight = true;
      // Gives the successor its own sending time, from which step 4 measures the back-off.
      p.sent_at = now;
      send_single(p, out);
      break;
    }
  }
  // 4. Resends on the back-off.
  for (auto& p : state.single_packets) {
    if (!p.in_flight || !p.sent_at || now - *p.sent_at < p.backoff) continue;
    p.sent_at = now;
    p.retries += 1;
    // Doubles with each retry: 2 s after the first, 4 s after the second, 32 s after the fifth,
    // and 60 s from the sixth on, where 64 is cut to the limit. The draw then scales it by a half
    // for 0 and by one for 1.
    const double base = std::min(std::ldexp(1.0, static_cast<int>(std::min<std::uint32_t>(p.retries, 6))), 60.0);
    p.backoff = seconds_to_duration(base * (0.5 + 0.5 * state.unit_draw()));
    info("PT: Retransmitting packet to {} (attempt {}, next backoff {}s)",
         {addr(p.peer), num(p.retries),
          num(static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(p.backoff).count()))});
    send_single(p, out);
  }

  // 5. Inbound time-outs.
  for (auto& in : state.inbound) {
    // Measured from the last newly stored packet, since repeats do not refresh last_activity. A
    // completed transfer still held in the table expires by the same rule.
    if (in.state == InboundState::failed || now - in.last_activity <= state.timeout) continue;
    info("PT: Inbound transfer from {} timed out", {addr(in.sender)});
    in.state = InboundState::failed;
  }

  // 6. Removal.
  std::erase_if(state.outbound, [](const OutboundTransfer& t) {
    return t.state == OutboundState::done || t.state == OutboundState::failed;
  });
  // Goes through the table's own erase_if, because the transfers are also held in its indexes.
  state.inbound.erase_if([](const InboundTransfer& in) { return in.state == InboundState::failed; });

  // 7. The queue, in order; a send never overtakes another.
  if (!state.queue.empty()) start_queued(state, out);

  // 8. Windows with nothing left queued.
  std::erase_if(state.window_full_logged, [&](const WindowKey& key) {
    // The entry stays while a queued send has the same window key. Once it is gone, a window that
    // fills up again is logged again.
    const bool queued = std::any_of(state.queue.begin(), state.queue.end(), [&](const QueuedSend& q) {
      return WindowKey::of(q.peer, q.device_key) == key;
    });
    if (queued) return false;
    info("PT: window drained toward {} — nothing left queued", {detail::text(key.text())});
    return true;
  });
  return out;
}

// Drops a peer's transfers in whatever state they are, and its queued sends, without telling the
// peer. Single packets and the letter counters stay.
void pt_clear_outbound(PtState& state, const SocketAddr& peer) {
  const std::size_t removed =
      std::erase_if(state.outbound, [&](const OutboundTransfer& t) { return t.peer == peer; });
  if (removed > 0) info("PT: Cleared {} outbound transfers to {} (forced)", {num(removed), addr(peer)});
  std::erase_if(state.queue, [&](const QueuedSend& q) { return same_socket_addr(q.peer, peer); });
}

}  // namespace qorvat::network::pt
