/*
 * Derives 32-byte secrets with BLAKE3 from a purpose tag, a version byte and the inputs in fixed
 * order. The tags keep results for different purposes apart even when the same secret goes in.
 * Changing a tag, kVersion or the order of inputs changes the derived keys, and data sealed under
 * the old ones no longer opens.
 */
#include "zemk/epoch_seal.hpp"

#include "primitives/blake3.hpp"

namespace zemk {

namespace {

constexpr std::uint8_t kVersion = 1;

// A hasher started with `tag` and the version byte.
primitives::Blake3 tagged(std::string_view tag) {
  primitives::Blake3 h;
  h.update(base::as_bytes(tag)).update(base::ByteView(&kVersion, 1));
  return h;
}

base::Secret<32> finish(primitives::Blake3& h) {
  // The plain digest is wiped once the Secret holds its own copy, so no second copy stays on the
  // stack.
  auto digest = h.finalize();
  base::Secret<32> key(digest);
  base::wipe(std::span<std::uint8_t>(digest));
  return key;
}

}  // namespace

base::Secret<32> epoch_seal_key(std::span<const std::uint8_t, 32> epoch_secret, std::string_view label) {
  primitives::Blake3 h = tagged("QORVAT_FLEET_EPOCH_SEAL_v");
  h.update(epoch_secret).update(base::as_bytes(label));
  return finish(h);
}

base::Secret<32> epoch_custody_key(std::span<const std::uint8_t, 32> fleet_key) {
  primitives::Blake3 h = tagged("QORVAT_FLEET_EPOCH_CUSTODY_v");
  h.update(fleet_key);
  return finish(h);
}

base::Secret<32> hash_fleet_epoch(std::span<const std::uint8_t, 32> previous, std::span<const std::uint8_t, 32> root,
                                  std::span<const std::uint8_t, 32> fleet_key, std::uint64_t fe, std::uint64_t ek) {
  primitives::Blake3 h = tagged("QORVAT_FLEET_EPOCH_v");
  h.update(previous).update(root).update(fleet_key);
  std::uint8_t numbers[16];
  for (int i = 0; i < 8; ++i) {
    // Both numbers are written low byte first on any host: fe = 258 gives 2, 1 and six zeros in
    // bytes 0 to 7, and ek fills bytes 8 to 15.
    numbers[i] = static_cast<std::uint8_t>(fe >> (8 * i));
    numbers[8 + i] = static_cast<std::uint8_t>(ek >> (8 * i));
  }
  h.update(base::ByteView(numbers, sizeof numbers));
  return finish(h);
}

base::Secret<32> chain_sync_key(std::span<const std::uint8_t, 32> epoch_secret) {
  return epoch_seal_key(epoch_secret, "chain_sync");
}

}  // namespace zemk
