#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {

std::expected<HttpReply, std::string> send_device_signed_request(const ZemkEndpoint& endpoint,
                                                                 const DeviceSigner& signer, qxd::QxdSection section,
                                                                 std::string_view name, base::Clock& clock) {
  // Requests carry Ed25519 and, with the full key set, Falcon-512; never SPHINCS+.
  const std::uint16_t mask = qxd::egg_scheme_mask(signer);
  const auto pub = signer.ed25519_public_key();
  qxd::QxdBuilder b(clock);
  b.with_eggs(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(pub.begin(), pub.end())), qxd::egg_slots_for_mask(mask));
  b.add_section(std::move(section));
  auto doc = b.build();
  if (!doc) return std::unexpected(base::format("{} build: {}", name, doc.error()));
  auto signed_doc = qxd::sign_document_with_eggs(std::move(*doc), signer, mask);
  if (!signed_doc) return std::unexpected(base::format("{} sign: {}", name, signed_doc.error()));
  return qorvat::network::http::zemk_request(endpoint, *signed_doc);
}

}  // namespace zemk
