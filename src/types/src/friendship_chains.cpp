#include "qorvat/types/friendship_chains.hpp"

#include <algorithm>
#include <string_view>

#include "base/bytes.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

constexpr std::string_view kTokenTag = "QORVAT_CONVERSATION_TOKEN_v\x01";
constexpr std::string_view kEraTagTag = "QORVAT_ERA_TAG_v\x01";

}  // namespace

Id32 conversation_token(std::span<const Id32> ids) {
  std::vector<Id32> sorted(ids.begin(), ids.end());
  std::sort(sorted.begin(), sorted.end());
  base::Bytes input(kTokenTag.begin(), kTokenTag.end());
  for (const auto& id : sorted) input.insert(input.end(), id.begin(), id.end());
  return crypto::hardened_hash(input);
}

std::uint32_t era_tag_of_key(std::span<const std::uint8_t, 32> key) {
  base::SecretBytes input(kEraTagTag.size() + key.size());
  std::copy(kEraTagTag.begin(), kEraTagTag.end(), input.begin());
  std::copy(key.begin(), key.end(), input.begin() + kEraTagTag.size());
  const auto h = crypto::hardened_hash(base::ByteView(input.data(), input.size()));
  return base::load_u32_le(h.data());
}

std::optional<std::uint32_t> era_tag(const FriendshipChains& chains) {
  if (!chains.lane_root) return std::nullopt;
  return era_tag_of_key(chains.lane_root->span());
}

}  // namespace qorvat::types
