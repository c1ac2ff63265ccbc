#include "qorvat/types/party.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/secret.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "primitives/x25519.hpp"
#include "qorvat/crypto/hardened_hash.hpp"

namespace qorvat::types {
namespace {

constexpr std::string_view kSiblingPartyTag = "QORVAT_SIBLING_PARTY_v\x01";
constexpr std::string_view kStrandTag = "QORVAT_STRAND_v\x01";
constexpr std::string_view kFriendshipDhTag = "QORVAT_FRIENDSHIP_DH_v1";
constexpr std::string_view kSIdTag = "QORVAT_S_ID_v0";

}  // namespace

Id32 sibling_party_id(std::span<const std::uint8_t, 32> key) {
  return primitives::Blake3().update(base::as_bytes(kSiblingPartyTag)).update(key).finalize();
}

std::uint32_t s_id_tag(std::span<const std::uint8_t, 32> value) {
  std::array<std::uint8_t, kSIdTag.size() + 32> input{};
  std::copy(kSIdTag.begin(), kSIdTag.end(), input.begin());
  std::copy(value.begin(), value.end(), input.begin() + kSIdTag.size());
  auto digest = primitives::blake3(input);
  base::wipe(input);
  const std::uint32_t tag = base::load_u32_le(digest.data());
  base::wipe(digest);
  return tag;
}

std::optional<Id32> party_id(IdentityValues& identity, bool sibling) {
  if (sibling) {
    if (!identity.fleet_party_id) return std::nullopt;
    return sibling_party_id(*identity.fleet_party_id);
  }
  if (!identity.user_identity_seed) return std::nullopt;
  const Key32& seed = *identity.user_identity_seed;
  if (!identity.seed_key || !(identity.seed_key->seed == seed)) {
    const auto pair = primitives::Ed25519KeyPair::from_seed(seed.span());
    identity.seed_key = IdentityValues::SeedKey{seed, pair.public_key()};
  }
  return identity.seed_key->public_key;
}

std::uint32_t remote_participant_count(const Contact& contact, const Id32& id) {
  if (contact.sibling_conversation_id) return contact.sibling_participant_count;
  return contact.identity_key != id ? 1 : 0;
}

Id32 strand_hash(std::uint64_t time, base::ByteView bytes) {
  base::SecretBytes input(kStrandTag.begin(), kStrandTag.end());
  input.resize(kStrandTag.size() + 12);
  base::store_u64_le(input.data() + kStrandTag.size(), time);
  base::store_u32_le(input.data() + kStrandTag.size() + 8, static_cast<std::uint32_t>(bytes.size()));
  input.insert(input.end(), bytes.begin(), bytes.end());
  return crypto::hardened_hash(base::ByteView(input.data(), input.size()));
}

std::optional<Key32> friendship_dh(std::span<const std::uint8_t, 32> our_seed,
                                   std::span<const std::uint8_t, 32> their_public) {
  const auto their_x = primitives::ed25519_public_to_x25519(their_public);
  if (!their_x) return std::nullopt;
  // The first half of SHA-512 of the seed, clamped: the X25519 secret of our key.
  const auto our_x = primitives::ed25519_secret_to_x25519(primitives::Ed25519KeyPair::from_seed(our_seed));
  const auto shared = primitives::x25519(our_x.span(), *their_x);
  if (!shared) return std::nullopt;  // an all-zero secret is refused here
  auto digest = primitives::Blake3().update(base::as_bytes(kFriendshipDhTag)).update(shared->span()).finalize();
  Key32 out(std::span<const std::uint8_t, 32>(digest.data(), 32));
  base::wipe(digest);
  return out;
}

}  // namespace qorvat::types
