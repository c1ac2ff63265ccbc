#include "qorvat/network/pt/inbound.hpp"

#include <algorithm>

#include "pt_log.hpp"

namespace qorvat::network::pt {

using detail::addr;
using detail::info;
using detail::num;

base::Bytes pt_on_spec(PtState& state, const Source& from, const SpecInfo& spec, const Key32& signer) {
  const SocketAddr& source = from.addr;
  info("PT: Received SPEC from {} - stream '{}', {} packets, {} bytes, hash {}",
       {addr(source), detail::letter(spec.sid), num(spec.count), num(spec.total), detail::hex4(spec.hash)});
  if (!spec_sizes_agree(spec)) {
    info("PT: SPEC REFUSED from {} - {} packets of {} bytes do not make {} bytes",
         {addr(source), num(spec.count), num(spec.psize), num(spec.total)});
    return {};
  }
  std::erase_if(state.inbound, [&](const InboundTransfer& in) {
    return !in.complete() && in.letter == spec.sid && in.signer == signer && in.from(from);
  });
  std::uint64_t held = 0;
  for (const auto& in : state.inbound) held += in.buffer.size();
  if (held + spec.total > kMaxInboundBytes) {
    info("PT: SPEC REFUSED from {} - {} more bytes would take inbound buffers past {} bytes",
         {addr(source), num(spec.total), num(kMaxInboundBytes)});
    return {};
  }
  const Instant now = state.now();
  InboundTransfer in;
  in.buffer.assign(spec.total, 0);
  in.received_bits = BitVector(spec.count);
  in.hash = spec.hash;
  in.count = spec.count;
  in.total = spec.total;
  in.packet_size = spec.psize;
  in.last_activity = in.started = now;
  in.sender = source;
  in.relayed_by = from.relayed_by;
  in.signer = signer;
  in.letter = spec.sid;
  state.inbound.push_back(std::move(in));
  return build_pt_ack(AckInfo{spec.hash, kSpecIndex, spec.sid}, *state.clock);
}

InboundTransfer* pt_find_inbound(std::span<InboundTransfer> inbound, const SpecInfo& spec, const Key32& signer) {
  auto it = std::find_if(inbound.begin(), inbound.end(), [&](const InboundTransfer& in) {
    return in.letter == spec.sid && in.hash == spec.hash && in.signer == signer;
  });
  return it == inbound.end() ? nullptr : &*it;
}

void pt_move_inbound(InboundTransfer& in, const Source& to) {
  if (in.from(to)) return;
  info("PT: stream '{}' of {} moved to {} - its announcing key signed from there",
       {detail::letter(in.letter), addr(in.sender), addr(to.addr)});
  in.sender = to.addr;
  in.relayed_by = to.relayed_by;
}

std::size_t pt_migrate_inbound(PtState& state, const Key32& signer, const Source& to) {
  std::size_t moved = 0;
  for (auto& in : state.inbound) {
    if (in.complete() || in.signer != signer || in.from(to)) continue;
    pt_move_inbound(in, to);
    ++moved;
  }
  return moved;
}

std::optional<std::string> hex_opt32(const std::optional<Key32>& key) {
  if (!key) return std::nullopt;
  return base::to_hex(*key);
}

std::string or_none_text(const std::optional<std::string>& text) { return text ? *text : std::string("none"); }

}  // namespace qorvat::network::pt
