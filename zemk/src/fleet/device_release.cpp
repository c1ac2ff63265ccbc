/*
 * Asks the service to release a device from the identity whose hp it names. Both 32-byte keys
 * travel in one section, the request goes out signed by the given signer, and the reply counts as
 * success only when it holds no refusal and its status is ok.
 */
#include "zemk/device_release.hpp"

#include "base/format.hpp"

namespace zemk {

qxd::QxdSection device_release_section(const Key32& hp, const Key32& device) {
  qxd::QxdSection section("device_release");
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  section.add_value("rd", qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(device.begin(), device.end())));
  return section;
}

std::expected<void, std::string> release_device(const ZemkEndpoint& endpoint, const DeviceSigner& signer,
                                                const Key32& hp, const Key32& device, base::Clock& clock) {
  auto reply = send_device_signed_request(endpoint, signer, device_release_section(hp, device), "device_release", clock);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // The refusal is looked for before the status, so the caller gets the service's own reason and
  // detail where there is one, not just a status text.
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    return std::unexpected(base::format("zemk device_release {}: {}", refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected(service_client::zemk_transport_status_text(reply->status));
  }
  return {};
}

}  // namespace zemk
