#include "qorvat/network/pt/buffer.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "pt_log.hpp"
#include "qorvat/network/pt/feedback.hpp"

namespace qorvat::network::pt {

using detail::addr;
using detail::info;
using detail::letter;
using detail::num;

namespace {

using Inbound = InboundTable::iterator;

// The one unfinished transfer of this stream whose packets come from `from`
// with this token; none when there is none or two announcers share that source
// and letter.
std::optional<Inbound> find_receiving(InboundTable& inbound, const DataPacket& p, const Source& from) {
  std::optional<Inbound> only;
  for (Inbound it : inbound.of_stream(from, p.letter)) {
    if (it->complete()) continue;
    if (only) return std::nullopt;  // two or more: ambiguous
    only = it;
  }
  if (only && (*only)->token != p.token) return std::nullopt;
  return only;
}

// Stores the packet; false when it adds nothing (an index past the end or one
// already received).
bool store(InboundTransfer& in, const DataPacket& p) {
  const std::uint32_t i = p.index;
  if (i >= in.count || in.received_bits.test(i)) {
    ++in.duplicates;
    return false;
  }
  in.buffer.write(std::uint64_t{i} * in.packet_size, p.payload.first(std::min<std::size_t>(p.payload.size(), in.packet_size)));
  in.received_bits.set(i);
  ++in.received;
  return true;
}

}  // namespace

DataReply pt_on_data(PtState& state, base::ByteView datagram, const Source& source) {
  const SocketAddr& from = source.addr;
  DataReply reply;
  const auto packet = parse_data_packet(datagram);
  if (!packet) return reply;
  auto& inbound = state.inbound;
  const std::optional<Inbound> matched = find_receiving(inbound, *packet, source);
  if (matched) {
    InboundTransfer& in = **matched;
    // Only new data keeps a transfer alive: repeats and indexes past the end do not.
    if (store(in, *packet)) in.last_activity = state.now();
    if (in.received == in.count || (in.received != 0 && in.received % 50 == 0)) {
      info("PT: Received {}/{} from {} stream '{}'", {num(in.received), num(in.count), addr(from), letter(in.letter)});
    }
    reply.ack = build_pt_ack(AckInfo{primitives::blake3(packet->payload), packet->index, packet->letter}, *state.clock);
  }
  // The transfer this datagram just completed is checked first: an older one of
  // the same sender and stream that failed its check must not hide it.
  std::optional<Inbound> complete;
  if (matched && (*matched)->complete()) complete = matched;
  if (!complete) {
    for (Inbound it : inbound.of_stream(source, packet->letter)) {
      if (it->complete() && it->token == packet->token) {
        complete = it;
        break;
      }
    }
  }
  if (!complete) return reply;
  InboundTransfer& in = **complete;
  const TransferCheck check = pt_verify_transfer(in);
  reply.done = build_pt_done(check.ok, check.computed, *state.clock);
  if (!check.ok) return reply;
  CompletedTransfer done;
  done.payload = in.buffer.take();
  done.from = from;
  done.signer = in.signer;
  done.relayed_by = in.relayed_by;
  done.count = in.count;
  done.total = in.total;
  done.duplicates = in.duplicates;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(state.now() - in.started);
  done.elapsed = std::max(elapsed, std::chrono::milliseconds(0));
  inbound.erase(*complete);
  reply.completed = std::move(done);
  return reply;
}

TransferCheck pt_verify_transfer(InboundTransfer& in) {
  Hash32 computed;
  if (in.computed) {
    computed = *in.computed;
  } else {
    computed = in.buffer.blake3();
    if (in.complete()) in.computed = computed;
  }
  const TransferCheck check{in.complete() && computed == in.hash, computed};
  if (check.ok) {
    info("PT: Transfer verified successfully", {});
  } else {
    info("PT: Hash mismatch - expected {}, got {}",
         {detail::text(base::to_hex(in.hash)), detail::text(base::to_hex(check.computed))});
  }
  return check;
}

void log_transfer_summary(const CompletedTransfer& t) {
  const auto ms = static_cast<std::uint64_t>(t.elapsed.count());
  const std::uint64_t sent = std::uint64_t{t.count} + t.duplicates;
  const double util = sent == 0 ? 100.0 : 100.0 * static_cast<double>(t.count) / static_cast<double>(sent);
  info("PT: ← {} OK | {} | {:.1}s | {} pkts | {:.0}% util ({} dups)",
       {addr(t.from), detail::text(pt_rate_text(t.total, ms)), detail::text(detail::fixed(static_cast<double>(ms) / 1000.0, 1)),
        num(t.count), detail::text(detail::fixed(util, 0)), num(t.duplicates)});
}

}  // namespace qorvat::network::pt
