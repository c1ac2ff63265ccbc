/*
 * Keeps incoming transfers together with a lookup by stream, a lookup by hash, a count for each
 * signing key and the sum of announced bytes. add, erase and move_source update these alongside
 * the transfers, so a change to signer, hash, letter, total or source made around them would leave
 * the indexes wrong.
 */
#include <cstring>

#include "qorvat/network/pt/state.hpp"

namespace qorvat::network::pt {

// Mixes the fields of the stream key. Two bytes of the relay key are enough here, since a
// collision only costs extra comparisons.
std::size_t InboundTable::StreamKeyHash::operator()(const StreamKey& k) const noexcept {
  std::size_t h = k.letter;
  for (std::uint8_t b : k.sender.ip.octets) h = h * 131 + b;
  h = h * 65599 + k.sender.port;
  if (k.relayed_by) h = h * 31 + (*k.relayed_by)[0] + (std::size_t{(*k.relayed_by)[1]} << 8);
  return h ^ (std::size_t{k.sender.scope_id} << 17) ^ k.sender.flowinfo;
}

// Uses the leading bytes of the key as its hash; memcpy avoids an unaligned read.
std::size_t InboundTable::Word0Hash::operator()(const Key32& k) const noexcept {
  std::size_t word = 0;
  std::memcpy(&word, k.data(), sizeof word);
  return word;
}

InboundTable::iterator InboundTable::add(InboundTransfer transfer) {
  items_.push_back(std::move(transfer));
  const iterator it = std::prev(items_.end());
  by_stream_.emplace(key_of(*it), it);
  by_hash_.emplace(it->hash, it);
  ++per_key_[it->signer];
  held_bytes_ += it->total;
  return it;
}

InboundTable::iterator InboundTable::erase(iterator it) {
  // The entries must go first, because their keys are read from the transfer that the last line
  // destroys.
  unlink(by_stream_, key_of(*it), it);
  unlink(by_hash_, it->hash, it);
  const auto k = per_key_.find(it->signer);
  // A count that reaches zero is removed, so per_key_ holds only keys with transfers.
  if (k != per_key_.end() && --k->second == 0) per_key_.erase(k);
  held_bytes_ -= it->total;
  return items_.erase(it);
}

void InboundTable::move_source(iterator it, const Source& to) {
  // Unlinked under the old source, then added under the new one; changing sender first would lose
  // the old entry. The other indexes do not depend on the source.
  unlink(by_stream_, key_of(*it), it);
  it->sender = to.addr;
  it->relayed_by = to.relayed_by;
  by_stream_.emplace(key_of(*it), it);
}

// The result is a separate list, so a caller may erase the transfers it names while walking it.
std::vector<InboundTable::iterator> InboundTable::of_stream(const Source& from, std::uint8_t letter) {
  std::vector<iterator> out;
  auto [b, e] = by_stream_.equal_range(StreamKey{from.addr.normalized(), from.relayed_by, letter});
  for (; b != e; ++b) out.push_back(b->second);
  return out;
}

std::optional<InboundTable::iterator> InboundTable::find(std::uint8_t letter, const Hash32& hash,
                                                         const Key32& signer) {
  auto [b, e] = by_hash_.equal_range(hash);
  for (; b != e; ++b) {
    // Equal payloads from different keys or on different streams share a hash, so letter and
    // signer decide.
    if (b->second->letter == letter && b->second->signer == signer) return b->second;
  }
  return std::nullopt;
}

std::size_t InboundTable::held_for(const Key32& key) const {
  const auto k = per_key_.find(key);
  return k == per_key_.end() ? 0 : k->second;
}

}  // namespace qorvat::network::pt
