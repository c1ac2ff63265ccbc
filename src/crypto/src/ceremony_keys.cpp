/*
 * Wipes an ephemeral key set; the vectors need wipe_whole because a shrunk one keeps key bytes
 * past its size, which the fixed-size secret cannot.
 */
#include "qorvat/crypto/ceremony_keys.hpp"

namespace qorvat::crypto {

void zeroize_key_material(EphemeralKeySet& keys) noexcept {
  for (auto& buffer : keys.byte_keys) base::wipe_whole(buffer);
  base::wipe_whole(keys.word_key);
  base::wipe(keys.x25519_secret.span());
}

}  // namespace qorvat::crypto
