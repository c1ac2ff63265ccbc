/*
 * Persists the fleet key and two records about it in the vault, as three entries whose names
 * derive from one base name: the raw 32-byte key, an 8-byte revision floor and a flat list of
 * excluded device keys. The exclusions come from walking the fleet chain against its current
 * members.
 */
#include <algorithm>

#include "zemk/fleet_key.hpp"

namespace zemk {

std::expected<std::optional<FleetKey>, yelb::YelbError> FleetKeyStore::key() const {
  auto stored = vault_.get(vault_.named_key(name_));
  if (!stored) return std::unexpected(stored.error());
  std::optional<FleetKey> out;
  if (*stored && (*stored)->size() == 32) out.emplace(std::span<const std::uint8_t, 32>((*stored)->data(), 32));
  // The key is built first, then the buffer is wiped so the raw bytes do not linger in it.
  if (*stored) base::wipe(**stored);
  return out;
}

std::expected<void, yelb::YelbError> FleetKeyStore::put_key(const FleetKey& key) {
  return vault_.put(vault_.named_key(name_), base::ByteView(key.data(), 32));
}

std::uint64_t FleetKeyStore::revision_floor() const {
  auto stored = vault_.get(vault_.named_key(name_ + ".revision"));
  // A failed read, a missing entry and a wrong size all give 0.
  if (!stored || !*stored || (*stored)->size() != 8) return 0;
  return base::ByteReader(**stored).u64_be().value_or(0);
}

void FleetKeyStore::raise_revision_floor(std::uint64_t revision) {
  if (revision <= revision_floor()) return;
  base::ByteWriter w;
  w.u64_be(revision);
  (void)vault_.put(vault_.named_key(name_ + ".revision"), w.view());
}

std::vector<Key32> FleetKeyStore::minted_exclusions() const {
  std::vector<Key32> out;
  auto stored = vault_.get(vault_.named_key(name_ + ".excluded"));
  if (!stored || !*stored) return out;
  // A trailing piece under 32 bytes is ignored: 70 bytes give two keys and 6 are left over.
  for (std::size_t at = 0; at + 32 <= (*stored)->size(); at += 32) {
    Key32 k;
    std::copy_n((*stored)->begin() + static_cast<std::ptrdiff_t>(at), 32, k.begin());
    out.push_back(k);
  }
  return out;
}

std::expected<void, yelb::YelbError> FleetKeyStore::set_minted_exclusions(std::span<const Key32> devices) {
  base::Bytes bytes;
  for (const Key32& k : devices) bytes.insert(bytes.end(), k.begin(), k.end());
  return vault_.put(vault_.named_key(name_ + ".excluded"), bytes);
}

// Lists each device once, in the order the chain first brought it in; a device that was added
// again and is still unlocked is not listed.
std::vector<Key32> fleet_exclusions(const FoldedFleetChain& chain, std::span<const Key32> locked_out) {
  const std::vector<Key32> current = unlocked_members(chain.fold, locked_out);
  std::vector<Key32> out;
  for (const FleetOp& op : chain.ops) {
    if (op.kind != FleetOpKind::genesis && op.kind != FleetOpKind::add) continue;
    if (std::find(current.begin(), current.end(), op.device) != current.end()) continue;
    if (std::find(out.begin(), out.end(), op.device) != out.end()) continue;
    out.push_back(op.device);
  }
  return out;
}

}  // namespace zemk
