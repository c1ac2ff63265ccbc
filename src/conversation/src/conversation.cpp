/*
 * Builds conversations keyed by a given token or by an id computed from their participants, and
 * folds rows into one chained digest. Both constructors share one sort and deduplication, so order
 * and repeats in the incoming ids do not matter.
 */
#include "qorvat/conversation/conversation.hpp"

#include <algorithm>

#include "primitives/blake3.hpp"
#include "qorvat/conversation/row_payload.hpp"
#include "qorvat/types/friendship_chains.hpp"

namespace qorvat::conversation {

Conversation Conversation::with_token(const Id32& token, std::span<const Id32> ids) {
  Conversation c;
  c.participants.assign(ids.begin(), ids.end());
  std::ranges::sort(c.participants);
  c.participants.erase(std::unique(c.participants.begin(), c.participants.end()), c.participants.end());
  c.token = token;
  c.keyed_by_token = true;
  return c;
}

Conversation Conversation::from_participants(std::span<const Id32> ids) {
  Conversation c = with_token({}, ids);
  // Computed only after with_token has normalised the list, so {B, A, B} and {A, B} get the same
  // id.
  c.token = types::compute_friendship_id(c.participants);
  c.keyed_by_token = false;
  return c;
}

RowDigest conversation_row_digest(Conversation& conversation) {
  // A cached digest is returned without looking at the rows, so code that changes rows must reset
  // it.
  if (conversation.row_digest) return *conversation.row_digest;
  RowDigest d;
  for (const auto& row : conversation.rows) {
    if (row.control || row.deleted) continue;
    std::array<std::uint8_t, 40> leaf_input{};
    base::store_u64_le(leaf_input.data(), static_cast<std::uint64_t>(row.timestamp));
    const auto payload_hash = primitives::blake3(row_payload_bytes(row));
    std::copy(payload_hash.begin(), payload_hash.end(), leaf_input.begin() + 8);
    const auto leaf = primitives::blake3(leaf_input);
    // Hashing the previous digest before the leaf makes row order count.
    std::array<std::uint8_t, 64> link{};
    std::copy(d.digest.begin(), d.digest.end(), link.begin());
    std::copy(leaf.begin(), leaf.end(), link.begin() + 32);
    d.digest = primitives::blake3(link);
    ++d.count;
  }
  conversation.row_digest = d;
  return d;
}

}  // namespace qorvat::conversation
