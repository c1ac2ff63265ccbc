/*
 * Maps 40 bytes onto the two alphabets in one pure function, so fixed bytes give fixed
 * credentials, and feeds it random bytes for real ones.
 */
#include "qorvat/network/wfd/wfd_credentials.hpp"

#include "base/secret.hpp"
#include "primitives/random.hpp"

namespace qorvat::network {

WfdCredentials wfd_credentials_from(std::span<const std::uint8_t, kWfdSsidDraws + kWfdPskDraws> random) {
  WfdCredentials c;
  c.ssid = kWfdSsidPrefix;
  // 32 divides 256, so masking makes every letter equally likely.
  for (std::size_t i = 0; i < kWfdSsidDraws; ++i) c.ssid.push_back(kWfdSsidAlphabet[random[i] & 31]);
  for (std::size_t i = kWfdSsidDraws; i < random.size(); ++i) c.psk.push_back(kWfdPskAlphabet[random[i] % 62]);
  return c;
}

WfdCredentials wfd_generate_credentials() {
  base::Secret<kWfdSsidDraws + kWfdPskDraws> random;  // wiped when done: it spells the passphrase
  primitives::random_bytes(random.span());
  return wfd_credentials_from(random.span());
}

}  // namespace qorvat::network
