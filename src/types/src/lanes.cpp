#include "qorvat/types/lanes.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/fatal.hpp"
#include "lane_columns.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

constexpr std::string_view kLaneTag = "QORVAT_LANE_v\x01";
constexpr std::string_view kAdvanceTag = "QORVAT_ADVANCE_v\x01";
constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kHalfWindow = kLaneWindowBytes / 2;
// Keys 256 to 510 after the shift: the 255 newest keys before the advance.
constexpr std::size_t kCarriedBytes = kHalfWindow - kKeyBytes;

struct SelectedEra {
  const Key32* root = nullptr;
  std::uint32_t tag = 0;
};

std::optional<SelectedEra> select_era(const FriendshipChains& c, std::uint8_t selector) {
  if (selector == kCurrentEra) {
    if (!c.lane_root) return std::nullopt;
    return SelectedEra{&*c.lane_root, *era_tag(c)};
  }
  if (selector == kRetiredEra) {
    if (!c.retired) return std::nullopt;
    return SelectedEra{&c.retired->root, c.retired->tag};
  }
  if (!c.pending) return std::nullopt;
  return SelectedEra{&c.pending->root, c.pending->tag};
}

void put_u32_le(base::SecretBytes& out, std::size_t value) {
  std::uint8_t b[4];
  base::store_u32_le(b, static_cast<std::uint32_t>(value));
  out.insert(out.end(), b, b + 4);
}

}  // namespace

bool open_lane(FriendshipChains& chains, const Id32& label, std::uint8_t selector) {
  if (detail::find_lane(chains, label)) return true;
  const auto era = select_era(chains, selector);
  if (!era) return false;

  detail::LaneEntry e;
  e.label = label;
  e.lane.window.assign(kLaneWindowBytes, 0);
  primitives::Blake3()
      .update(base::as_bytes(kLaneTag))
      .update(era->root->span())
      .update(label)
      .finalize(std::span<std::uint8_t>(e.lane.window.data() + kHalfWindow, kHalfWindow));
  e.anchor = anchor_hash(label, e.lane);
  e.era_tag = era->tag;
  detail::append_lane(chains, std::move(e));
  return true;
}

std::int64_t advance_ticks(const qxd::OrvenTime& stamp) {
  switch (stamp.backing()) {
    case qxd::OrvenTime::Backing::e5: return stamp.as_e5();
    case qxd::OrvenTime::Backing::e6: return stamp.as_e6();
    case qxd::OrvenTime::Backing::e7: return static_cast<std::int64_t>(static_cast<std::uint64_t>(stamp.as_e7()));
    case qxd::OrvenTime::Backing::f5:
    case qxd::OrvenTime::Backing::f6: return 0;
  }
  return 0;
}

void advance_lane(FriendshipChains& chains, const Id32& label, const qxd::OrvenTime& stamp,
                  std::span<const base::ByteView> parts, base::ByteView data, base::Clock& clock) {
  mark_changed(chains, clock);
  const auto at = detail::find_lane(chains, label);
  if (!at || *at >= chains.lanes.size()) return;
  Lane& lane = chains.lanes[*at];
  base::ensure(lane.window.size() == kLaneWindowBytes, "lane window is not 512 keys");
  std::uint8_t* w = lane.window.data();
  std::memmove(w, w + kKeyBytes, kLaneWindowBytes - kKeyBytes);

  std::size_t size = kAdvanceTag.size() + 8 + 4 + kCarriedBytes + 4 + data.size();
  for (const auto& part : parts) size += 4 + part.size();
  base::SecretBytes input;
  input.reserve(size);
  input.insert(input.end(), kAdvanceTag.begin(), kAdvanceTag.end());
  std::uint8_t ticks[8];
  base::store_u64_le(ticks, static_cast<std::uint64_t>(advance_ticks(stamp)));
  input.insert(input.end(), ticks, ticks + 8);
  put_u32_le(input, parts.size());
  for (const auto& part : parts) {
    put_u32_le(input, part.size());
    input.insert(input.end(), part.begin(), part.end());
  }
  input.insert(input.end(), w + kHalfWindow, w + kLaneWindowBytes - kKeyBytes);
  put_u32_le(input, data.size());
  input.insert(input.end(), data.begin(), data.end());

  auto key = crypto::hardened_hash(base::ByteView(input.data(), input.size()));
  std::copy(key.begin(), key.end(), w + kLaneWindowBytes - kKeyBytes);
  base::wipe(key);
  lane.stamp = stamp;
  if (*at < chains.positions.size()) ++chains.positions[*at];
}

const Lane* lane_of(const FriendshipChains& chains, const Id32& label) {
  const auto at = detail::find_lane(chains, label);
  if (!at || *at >= chains.lanes.size()) return nullptr;
  return &chains.lanes[*at];
}

std::optional<Key32> newest_key_of(const FriendshipChains& chains, const Id32& label) {
  const Lane* lane = lane_of(chains, label);
  if (!lane || lane->window.size() != kLaneWindowBytes) return std::nullopt;
  return Key32(std::span<const std::uint8_t, 32>(lane->window.data() + kLaneWindowBytes - kKeyBytes, kKeyBytes));
}

std::optional<std::uint64_t> position_of(const FriendshipChains& chains, const Id32& label) {
  const auto at = detail::find_lane(chains, label);
  if (!at || *at >= chains.positions.size()) return std::nullopt;
  return chains.positions[*at];
}

base::ByteView last_ident_of(const FriendshipChains& chains, const Id32& label) {
  const auto at = detail::find_lane(chains, label);
  if (!at || *at >= chains.last_ident.size()) return {};
  return chains.last_ident[*at];
}

namespace {

std::optional<std::uint64_t> lane_era_tag(const FriendshipChains& chains, const Id32& label) {
  const auto at = detail::find_lane(chains, label);
  if (!at || *at >= chains.era_tags.size()) return std::nullopt;
  return chains.era_tags[*at];
}

}  // namespace

std::uint8_t braid_for(const FriendshipChains& chains, const Id32& label) {
  const auto t = lane_era_tag(chains, label);
  if (!t) return chains.braid;
  if (const auto current = era_tag(chains); current && *t == *current) return chains.braid;
  if (!chains.retired || *t != chains.retired->tag) return chains.braid;
  return chains.retired->braid;
}

bool lane_in_current_era(const FriendshipChains& chains, const Id32& label) {
  const auto t = lane_era_tag(chains, label);
  const auto current = era_tag(chains);
  return t && current && *t == *current;
}

EraStatus peer_era_status(const FriendshipChains& chains, const Id32& label) {
  const auto t = lane_era_tag(chains, label);
  if (!t) return EraStatus::none;
  if (const auto current = era_tag(chains); current && *t == *current) return EraStatus::current;
  if (chains.retired && *t == chains.retired->tag) return EraStatus::retired;
  if (chains.pending && *t == chains.pending->tag) return EraStatus::pending;
  return EraStatus::none;
}

EraStatus era_status_from_tag(EraStatus status, std::optional<std::uint32_t> tag, const FriendshipChains& chains) {
  if (status != EraStatus::none) return status;
  if (!tag) return EraStatus::current;
  if (const auto current = era_tag(chains); current && *tag == *current) return EraStatus::current;
  if (chains.pending && *tag == chains.pending->tag) return EraStatus::pending;
  if (chains.retired && *tag == chains.retired->tag) return EraStatus::retired;
  return EraStatus::none;
}

}  // namespace qorvat::types
