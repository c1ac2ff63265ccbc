#include "qorvat/network/http/signed_request.hpp"

#include "base/format.hpp"
#include "qxd/signing.hpp"

namespace qorvat::network::http {

std::expected<base::Bytes, ZemkError> build_signed_qxd(std::string_view section, qxd::FieldPairs fields,
                                                       const qxd::DeviceKeys& signer, base::Clock& clock) {
  constexpr std::uint16_t kEd25519Only = 1;
  const auto key = signer.ed25519_public_key();
  qxd::QxdBuilder builder(clock);
  builder.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.begin(), key.end())),
                    qxd::egg_slots_for_mask(kEd25519Only));
  builder.add_section_fields(section, std::move(fields));
  auto doc = builder.build();
  if (!doc) return std::unexpected(ZemkError::network(base::format("Build QXD: {}", doc.error())));
  auto signed_doc = qxd::sign_document_with_eggs(std::move(*doc), signer, kEd25519Only);
  if (!signed_doc) return std::unexpected(ZemkError::network(base::format("Sign QXD: {}", signed_doc.error())));
  return std::move(*signed_doc);
}

}  // namespace qorvat::network::http
