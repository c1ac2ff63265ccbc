/*
 * Uploads one blob under a storage key and turns the service's answer into success or a ZemkError.
 * The key is decoded to its raw bytes, the device signs those, and a section holding key,
 * signature, time, handle proof and data goes to send_device_signed_request together with the same
 * signer and clock. The reply's body is read for a refusal before its transport status is looked
 * at.
 */
#include "zemk/blob_service.hpp"

#include "base/encoding.hpp"
#include "base/format.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {


std::expected<void, service_client::ZemkError> zemk_blob_put(const service_client::ZemkEndpoint& endpoint, std::string_view storage_key,
                                                   base::ByteView bytes, const DeviceSigner& signer, const Key32& hp,
                                                   base::Clock& clock) {
  auto slot = base::base64url_decode(storage_key);
  // Decoding can succeed with the wrong length, so both cases are caught here with their own text:
  // 43 unpadded base64url characters carry 32 bytes, while 22 carry 16 and give "16 bytes, not
  // 32".
  if (!slot || slot->size() != 32) {
    return std::unexpected(service_client::ZemkError::network(
        base::format("Invalid storage key: {}", slot ? base::format("{} bytes, not 32", slot->size()) : slot.error())));
  }
  const auto signature = signer.ed25519().sign(*slot);
  qxd::QxdSection section("blob_put");
  section.add_value("key", qxd::QxdType::d(std::string(storage_key)));
  section.add_value("signature", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(signature.begin(), signature.end())));
  section.add_value("timestamp", qxd::QxdType::e(qxd::OrvenTime::e6(qxd::OrvenTime::now(clock))));
  section.add_value("handle_proof", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  section.add_value("data", qxd::QxdType::v('e', base::Bytes(bytes.begin(), bytes.end())));

  auto reply = send_device_signed_request(endpoint, signer, std::move(section), "blob_put", clock);
  if (!reply) return std::unexpected(service_client::ZemkError::network(base::format("PUT request failed: {}", reply.error())));
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    const std::string text = base::format("{}: {}", refusal->reason, refusal->detail);
    // These two reasons become unauthorized so that a caller can tell them from the other
    // refusals.
    if (refusal->reason == "replay" || refusal->reason == "slot_owned") {
      return std::unexpected(service_client::ZemkError::unauthorized(text));
    }
    return std::unexpected(service_client::ZemkError::server_error(text));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected(service_client::ZemkError::server_error(base::format("transport {}", reply->status)));
  }
  return {};
}

}  // namespace zemk
