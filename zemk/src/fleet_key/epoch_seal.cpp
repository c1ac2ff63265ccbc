#include "zemk/epoch_seal.hpp"

#include "primitives/blake3.hpp"

namespace zemk {

base::Secret<32> epoch_seal_key(std::span<const std::uint8_t, 32> epoch_secret, std::string_view label) {
  static constexpr std::string_view kTag = "QORVAT_FLEET_EPOCH_SEAL_v";
  static constexpr std::uint8_t kVersion = 1;
  primitives::Blake3 h;
  h.update(base::as_bytes(kTag)).update(base::ByteView(&kVersion, 1)).update(epoch_secret);
  h.update(base::as_bytes(label));
  auto digest = h.finalize();
  base::Secret<32> key(digest);
  base::wipe(std::span<std::uint8_t>(digest));
  return key;
}

base::Secret<32> chain_sync_key(std::span<const std::uint8_t, 32> epoch_secret) {
  return epoch_seal_key(epoch_secret, "chain_sync");
}

}  // namespace zemk
