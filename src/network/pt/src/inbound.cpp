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
    if (state.admit_refusal("PT: SPEC REFUSED - sizes", source)) info("PT: SPEC REFUSED from {} - {} packets of {} bytes do not make {} bytes",
         {addr(source), num(spec.count), num(spec.psize), num(spec.total)});
    return {};
  }
  for (auto it : state.inbound.of_stream(from, spec.sid)) {
    if (!it->complete() && it->signer == signer) state.inbound.erase(it);
  }
  if (state.inbound.size() >= kMaxInboundTransfers) {
    if (state.admit_refusal("PT: SPEC REFUSED - transfers held", source)) {
      info("PT: SPEC REFUSED from {} - {} inbound transfers already held", {addr(source), num(kMaxInboundTransfers)});
    }
    return {};
  }
  if (state.inbound.held_for(signer) >= kMaxInboundPerKey) {
    if (state.admit_refusal("PT: SPEC REFUSED - transfers held for its key", source)) {
      info("PT: SPEC REFUSED from {} - {} inbound transfers already held for its key",
           {addr(source), num(kMaxInboundPerKey)});
    }
    return {};
  }
  if (state.inbound.held_bytes() + spec.total > kMaxInboundBytes) {
    if (state.admit_refusal("PT: SPEC REFUSED - bytes held", source)) {
      info("PT: SPEC REFUSED from {} - {} more bytes would take inbound buffers past {} bytes",
           {addr(source), num(spec.total), num(kMaxInboundBytes)});
    }
    return {};
  }
  const Instant now = state.now();
  InboundTransfer in;
  in.buffer = ChunkedPayload(spec.total);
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
  state.inbound.add(std::move(in));
  return build_pt_ack(AckInfo{spec.hash, kSpecIndex, spec.sid}, *state.clock);
}

std::optional<InboundTable::iterator> pt_find_inbound(InboundTable& inbound, const SpecInfo& spec,
                                                      const Key32& signer) {
  return inbound.find(spec.sid, spec.hash, signer);
}

void pt_move_inbound(InboundTable& inbound, InboundTable::iterator in, const Source& to) {
  if (in->from(to)) return;
  info("PT: stream '{}' of {} moved to {} - its announcing key signed from there",
       {detail::letter(in->letter), addr(in->sender), addr(to.addr)});
  inbound.move_source(in, to);
}

std::size_t pt_migrate_inbound(PtState& state, const Key32& signer, const Source& to) {
  std::size_t moved = 0;
  for (auto it = state.inbound.begin(); it != state.inbound.end(); ++it) {
    if (it->complete() || it->signer != signer || it->from(to)) continue;
    pt_move_inbound(state.inbound, it, to);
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
