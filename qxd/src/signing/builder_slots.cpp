// The builder's signature-slot setters.

#include "qxd/builder.hpp"
#include "qxd/egg_list.hpp"
#include "qxd/signing.hpp"

namespace qxd {

// Reserves the signature as an egg list with its final schemes and lengths but zeroed signatures,
// so signing can overwrite it without shifting a byte. One 64-byte slot encodes to 1 + 1 + 4 + 64
// = 70 bytes.
QxdBuilder& QxdBuilder::with_eggs(QxdType signer, std::span<const EggSlot> slots) {
  add_rolling_hash = false;
  signer_pubkey = std::move(signer);
  EggList eggs;
  eggs.reserve(slots.size());
  for (const auto& s : slots) eggs.push_back(Egg{s.scheme, base::Bytes(s.length, 0)});
  base::Bytes list = encode_egg_list(eggs);
  signature = SignatureSlot{QxdType::bytes(Kind::gm, list), list};
  return *this;
}

// Takes a finished signature, so unlike with_eggs nothing is left to fill in after the build.
QxdBuilder& QxdBuilder::with_signature(std::span<const std::uint8_t, 32> public_key,
                                       std::span<const std::uint8_t, 64> sig) {
  signer_pubkey = QxdType::bytes(Kind::ke, base::Bytes(public_key.begin(), public_key.end()));
  base::Bytes raw(sig.begin(), sig.end());
  signature = SignatureSlot{QxdType::bytes(Kind::ge, raw), raw};
  add_rolling_hash = false;
  return *this;
}

}  // namespace qxd

namespace qxd {

// Changes the caller's builder. The same mask chooses the reserved slots and the eggs made,
// because signing fails if count, scheme or length differ.
std::expected<base::Bytes, SignedBuildError> build_signed_with_eggs(QxdBuilder& builder, const DeviceKeys& keys,
                                                                    std::uint16_t mask) {
  const auto pub = keys.ed25519_public_key();
  builder.with_eggs(QxdType::bytes(Kind::ke, base::Bytes(pub.begin(), pub.end())), egg_slots_for_mask(mask));
  auto doc = builder.build_document();
  if (!doc) return std::unexpected(SignedBuildError{SignedBuildError::Step::build, std::move(doc.error())});
  if (auto signed_doc = sign_built_document(*doc, keys, mask); !signed_doc) {
    return std::unexpected(SignedBuildError{SignedBuildError::Step::sign, std::move(signed_doc.error())});
  }
  // doc->bytes is a member, so without the move it would be copied.
  return std::move(doc->bytes);
}

}  // namespace qxd
