#include "service_client/signed_request.hpp"

#include "base/format.hpp"
#include "qxd/signing.hpp"

namespace service_client {

std::expected<base::Bytes, ZemkError> build_signed_qxd(std::string_view section, qxd::FieldPairs fields,
                                                       const qxd::DeviceKeys& signer, base::Clock& clock) {
  constexpr std::uint16_t kEd25519Only = 1;
  qxd::QxdBuilder builder(clock);
  builder.add_section_fields(section, std::move(fields));
  auto signed_doc = qxd::build_signed_with_eggs(builder, signer, kEd25519Only);
  if (!signed_doc) {
    const bool build = signed_doc.error().step == qxd::SignedBuildError::Step::build;
    return std::unexpected(
        ZemkError::network(base::format("{} QXD: {}", build ? "Build" : "Sign", signed_doc.error().text)));
  }
  return std::move(*signed_doc);
}

}  // namespace service_client
