/*
 * Reads the stored chains of one friendship from the vault, decodes them and prunes lanes that
 * hold no data before returning them. The pruning touches the returned value alone: nothing is put
 * back into the vault here.
 */
#include "qorvat/groups/lane_gc.hpp"

#include <string>

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "qorvat/types/chains_codec.hpp"
#include "yelb/contexts.hpp"

namespace qorvat::groups {

std::expected<types::FriendshipChains, yelb::YelbError> gc_retired_lanes_at_load(const types::Id32& id,
                                                                                 yelb::DeviceVault& vault,
                                                                                 base::Clock& clock) {
  auto stored = vault.get(yelb::record_entry_key("chains", id));
  if (!stored) return std::unexpected(stored.error());
  // The read has two layers: the outer one carries a vault error, the inner one is empty when the
  // key has no entry. A missing entry is reported as a parse error that names the id by its first
  // 8 bytes, 16 hex digits.
  if (!*stored) {
    return std::unexpected(yelb::YelbError::parse(
        base::format("No chains found for friendship {}", base::to_hex(base::ByteView(id).first(8)))));
  }
  auto chains = types::decode_friendship_chains(**stored, clock);
  if (!chains) return std::unexpected(yelb::YelbError::parse(std::move(chains.error())));
  if (const std::size_t pruned = types::drop_dataless_lanes(*chains, clock); pruned > 0) {
    logging::log_record(logging::Level::info,
                        "LANE: load-time GC pruned {} retired lane(s) from {} ({} bytes on disk before the trim)",
                        {logging::LogValue::of_unsigned(pruned),
                         logging::LogValue::of_text(base::to_hex(base::ByteView(id).first(4))),
                         logging::LogValue::of_unsigned((*stored)->size())});
  }
  return std::move(*chains);
}

}  // namespace qorvat::groups
