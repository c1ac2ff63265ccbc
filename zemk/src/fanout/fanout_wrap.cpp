/*
 * Seals the fleet key once per member and lets a member find and open its own copy. Each wrap uses
 * a fresh X25519 key pair, and the shared secret goes with the identity, fingerprint, member and
 * handle seed into a 64-byte hash: half encrypts, half is published as a check value. Opening
 * first judges publisher and revision, then tries the wraps, and finally compares the frame's
 * epoch bundle with the one derived from the recovered key.
 */
#include <algorithm>

#include "base/format.hpp"
#include "primitives/aead.hpp"
#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "primitives/x25519.hpp"
#include "zemk/device_keys.hpp"
#include "zemk/fanout.hpp"

namespace zemk {
namespace {

constexpr std::string_view kWrapTag = "QORVAT_FLEET_FANOUT_v";
// A fixed nonce works because a wrap key encrypts just one message: seal_fanout draws a new
// ephemeral secret for every wrap, and that changes the key.
constexpr std::array<std::uint8_t, 24> kZeroNonce{};

std::span<const std::uint8_t, 32> aead_key_of(const base::Secret<64>& w) {
  return std::span<const std::uint8_t, 32>(w.data(), 32);
}

// Compares bytes 32 to 63 of the wrap key with the check value. Differences are gathered without
// an early exit, so the time taken does not show where the first mismatch lies.
bool check_matches(const base::Secret<64>& w, const Key32& check) {
  std::uint8_t d = 0;
  for (std::size_t i = 0; i < 32; ++i) d |= w[32 + i] ^ check[i];
  return d == 0;
}

}  // namespace

Key32 fleet_key_fingerprint(std::span<const std::uint8_t, 32> fleet_key) {
  const auto fp = primitives::blake3_derive_key("qorvat.fleetkey.fp.v1", fleet_key);
  Key32 out;
  std::copy_n(fp.data(), 32, out.begin());
  return out;
}

// Depends on the fleet key alone, so whoever holds that key can rebuild the bundle; open_fanout
// relies on this to test the frame's header.
KeyBundle epoch_key_bundle(std::span<const std::uint8_t, 32> fleet_key) {
  const auto seed = primitives::blake3_derive_key("QORVAT_FLEET_EPOCH_SIGNING_v1", fleet_key);
  const DeviceKeys keys = derive_device_keys(seed.span());
  return device_key_bundle(keys);
}

// Sealer and opener must feed the same values in the same order, or the check value will not
// match. The inputs after the tag and version byte all have a fixed 32-byte length, so they need
// no separators.
base::Secret<64> fanout_wrap_key(const Key32& hp, const Key32& fingerprint, const Key32& member,
                                 const Key32& ephemeral_public, const Key32& member_x25519,
                                 std::span<const std::uint8_t, 32> shared, const Key32& handle_seed) {
  primitives::Blake3 h;
  const std::uint8_t version = kFanoutVersion;
  h.update(base::as_bytes(kWrapTag)).update(base::ByteView(&version, 1));
  h.update(hp).update(fingerprint).update(member).update(ephemeral_public).update(member_x25519);
  h.update(shared).update(handle_seed);
  base::Secret<64> out;
  h.finalize(out.span());
  return out;
}

// Wraps come out in member order, and a single unusable member key fails the whole call, so a
// caller never gets a list that silently leaves someone out. An empty member list gives an empty
// result.
std::expected<std::vector<FanoutWrap>, std::string> seal_fanout(const Key32& hp,
                                                                std::span<const std::uint8_t, 32> fleet_key,
                                                                std::span<const Key32> members,
                                                                const Key32& handle_seed) {
  const Key32 fingerprint = fleet_key_fingerprint(fleet_key);
  // Every one-time secret in one draw.
  base::SecretBytes ephemeral_secrets(members.size() * 32);
  primitives::random_bytes(ephemeral_secrets);
  const auto ephemerals = primitives::x25519_public_keys(ephemeral_secrets);
  std::vector<FanoutWrap> wraps;
  wraps.reserve(members.size());
  for (std::size_t i = 0; i < members.size(); ++i) {
    const Key32& member = members[i];
    auto member_x = member_x25519(member);
    if (!member_x) return std::unexpected(std::string("fanout: bad member pubkey"));
    // Each member owns one 32-byte stretch of the shared draw: member 2 uses bytes 64 to 95,
    // matching ephemerals[2].
    const std::span<const std::uint8_t, 32> ephemeral_secret(ephemeral_secrets.data() + 32 * i, 32);
    const Key32& ephemeral = ephemerals[i];
    auto shared = primitives::x25519(ephemeral_secret, *member_x);
    if (!shared) return std::unexpected(std::string("fanout: member pubkey is low-order"));
    const auto w = fanout_wrap_key(hp, fingerprint, member, ephemeral, *member_x, shared->span(), handle_seed);
    auto sealed = primitives::aead_seal(primitives::Aead::xchacha20_poly1305, aead_key_of(w), kZeroNonce, fleet_key);
    if (!sealed) return std::unexpected(std::string("fanout: seal failed"));
    FanoutWrap wrap{ephemeral, {}, std::move(*sealed)};
    std::copy_n(w.data() + 32, 32, wrap.check.begin());
    wraps.push_back(std::move(wrap));
  }
  return wraps;
}

// A wrap does not name its member, so each one is tried with the device's own key. Wraps meant for
// others, damaged ones and ones with a wrong key are skipped, and nullopt means none fitted.
std::optional<FleetKey> unwrap_fanout_key(const Key32& hp, const Key32& fingerprint,
                                          std::span<const FanoutWrap> wraps,
                                          const primitives::Ed25519KeyPair& own, const Key32& handle_seed) {
  auto own_x = member_x25519(own.public_key());
  if (!own_x) return std::nullopt;
  const base::Secret<32> own_secret = primitives::ed25519_secret_to_x25519(own);
  for (const FanoutWrap& wrap : wraps) {
    // A low-order ephemeral key gives the all-zero secret, which x25519 refuses.
    auto shared = primitives::x25519(own_secret.span(), wrap.ephemeral);
    if (!shared) continue;
    const auto w = fanout_wrap_key(hp, fingerprint, own.public_key(), wrap.ephemeral, *own_x, shared->span(),
                                   handle_seed);
    // Rejects other members' wraps cheaply, before any decryption is attempted.
    if (!check_matches(w, wrap.check)) continue;
    auto plain = primitives::aead_open(primitives::Aead::xchacha20_poly1305, aead_key_of(w), kZeroNonce, wrap.sealed);
    if (!plain) continue;
    // The span below is built over exactly 32 bytes, so plaintext of another length must be
    // dropped first, and it is wiped because it may still be key material.
    if (plain->size() != 32) {
      base::wipe(*plain);
      continue;
    }
    FleetKey key(std::span<const std::uint8_t, 32>(plain->data(), 32));
    base::wipe(*plain);
    // Ties the key to the frame's header: a wrap that opens but holds a different key than the
    // announced one is passed over.
    if (fleet_key_fingerprint(key.span()) != fingerprint) continue;
    return key;
  }
  return std::nullopt;
}

// Keeps chain order and drops members locked either by the chain or by the caller's own list, so a
// lock the caller knows of counts even when the fold does not show it.
std::vector<Key32> unlocked_members(const FleetFold& fold, std::span<const Key32> locked_out) {
  std::vector<Key32> out;
  for (const Key32& m : fold.members) {
    if (std::find(fold.locked.begin(), fold.locked.end(), m) != fold.locked.end()) continue;
    if (std::find(locked_out.begin(), locked_out.end(), m) != locked_out.end()) continue;
    out.push_back(m);
  }
  return out;
}

std::expected<void, std::string> check_fanout_source(std::uint64_t revision, const Key32& publisher,
                                                     const FanoutTrust& trust) {
  if (std::find(trust.members.begin(), trust.members.end(), publisher) == trust.members.end()) {
    return std::unexpected(std::string("fanout: publisher is not a current member of the fleet — refusing it"));
  }
  // The same revision is accepted again: with a minimum of 7, revision 7 passes and 6 is refused.
  if (revision < trust.min_revision) {
    return std::unexpected(base::format("fanout: revision {} is older than revision {} already seen — refusing it",
                                        revision, trust.min_revision));
  }
  return {};
}

// An empty optional means the source was acceptable but no wrap opened for this device; a refused
// source or a mismatched header is an error.
std::expected<std::optional<FleetKey>, std::string> open_fanout(const Fanout& fanout, const Key32& hp,
                                                                const primitives::Ed25519KeyPair& own,
                                                                const Key32& handle_seed, const FanoutTrust& trust) {
  if (auto source = check_fanout_source(fanout.revision, fanout.publisher, trust); !source) {
    return std::unexpected(source.error());
  }
  auto key = unwrap_fanout_key(hp, fanout.fingerprint, fanout.wraps, own, handle_seed);
  if (!key) return std::optional<FleetKey>();
  // This can only be checked after unwrapping, since the expected bundle is derived from the fleet
  // key itself.
  if (epoch_key_bundle(key->span()) != fanout.epoch_bundle) {
    return std::unexpected(
        std::string("fanout: header epoch bundle does not match the fleet key — tampered header"));
  }
  return std::optional<FleetKey>(std::move(*key));
}

}  // namespace zemk
