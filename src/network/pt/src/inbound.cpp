/*
 * Registers announced incoming transfers and lets their announcing key move them to another source
 * address. An announcement must pass the size check and three limits before a buffer, a bit set
 * and a table entry are made and an acknowledgement is returned. Later signed documents with a
 * newer time stamp can point an unfinished transfer at a new source, so that data arriving from
 * there finds it.
 */
#include "qorvat/network/pt/inbound.hpp"

#include <algorithm>

#include "pt_log.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::network::pt {

using detail::addr;
using detail::info;
using detail::num;

// Returns the acknowledgement to send, or empty bytes when the announcement is refused.
base::Bytes pt_on_spec(PtState& state, const Source& from, const SpecInfo& spec, const Key32& signer,
                       std::int64_t created) {
  const SocketAddr& source = from.addr;
  // Only a registered transfer is written in full: a refused one is written
  // once per source and reason a minute, so a contact's flood of announcements
  // cannot fill the log.
  if (!spec_sizes_agree(spec)) {
    if (state.admit_refusal("PT: SPEC REFUSED - sizes", source)) info("PT: SPEC REFUSED from {} - {} packets of {} bytes do not make {} bytes",
         {addr(source), num(spec.count), num(spec.psize), num(spec.total)});
    return {};
  }
  // A new announcement replaces unfinished transfers of the same key on this stream. Doing this
  // before the limits are checked frees their places and bytes for the new one. of_stream returns
  // its own list, so erasing from the table does not disturb the loop.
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
  // The announced size counts in full from the start, although the buffer allocates its chunks
  // only as data arrives.
  if (state.inbound.held_bytes() + spec.total > kMaxInboundBytes) {
    if (state.admit_refusal("PT: SPEC REFUSED - bytes held", source)) {
      info("PT: SPEC REFUSED from {} - {} more bytes would take inbound buffers past {} bytes",
           {addr(source), num(spec.total), num(kMaxInboundBytes)});
    }
    return {};
  }
  info("PT: Received SPEC from {} - stream '{}', {} packets, {} bytes, hash {}",
       {addr(source), detail::letter(spec.sid), num(spec.count), num(spec.total), detail::hex4(spec.hash)});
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
  // Data packets carry this token, and pt_on_data compares it to tie a packet to the announced
  // hash.
  in.token = data_token(spec.hash);
  // Starting point for later moves: only a stamp above this one can change the source.
  in.signed_at = created;
  in.letter = spec.sid;
  // Added last, since the table builds its indexes and totals from the fields set above.
  state.inbound.add(std::move(in));
  return build_pt_ack(AckInfo{spec.hash, kSpecIndex, spec.sid}, *state.clock);
}

std::optional<InboundTable::iterator> pt_find_inbound(InboundTable& inbound, const SpecInfo& spec,
                                                      const Key32& signer) {
  return inbound.find(spec.sid, spec.hash, signer);
}

namespace {

// True when the two times are at most kMoveWindow apart, in either direction. The difference is
// taken on unsigned values, where it cannot overflow: now 5 and stamp -3 still give 8.
bool within_move_window(std::int64_t now, std::int64_t stamp) {
  const auto a = static_cast<std::uint64_t>(now);
  const auto b = static_cast<std::uint64_t>(stamp);
  const std::uint64_t distance = now >= stamp ? a - b : b - a;
  return distance <= static_cast<std::uint64_t>(kMoveWindow.count()) * qxd::OrvenTime::ticks_per_second;
}

}  // namespace

// Accepts a stamp only if it is newer than the last accepted one and close to the present, so an
// old or repeated document changes nothing. True means the transfer is now at that source, whether
// or not it had to move.
bool pt_signed_from(PtState& state, InboundTable::iterator in, const Source& to, std::int64_t stamp) {
  if (stamp <= in->signed_at || !within_move_window(qxd::OrvenTime::now(*state.clock), stamp)) return false;
  // Recorded even when the source is unchanged, so that this stamp cannot be used again.
  in->signed_at = stamp;
  if (in->from(to)) return true;
  info("PT: stream '{}' of {} moved to {} - its announcing key signed from there",
       {detail::letter(in->letter), addr(in->sender), addr(to.addr)});
  state.inbound.move_source(in, to);
  return true;
}

// Applies one signed stamp to every unfinished transfer of the key and returns how many really
// changed source.
std::size_t pt_migrate_inbound(PtState& state, const Key32& signer, const Source& to, std::int64_t stamp) {
  std::size_t moved = 0;
  for (auto it = state.inbound.begin(); it != state.inbound.end(); ++it) {
    if (it->complete() || it->signer != signer) continue;
    // Read before the call, which may change the source and would make every accepted transfer
    // look as if it had been there already.
    const bool was_there = it->from(to);
    if (pt_signed_from(state, it, to, stamp) && !was_there) ++moved;
  }
  return moved;
}

// An absent key stays absent, so that or_none_text can print it as "none".
std::optional<std::string> hex_opt32(const std::optional<Key32>& key) {
  if (!key) return std::nullopt;
  return base::to_hex(*key);
}

std::string or_none_text(const std::optional<std::string>& text) { return text ? *text : std::string("none"); }

}  // namespace qorvat::network::pt
