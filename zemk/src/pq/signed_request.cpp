/*
 * Builds a document from one section, signs it with the device's keys and sends it to the
 * endpoint, returning either the reply or an error text.
 */
#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {

std::expected<HttpReply, std::string> send_device_signed_request(const ZemkEndpoint& endpoint,
                                                                 const DeviceSigner& signer, qxd::QxdSection section,
                                                                 std::string_view name, base::Clock& clock) {
  // Requests carry Ed25519 and, with the full key set, Falcon-512; never SPHINCS+.
  qxd::QxdBuilder b(clock);
  b.add_section(std::move(section));
  auto signed_doc = qxd::build_signed_with_eggs(b, signer, qxd::egg_scheme_mask(signer));
  if (!signed_doc) {
    // The text names the request and the stage that failed, so a build error can be told from a
    // signing error. Nothing has been sent at this point.
    const char* step = signed_doc.error().step == qxd::SignedBuildError::Step::build ? "build" : "sign";
    return std::unexpected(base::format("{} {}: {}", name, step, signed_doc.error().text));
  }
  return service_client::zemk_request(endpoint, *signed_doc);
}

}  // namespace zemk
