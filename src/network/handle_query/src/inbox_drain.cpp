#include "qorvat/network/handle_query/inbox_drain.hpp"

#include "base/format.hpp"
#include "logging/log.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::network {

namespace {
constexpr std::string_view kOperation = "inbox_drain";
}  // namespace

InboxDrainResult drain_inbox(const service_client::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                             const std::array<std::uint8_t, 32>& hp, base::Clock& clock) {
  qxd::QxdSection request{std::string(kOperation)};
  request.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  auto reply = ::zemk::send_device_signed_request(endpoint, signer, std::move(request), kOperation, clock);
  if (!reply) return std::unexpected(std::move(reply.error()));
  // Verified once, for the refusal and for the answer.
  auto section = service_client::verify_zemk_response(reply->body, endpoint.service_key);
  if (auto refusal = section ? service_client::zemk_refusal_of(*section) : std::nullopt) {
    return std::unexpected(base::format("zemk {} {}: {}", kOperation, refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected(service_client::zemk_transport_status_text(reply->status));
  }
  if (!section) return std::unexpected(std::move(section.error()));
  InboxEvents out;
  for (const qxd::QxdField& f : section->fields) {
    if (f.name != "events") continue;
    out.events = f.values;
    break;
  }
  return out;
}

void inbox_drain_main(base::Sender<InboxDrainResult> results, std::array<std::uint8_t, 32> identity,
                      ::zemk::DeviceSigner signer, service_client::ZemkEndpoint endpoint, base::Clock& clock) {
  InboxDrainResult drained = drain_inbox(endpoint, signer, identity, clock);
  if (!drained) {
    logging::log_record(logging::Level::info, "INBOX: drain failed: {}", {logging::LogValue::of_text(drained.error())});
  }
  (void)results.send(std::move(drained));
}

}  // namespace qorvat::network
