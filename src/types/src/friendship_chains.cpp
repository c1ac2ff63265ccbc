#include "qorvat/types/friendship_chains.hpp"

#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "primitives/blake3.hpp"
#include "lane_columns.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

constexpr std::string_view kTokenTag = "QORVAT_CONVERSATION_TOKEN_v\x01";
constexpr std::string_view kFriendshipTag = "QORVAT_FRIENDSHIP_v\x02";
constexpr std::string_view kEraTagTag = "QORVAT_ERA_TAG_v\x01";
constexpr std::string_view kLineageTag = "QORVAT_ERA_LINEAGE_v\x01";
constexpr std::string_view kAnchorTag = "QORVAT_ANCHOR_v\x02";
constexpr std::size_t kKeptDatalessLanes = 8;

std::vector<Id32> sorted_ids(std::span<const Id32> ids) {
  std::vector<Id32> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  return sorted;
}

// hardened_hash of the tag and the key; the input copy is wiped.
Id32 hardened_of_key(std::string_view tag, std::span<const std::uint8_t, 32> key) {
  base::SecretBytes input(tag.size() + key.size());
  std::copy(tag.begin(), tag.end(), input.begin());
  std::copy(key.begin(), key.end(), input.begin() + static_cast<std::ptrdiff_t>(tag.size()));
  return crypto::hardened_hash(base::ByteView(input.data(), input.size()));
}

}  // namespace

FriendshipChains make_friendship_chains(const Id32& friendship_id, std::vector<Id32> participants,
                                        std::optional<Id32> last_sent_hash, std::optional<Id32> last_received_weave,
                                        std::vector<PendingRow> pending_rows, std::optional<Id32> last_sent_weave,
                                        std::optional<Id32> last_incorporated_hp) {
  FriendshipChains c;
  c.friendship_id = friendship_id;
  c.participants = std::move(participants);
  c.token = conversation_token(c.participants);
  c.last_sent_hash = last_sent_hash;
  c.last_received_weave = last_received_weave;
  c.pending_rows = std::move(pending_rows);
  c.last_sent_weave = last_sent_weave;
  c.last_incorporated_hp = last_incorporated_hp;
  return c;
}

Id32 conversation_token(std::span<const Id32> ids) {
  base::Bytes input(kTokenTag.begin(), kTokenTag.end());
  for (const auto& id : sorted_ids(ids)) input.insert(input.end(), id.begin(), id.end());
  return crypto::hardened_hash(input);
}

Id32 compute_friendship_id(std::span<const Id32> ids) {
  primitives::Blake3 h;
  h.update(base::as_bytes(kFriendshipTag));
  for (const auto& id : sorted_ids(ids)) h.update(id);
  const auto digest = h.finalize();
  Id32 out;
  std::copy_n(digest.begin(), 32, out.begin());
  return out;
}

Id32 molecule_token_key(const Id32& id) {
  const auto key = primitives::blake3_derive_key("qorvat.molecule.token.v1", id);
  Id32 out;
  std::copy_n(key.data(), 32, out.begin());
  return out;
}

std::uint32_t era_tag_of_key(std::span<const std::uint8_t, 32> key) {
  const auto h = hardened_of_key(kEraTagTag, key);
  return base::load_u32_le(h.data());
}

std::optional<std::uint32_t> era_tag(const FriendshipChains& chains) {
  if (!chains.lane_root) return std::nullopt;
  return era_tag_of_key(chains.lane_root->span());
}

std::optional<Id32> era_lineage_hash(const std::optional<Id32>& stored, const Key32* key) {
  if (stored) return stored;
  if (!key) return std::nullopt;
  return hardened_of_key(kLineageTag, key->span());
}

void mark_changed(FriendshipChains& chains, base::Clock& clock) {
  chains.mutated_osc = qxd::OrvenTime::now(clock);
  chains.change_counter += 1;
}

bool set_pending_era(FriendshipChains& chains, PendingEra pending, base::Clock& clock) {
  if (chains.pending && chains.pending->root == pending.root) return false;
  chains.pending = std::move(pending);
  mark_changed(chains, clock);
  return true;
}

Id32 anchor_hash(const Id32& label, const Lane& lane) {
  const std::size_t half = kLaneWindowBytes / 2;
  const base::ByteView window(lane.window.data(), lane.window.size());
  const auto newer = primitives::blake3(window.size() >= kLaneWindowBytes ? window.subspan(half, half) : window);
  primitives::Blake3 h;
  h.update(base::as_bytes(kAnchorTag)).update(label).update(newer);
  const auto digest = h.finalize();
  Id32 out;
  std::copy_n(digest.begin(), 32, out.begin());
  return out;
}

void set_molecule_roster(FriendshipChains& chains, base::ByteView roster, base::Clock& clock) {
  if (!chains.group) return;
  if (std::equal(roster.begin(), roster.end(), chains.molecule_roster.begin(), chains.molecule_roster.end())) return;
  chains.molecule_roster.assign(roster.begin(), roster.end());
  mark_changed(chains, clock);
}

std::size_t drop_dataless_lanes(FriendshipChains& chains, base::Clock& clock) {
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < chains.lane_labels.size(); ++i) {
    const bool received = i < chains.last_received_time.size() && chains.last_received_time[i].has_value();
    if (received) continue;
    if (chains.our_label && chains.lane_labels[i] == *chains.our_label) continue;
    candidates.push_back(i);
  }
  if (candidates.size() <= kKeptDatalessLanes) return 0;
  const std::size_t removed = candidates.size() - kKeptDatalessLanes;
  // Highest index first, so the lower indices stay valid.
  for (std::size_t k = removed; k-- > 0;) detail::erase_lane(chains, candidates[k]);
  mark_changed(chains, clock);
  return removed;
}

}  // namespace qorvat::types
