/*
 * Builds a one-section QXD document with a given creation time and signs it in two passes. The
 * document is first built with its signature slot empty and hashed, then the signature over that
 * hash is written into the slot.
 */
#include "service_client/signed_request.hpp"

#include "base/fatal.hpp"
#include "primitives/blake3.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/signatures.hpp"
#include "qxd/value.hpp"

namespace service_client {

std::expected<base::Bytes, ZemkError> build_signed_qxd(std::string_view section, qxd::FieldPairs fields,
                                                       const qxd::DeviceKeys& signer, std::int64_t created_ticks) {
  const auto key = signer.ed25519_public_key();
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(created_ticks)));
  // The signer's key goes in before the build, so the signed digest covers it too.
  builder.with_signer(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.begin(), key.end())));
  builder.add_section_fields(section, std::move(fields));
  // The build fills the provenance hash; the signature slot still holds zeros,
  // so the document's own digest is what the signature covers.
  auto doc = builder.build();
  if (!doc) return std::unexpected(ZemkError::network("Build QXD: " + doc.error()));
  const auto digest = primitives::blake3(*doc);
  const qxd::EggList eggs = signer.sign_ed25519_egg(digest);
  // The span below takes 64 bytes from a raw pointer, so the length must be settled here first.
  base::ensure(eggs.size() == 1 && eggs[0].scheme == qxd::scheme_ed25519 && eggs[0].signature.size() == 64,
               "signature operation failed");
  // This changes the document in place: its hash no longer equals the signed digest unless the
  // slot is zeroed again.
  if (auto filled = qxd::fill_signature(*doc, std::span<const std::uint8_t, 64>(eggs[0].signature.data(), 64));
      !filled) {
    return std::unexpected(ZemkError::network("Fill signature: " + filled.error()));
  }
  return std::move(*doc);
}

}  // namespace service_client
