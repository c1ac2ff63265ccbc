/*
 * Asks the discovery service for an identity's waiting events and hands any bind attempts to a
 * channel. A signed request goes out, the reply is verified with the service key, and the events
 * value is cut into fixed-size records. inbox_drain_main runs this once and turns the outcome into
 * a message, silence or a log line. An empty list stands for several harmless cases: no events
 * field, no whole record, or a refusal because the identity is not a member.
 */
#include "qorvat/network/handle_query/inbox_drain.hpp"

#include <algorithm>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "qxd/builder.hpp"
#include "qxd/signing.hpp"
#include "service_client/http_reasons.hpp"
#include "zemk/fleet_service.hpp"

namespace qorvat::network {

namespace {
constexpr std::string_view kOperation = "inbox_drain";
constexpr std::uint8_t kEventsEncoding = 'r';

std::string kind_text(std::uint8_t kind) {
  // Kind 0 gives "bind_attempt"; a byte of 7 gives "kind_7", so unknown kinds are kept and not
  // dropped.
  return kind == 0 ? std::string("bind_attempt") : "kind_" + std::to_string(kind);
}
}  // namespace

std::vector<BindAttempt> parse_bind_attempts(base::ByteView events) {
  std::vector<BindAttempt> out;
  out.reserve(events.size() / kBindAttemptSize);
  // The bound asks for a whole record. With 150 bytes, records start at 0 and 73; a third would
  // need 219, so the last 4 bytes are left out.
  for (std::size_t at = 0; at + kBindAttemptSize <= events.size(); at += kBindAttemptSize) {
    const std::uint8_t* r = events.data() + at;
    BindAttempt a;
    a.kind = kind_text(r[0]);
    // The layout is 1 + 32 + 32 + 8 = 73 bytes: the kind at 0, the device at 1, the other key at
    // 33 and the number at 65. The offsets and kBindAttemptSize must change together.
    std::copy_n(r + 1, 32, a.device.begin());
    std::copy_n(r + 33, 32, a.attempted_by.begin());
    a.value = base::load_u64_be(r + 65);
    out.push_back(std::move(a));
  }
  return out;
}

std::optional<base::Bytes> read_events_field(std::span<const qxd::QxdField> ack_fields) {
  const auto it = std::find_if(ack_fields.begin(), ack_fields.end(),
                               [](const qxd::QxdField& f) { return f.name == "events"; });
  if (it == ack_fields.end() || it->values.empty()) return std::nullopt;
  const qxd::Wrapped* wrapped = it->values.front().get_if<qxd::Wrapped>();
  // A value of another type or another encoding is treated like a missing field, so drain_inbox
  // reports an empty inbox for it and not an error.
  if (wrapped == nullptr || wrapped->algorithm != kEventsEncoding) return std::nullopt;
  return wrapped->bytes;
}

InboxDrainResult drain_inbox(const service_client::ZemkEndpoint& endpoint, const ::zemk::DeviceSigner& signer,
                             const std::array<std::uint8_t, 32>& hp, base::Clock& clock) {
  using service_client::ZemkError;
  qxd::QxdSection request{std::string(kOperation)};
  request.add_value("hp", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end())));
  qxd::QxdBuilder b(clock);
  // The creation time comes from the endpoint's time base and not straight from the local clock.
  b.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(service_client::zemk_time_base_now(endpoint, clock))));
  b.add_section(std::move(request));
  auto signed_doc = qxd::build_signed_with_eggs(b, signer, qxd::egg_scheme_mask(signer));
  if (!signed_doc) {
    // The step tells the two failures apart: anything but the build step means the document was
    // built and the signing failed.
    const bool built = signed_doc.error().step != qxd::SignedBuildError::Step::build;
    return std::unexpected(ZemkError::network(
        base::format(built ? "Sign inbox_drain: {}" : "Build QXD: {}", signed_doc.error().text)));
  }
  auto reply = service_client::zemk_request(endpoint, *signed_doc);
  if (!reply) return std::unexpected(ZemkError::network(base::format("inbox_drain request failed: {}", reply.error())));
  auto ack = service_client::verify_zemk_response(reply->body, endpoint.service_key);
  // Looked at before the status, because a verified refusal carries a reason that a bare status
  // would hide. An unreadable body yields no refusal here and is reported further down, after the
  // status check.
  if (auto refusal = ack ? service_client::zemk_refusal_of(*ack) : std::nullopt) {
    if (refusal->reason == "not_member") return std::vector<BindAttempt>{};
    return std::unexpected(ZemkError::server_error(base::format("{}: {}", refusal->reason, refusal->detail)));
  }
  // Only a 2xx reply with a readable acknowledgement counts.
  if (!service_client::zemk_status_ok(reply->status)) {
    return std::unexpected(
        ZemkError::server_error(base::format("Server returned {}", service_client::http_status_text(reply->status))));
  }
  if (!ack) return std::unexpected(ZemkError::network(base::format("Parse inbox_drain_ack: {}", ack.error())));
  // A verified reply can still be the answer to something else, so the section name has to match.
  if (ack->name != "inbox_drain_ack") {
    return std::unexpected(ZemkError::network(base::format("Parse inbox_drain_ack: section '{}'", ack->name)));
  }
  auto events = read_events_field(ack->fields);
  if (!events || events->empty()) return std::vector<BindAttempt>{};
  return parse_bind_attempts(*events);
}

void inbox_drain_main(base::Sender<std::vector<BindAttempt>> results, std::array<std::uint8_t, 32> identity,
                      ::zemk::DeviceSigner signer, service_client::ZemkEndpoint endpoint, base::Clock& clock) {
  // Blocks for the whole exchange, which is why it runs as a thread body. The arguments are held
  // by value, apart from the clock, which must outlive the thread.
  InboxDrainResult drained = drain_inbox(endpoint, signer, identity, clock);
  if (!drained) {
    logging::log_record(logging::Level::info, "INBOX: drain failed: {}",
                        {logging::LogValue::of_text(drained.error().display())});
  } else if (!drained->empty()) {
    (void)results.send(std::move(*drained));
  }
}

}  // namespace qorvat::network
