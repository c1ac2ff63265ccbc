#pragma once
// Signing a built document in place: the provenance hash is filled if it is still
// a placeholder, the document is signed with every scheme the signer reserved an
// egg for, and the egg list is written into the reserved slot.
//
// Builders follow one pattern: mask = egg_scheme_mask(installed keys) when the
// installed key set is the signer's, else 1; QxdBuilder::with_eggs(signer,
// egg_slots_for_mask(mask)); build; sign_qxd_document.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/signer.hpp"

namespace qxd {

// Egg lengths by scheme: Ed25519 64, Falcon-512 666, SPHINCS+ 7856.
inline constexpr std::size_t egg_length_for_scheme[3] = {64, 666, 7856};

// 1 without post-quantum keys; otherwise the bundle's schemes, limited to bits 0
// and 1: documents carry Ed25519 and Falcon-512 eggs, never SPHINCS+.
std::uint16_t egg_scheme_mask(const DeviceKeys& keys);
// One slot per set bit of schemes 0, 1 and 2, ascending; other bits are ignored.
std::vector<EggSlot> egg_slots_for_mask(std::uint16_t mask);

// Signs with the device's key set `installed` (null: none) when its Ed25519 key
// is `signer_public_key`, otherwise with the Ed25519 key of `signer_seed` (wiped
// after use).
std::expected<base::Bytes, std::string> sign_qxd_document(base::Bytes doc,
                                                          std::span<const std::uint8_t, 32> signer_public_key,
                                                          std::span<const std::uint8_t, 32> signer_seed,
                                                          const DeviceKeys* installed);

std::expected<base::Bytes, std::string> sign_document_with_eggs(base::Bytes doc, const DeviceKeys& keys,
                                                                std::uint16_t mask);
// The same in place, with the slots and eggs the built document's header holds
// (no walk over the header); a header laid out otherwise is signed as above.
std::expected<void, std::string> sign_built_document(BuiltDocument& doc, const DeviceKeys& keys, std::uint16_t mask);
// Reserves `keys`' Ed25519 key and one egg per scheme of `mask` in `builder`'s
// header, builds and signs. The error tells which of the two steps failed.
struct SignedBuildError {
  enum class Step : std::uint8_t { build, sign } step;
  std::string text;
};
std::expected<base::Bytes, SignedBuildError> build_signed_with_eggs(QxdBuilder& builder, const DeviceKeys& keys,
                                                                    std::uint16_t mask);

std::expected<base::Bytes, std::string> sign_document_with_keys(base::Bytes doc,
                                                                const primitives::Ed25519KeyPair& key);

}  // namespace qxd
