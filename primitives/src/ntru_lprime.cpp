/*
 * Adapts NTRU LPRime 761 to raw functions with an int status, which is always 0 here.
 */
#include "primitives/ntru_lprime.hpp"

#include "pqkem/ntru_lprime.hpp"

namespace primitives::detail {

namespace lpr = pqkem::lpr;
// These tie the descriptor's sizes to the implementation's constants; the functions below receive
// bare pointers and cannot detect a short buffer.
static_assert(ntrulpr761.public_key_size == lpr::public_key_bytes);
static_assert(ntrulpr761.secret_key_size == lpr::secret_key_bytes);
static_assert(ntrulpr761.ciphertext_size == lpr::ciphertext_bytes);
static_assert(ntrulpr761.shared_secret_size == lpr::shared_secret_bytes);

int ntrulpr761_keypair(std::uint8_t* pk, std::uint8_t* sk) {
  lpr::keypair(pk, sk);
  return 0;
}
int ntrulpr761_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  lpr::encaps(ct, ss, pk);
  return 0;
}
int ntrulpr761_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  lpr::decaps(ss, ct, sk);
  return 0;
}

}  // namespace primitives::detail
