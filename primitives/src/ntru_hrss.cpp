/*
 * Adapts NTRU-HRSS-701 to raw functions with an int status, which is always 0 here.
 */
#include "primitives/ntru_hrss.hpp"

#include "pqkem/ntru_hrss.hpp"

namespace primitives::detail {

namespace hrss = pqkem::hrss;
// Callers size their buffers from the descriptor and pass no lengths, so it must match the
// implementation's own constants or the calls would overrun.
static_assert(ntru_hrss_701.public_key_size == hrss::public_key_bytes);
static_assert(ntru_hrss_701.secret_key_size == hrss::secret_key_bytes);
static_assert(ntru_hrss_701.ciphertext_size == hrss::ciphertext_bytes);
static_assert(ntru_hrss_701.shared_secret_size == hrss::shared_secret_bytes);

int ntruhrss701_keypair(std::uint8_t* pk, std::uint8_t* sk) {
  hrss::keypair(pk, sk);
  return 0;
}
int ntruhrss701_encapsulate(std::uint8_t* ct, std::uint8_t* ss, const std::uint8_t* pk) {
  hrss::encaps(ct, ss, pk);
  return 0;
}
int ntruhrss701_decapsulate(std::uint8_t* ss, const std::uint8_t* ct, const std::uint8_t* sk) {
  hrss::decaps(ss, ct, sk);
  return 0;
}

}  // namespace primitives::detail
