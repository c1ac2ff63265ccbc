/*
 * Handles clutch key sets: copies or views their public parts, reads a short tag from an HQC key,
 * and wipes secrets in place.
 */
#include "qorvat/types/clutch_keys.hpp"

#include "qorvat/types/clutch_secrets_wipe.hpp"

#include "base/wipe_whole.hpp"

namespace qorvat::types {

ClutchPublicKeys public_half(const ClutchKeypairs& set) {
  ClutchPublicKeys out;
  out.prior = set.prior;
  for (std::size_t i = 0; i < kClutchPairs; ++i) out.keys[i] = set.pairs[i].public_key;
  out.x25519 = set.x25519_public;
  out.braid = set.braid;
  return out;
}

// Only the secrets are wiped; the public keys, `prior` and `braid` stay readable afterwards.
void zeroize_clutch_keypairs(ClutchKeypairs& set) noexcept {
  base::wipe(set.x25519_secret.span());
  for (ClutchKeyPair& pair : set.pairs) base::wipe_whole(pair.secret_key);
}

// The views refer to the bytes in `keys`, which must outlive them. The values are given by
// position, so their order has to match the members of ClutchPublicKeyViews.
ClutchPublicKeyViews public_key_views(const ClutchPublicKeys& keys) {
  using A = ClutchAlgorithm;
  return ClutchPublicKeyViews{
      keys.x25519,
      keys.key(A::p384),      keys.key(A::secp256k1), keys.key(A::p256),      keys.key(A::p521),
      keys.key(A::frodo976),  keys.key(A::frodo1344), keys.key(A::ntru701),   keys.key(A::sntrup761),
      keys.key(A::mlkem1024), keys.key(A::mceliece460896), keys.key(A::hqc256),
  };
}

std::uint64_t hqc_prefix(base::ByteView hqc_public_key) {
  if (hqc_public_key.size() < 8) return 0;
  std::uint64_t v = 0;
  // The first byte is the lowest: a key starting 01 02 followed by six zero bytes gives 0x0201, or
  // 513.
  for (std::size_t i = 0; i < 8; ++i) v |= std::uint64_t{hqc_public_key[i]} << (8 * i);
  return v;
}

void wipe_clutch_secrets(ClutchSecrets& s) noexcept {
  for (base::SecretBytes& secret : s.secrets) base::wipe_whole(secret);
  base::wipe(s.x25519.span());
}

}  // namespace qorvat::types
