/*
 * Seals a payload to one device's public keys and opens it on that device. Both directions derive
 * the wrap key from the fresh secret of a key encapsulation together with the device, era and
 * salt, so all four must match for the box to open. Failure is reported as an empty optional,
 * without a reason.
 */
#include "qorvat/groups/era_wraps.hpp"

#include <array>

#include "primitives/blake3.hpp"
#include "primitives/random.hpp"
#include "primitives/seal_box.hpp"
#include "qorvat/crypto/clutch/era_exchange.hpp"

namespace qorvat::groups {

types::EraKeyMaterial bundle_public_keys(const BundleRecord& bundle) {
  return types::EraKeyMaterial{bundle.b_mlkem, bundle.b_x, bundle.b_hqc};
}

base::Secret<32> molecule_wrap_key(const base::Secret<32>& fresh, const Id32& device, std::uint64_t era,
                                   const Id32& salt) {
  static const primitives::Blake3DeriveContext context("qorvat.molecule.wrap.v1");
  // The 104 bytes are the fresh secret at 0, the device at 32, the era at 64 as eight
  // little-endian bytes, and the salt at 72. Era 258, for example, is written as 02 01 and six
  // zero bytes. Moving a field changes the derived key, and wraps sealed earlier would no longer
  // open.
  base::Secret<104> material;
  std::uint8_t* p = material.span().data();
  std::copy(fresh.span().begin(), fresh.span().end(), p);
  std::copy(device.begin(), device.end(), p + 32);
  for (std::size_t i = 0; i < 8; ++i) p[64 + i] = static_cast<std::uint8_t>(era >> (8 * i));
  std::copy(salt.begin(), salt.end(), p + 72);
  return primitives::blake3_derive_key(context, material.span());
}

std::optional<MoleculeWrap> seal_molecule_wrap(const types::EraKeyMaterial& public_keys, std::uint8_t set,
                                               const Id32& device, std::uint64_t era, const Id32& salt,
                                               base::ByteView plaintext) {
  std::optional<types::EraEncapsulation> enc = crypto::clutch::encapsulate_era_fresh(public_keys, set);
  if (!enc) return std::nullopt;
  const base::Secret<32> key = molecule_wrap_key(enc->fresh, device, era, salt);
  std::array<std::uint8_t, primitives::kSealNonceSize> nonce{};
  // A new nonce is drawn for each wrap. The opening side is handed no separate nonce, so it has to
  // travel inside the sealed bytes.
  primitives::draw_random(nonce);
  MoleculeWrap wrap{std::move(enc->answer), base::SecretBytes(plaintext.size() + kWrapOverhead)};
  if (!primitives::seal_box_into(key.span(), nonce, plaintext, {}, wrap.sealed)) return std::nullopt;
  return wrap;
}

std::optional<base::SecretBytes> open_molecule_wrap(const types::KemSet& entry, const Id32& named,
                                                    const types::EraKeyMaterial& kem, const Id32& own_device,
                                                    std::uint64_t era, const Id32& salt, base::ByteView sealed) {
  // The length check also keeps the size subtraction below from wrapping around to a huge value.
  if (entry.bundle_id != named || sealed.size() < kWrapOverhead) return std::nullopt;
  const std::optional<base::Secret<32>> fresh = crypto::clutch::decapsulate_era_fresh(entry, kem);
  if (!fresh) return std::nullopt;
  const base::Secret<32> key = molecule_wrap_key(*fresh, own_device, era, salt);
  base::SecretBytes plain(sealed.size() - kWrapOverhead);
  if (!primitives::open_box_into(key.span(), sealed, {}, plain)) return std::nullopt;
  return plain;
}

}  // namespace qorvat::groups
