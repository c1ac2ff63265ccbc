/*
 * Builds a new contact from a handle, its proof, a device key and the clock, deriving the party
 * key from the handle alone.
 */
#include "qorvat/types/contact_record.hpp"

#include <algorithm>

#include "base/secret.hpp"

#include "oxq/handle_hash.hpp"
#include "primitives/blake3.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/orven_time.hpp"

namespace qorvat::types {

Id32 handle_party_key(std::string_view handle) {
  oxq::HandleSeed raw = oxq::handle_seed(handle);
  const base::Secret<32> seed{std::span<const std::uint8_t, 32>(raw)};
  // The seed now lives in a Secret, so the plain array is wiped before the key pair is made.
  base::wipe(raw);
  const auto pair = primitives::Ed25519KeyPair::from_seed(seed.span());
  return pair.public_key();
}

Contact init_contact_record(std::string_view handle, std::span<const std::uint8_t, 32> handle_proof,
                            std::span<const std::uint8_t, 32> device_key, base::Clock& clock) {
  Contact c;
  c.identity_key = handle_party_key(handle);
  // The id comes from the device key, not the handle: one handle on two devices gives two ids but
  // the same identity_key.
  c.id = primitives::blake3(base::ByteView(device_key.data(), device_key.size()));
  std::ranges::copy(handle_proof, c.identity_hash.begin());
  std::array<std::uint8_t, 32> device{};
  std::ranges::copy(device_key, device.begin());
  c.pubkey = device;
  c.consent = true;
  c.added = qxd::OrvenTime::now(clock);
  c.roster_updated = qxd::OrvenTime::now(clock);
  return c;
}

}  // namespace qorvat::types
