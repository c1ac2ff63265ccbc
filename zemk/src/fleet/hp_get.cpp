/*
 * Fetches something the service keeps under an hp, by request name, and separates "nothing there"
 * from failure: "not_found" gives an empty optional, other refusals and transport errors give an
 * error. The reply body is handed on undecoded for the caller to read.
 */
#include "base/format.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {


std::expected<std::optional<HttpReply>, HpGetError> zemk_hp_get(const ZemkEndpoint& endpoint, std::string_view name,
                                                                const Key32& hp, base::Clock& clock) {
  const auto fail = [](std::string message) { return std::unexpected(HpGetError{std::move(message), std::nullopt}); };
  qxd::QxdSection section{std::string(name)};
  section.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  auto doc = service_client::build_stamped_request(std::move(section), clock);
  if (!doc) return fail(std::move(doc.error()));
  auto reply = service_client::zemk_request(endpoint, *doc);
  if (!reply) return fail(std::move(reply.error()));
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    if (refusal->reason == "not_found") return std::optional<HttpReply>();
    std::string message = base::format("zemk {} {}: {}", name, refusal->reason, refusal->detail);
    // The refusal travels with the message so that a caller can sort it further, as the fleet_get
    // path does. Errors made by fail carry none.
    return std::unexpected(HpGetError{std::move(message), std::move(*refusal)});
  }
  if (!service_client::zemk_status_ok(reply->status)) return fail(service_client::zemk_transport_status_text(reply->status));
  return std::optional<HttpReply>(std::move(*reply));
}

const base::Bytes* first_blob_field(const std::vector<qxd::QxdField>& fields) {
  for (const qxd::QxdField& f : fields) {
    if (f.name != "bl") continue;
    // The first "bl" field decides; a later one is not tried when its value is missing or not a
    // ge. The returned pointer refers into fields and lasts no longer than they do.
    if (f.values.empty() || f.values.front().kind() != qxd::Kind::ge) return nullptr;
    return f.values.front().bytes_payload();
  }
  return nullptr;
}

}  // namespace zemk
