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

using Inbound = std::vector<InboundTransfer>::iterator;

// The one unfinished transfer of this stream whose packets come from `from`;
// none when there is none or two announcers share that source and letter.
Inbound find_receiving(std::vector<InboundTransfer>& inbound, std::uint8_t sid, const Source& from) {
  Inbound only = inbound.end();
  for (auto j = inbound.begin(); j != inbound.end(); ++j) {
    if (j->complete() || j->letter != sid || !j->from(from)) continue;
    if (only != inbound.end()) return inbound.end();  // two or more: ambiguous
    only = j;
  }
  return only;
}

void store(InboundTransfer& in, const DataPacket& p) {
  const std::uint32_t i = p.index;
  if (i >= in.count || in.received_bits.test(i)) {
    ++in.duplicates;
    return;
  }
  const std::uint64_t at = std::uint64_t{i} * in.packet_size;
  if (at < in.buffer.size()) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(p.payload.size(), in.total - at));
    std::copy_n(p.payload.begin(), n, in.buffer.begin() + static_cast<std::ptrdiff_t>(at));
  }
  in.received_bits.set(i);
  ++in.received;
}

}  // namespace

DataReply pt_on_data(PtState& state, base::ByteView datagram, const Source& source) {
  const SocketAddr& from = source.addr;
  DataReply reply;
  const auto packet = parse_data_packet(datagram);
  if (!packet) return reply;
  auto& inbound = state.inbound;
  Inbound matched = find_receiving(inbound, packet->letter, source);
  if (matched != inbound.end()) {
    InboundTransfer& in = *matched;
    in.last_activity = state.now();
    store(in, *packet);
    if (in.received == in.count || (in.received != 0 && in.received % 50 == 0)) {
      info("PT: Received {}/{} from {} stream '{}'", {num(in.received), num(in.count), addr(from), letter(in.letter)});
    }
    reply.ack = build_pt_ack(AckInfo{primitives::blake3(packet->payload), packet->index, packet->letter}, *state.clock);
  }
  // The transfer this datagram just completed is checked first: an older one of
  // the same sender and stream that failed its check must not hide it.
  Inbound complete = matched != inbound.end() && matched->complete() ? matched : inbound.end();
  if (complete == inbound.end()) {
    complete = std::find_if(inbound.begin(), inbound.end(), [&](const InboundTransfer& in) {
      return in.complete() && in.letter == packet->letter && in.from(source);
    });
  }
  if (complete == inbound.end()) return reply;
  const TransferCheck check = pt_verify_transfer(*complete);
  reply.done = build_pt_done(check.ok, check.computed, *state.clock);
  if (!check.ok) return reply;
  CompletedTransfer done;
  done.payload = std::move(complete->buffer);
  done.payload.resize(complete->total);
  done.from = from;
  done.count = complete->count;
  done.total = complete->total;
  done.duplicates = complete->duplicates;
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(state.now() - complete->started);
  done.elapsed = std::max(elapsed, std::chrono::milliseconds(0));
  inbound.erase(complete);
  reply.completed = std::move(done);
  return reply;
}

TransferCheck pt_verify_transfer(InboundTransfer& in) {
  Hash32 computed;
  if (in.computed) {
    computed = *in.computed;
  } else {
    const std::size_t n = std::min<std::size_t>(in.total, in.buffer.size());
    computed = primitives::blake3(base::ByteView(in.buffer.data(), n));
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
