// The fake service's answers to a device's own calls: the status page, the
// inbox drain, the doorbell and the diagnostic log upload; and the request
// observer.

#include "first_value.hpp"
#include "primitives/ed25519.hpp"
#include "zemk/testing/fake_zemk_service.hpp"

namespace zemk::testing {
namespace {

using detail::first_value;
using detail::wrapped32;

}  // namespace

// Answers "/status" with a plain "ok" body and gives other paths an empty 404. The path is
// compared whole, so "/status?x" is a 404 as well. Both outcomes are reported to the observer.
service_client::PostResult FakeZemkService::get(std::string_view path, std::chrono::milliseconds) {
  service_client::PostResult result = service_client::HttpReply{{}, 404};
  if (path == "/status") {
    constexpr std::string_view ok = "ok";
    result = service_client::HttpReply{base::Bytes(ok.begin(), ok.end()), 200};
  }
  report("GET " + std::string(path), 0, result);
  return result;
}

void FakeZemkService::observe(Observer observer) {
  std::lock_guard lock(mu_);
  observer_ = std::move(observer);
}

// Turns one outcome into a Served entry. No reply at all gives status 0 and "no reply"; a refusal
// gives its status and the reason read from its body. A GET of an unknown path has no body, so it
// shows 404 with an empty reason.
void FakeZemkService::report(std::string operation, std::size_t bytes, const service_client::PostResult& result) const {
  Observer observer;
  {
    std::lock_guard lock(mu_);
    // The observer is copied out and called after the lock is released, so it can call methods of
    // the service that take mu_, such as rings().
    observer = observer_;
  }
  if (!observer) return;
  Served served{operation.empty() ? std::string("(unreadable)") : std::move(operation), bytes, 0, {}};
  if (!result) {
    served.reason = "no reply";
  } else {
    served.status = result->status;
    if (!service_client::zemk_status_ok(result->status) && !result->body.empty()) {
      if (auto refusal = service_client::read_zemk_reply(result->body, service_key_)) served.reason = refusal->reason;
    }
  }
  observer(served);
}

namespace {

// Queued records (wrapped values of encoding 'r') leave as one value, back to
// back, as the service sends them; other values follow as they were queued.
std::vector<qxd::QxdType> joined_event_records(std::vector<qxd::QxdType> events) {
  // For example, record "ab", another value, then record "cd" become record "abcd" followed by the
  // other value.
  std::vector<qxd::QxdType> out;
  std::optional<base::Bytes> records;
  for (qxd::QxdType& e : events) {
    const auto* w = e.get_if<qxd::Wrapped>();
    if (w == nullptr || w->algorithm != 'r') {
      out.push_back(std::move(e));
      continue;
    }
    // The optional tells "no records" from "records with no bytes": a single empty record still
    // leaves as one empty value.
    if (!records) records.emplace();
    records->insert(records->end(), w->bytes.begin(), w->bytes.end());
  }
  if (records) out.insert(out.begin(), qxd::QxdType::v('r', std::move(*records)));
  return out;
}

}  // namespace

void FakeZemkService::queue_inbox_event(const Key32& hp, qxd::QxdType event) {
  std::lock_guard lock(mu_);
  inboxes_[hp].push_back(std::move(event));
}

// Draining empties the inbox: a second drain gets an ack without an events field, the same as an
// inbox that never had one. Membership is checked first, so a refused caller leaves the queue
// untouched.
service_client::HttpReply FakeZemkService::inbox_drain(const ServiceRequest& request) {
  const qxd::QxdType* hp_value = first_value(request.section, "hp");
  const auto hp = hp_value ? qxd::bytes32_of(*hp_value, qxd::Kind::hP) : std::nullopt;
  if (!hp) return refuse(reason::bad_request, "inbox_drain needs hp");
  if (auto refusal = require_member(request, *hp)) return *refusal;
  qxd::QxdSection ack("inbox_drain_ack");
  auto it = inboxes_.find(*hp);
  if (it != inboxes_.end()) {
    // The queue is moved from here, so its entry must be erased straight after; a leftover entry
    // would make the next drain send an empty events field.
    ack.add_field("events", joined_event_records(std::move(it->second)));
    inboxes_.erase(it);
  }
  return reply(std::move(ack));
}

std::vector<Key32> FakeZemkService::rings() const {
  std::lock_guard lock(mu_);
  return rings_;
}

// The target is recorded without looking up whether such a device exists. For timestamp and
// signature this handler asks just that they are present. Repeated rings are kept in order, one
// entry each.
service_client::HttpReply FakeZemkService::ring(const ServiceRequest& request) {
  if (!request.signer) return refuse(reason::bad_request, "ring must be signed");
  const auto target = wrapped32(first_value(request.section, "target"), 'r');
  if (!target || !first_value(request.section, "timestamp") || !first_value(request.section, "signature")) {
    return refuse(reason::bad_request, "ring needs target, timestamp and signature");
  }
  rings_.push_back(*target);
  qxd::QxdSection ack("ring_ack");
  constexpr std::string_view ok = "ok";
  ack.add_value("rung", qxd::QxdType::v('r', base::Bytes(ok.begin(), ok.end())));
  return reply(std::move(ack));
}

std::optional<base::Bytes> FakeZemkService::diagnostic_log(const Key32& tag) const {
  std::lock_guard lock(mu_);
  auto it = diagnostic_logs_.find(tag);
  if (it == diagnostic_logs_.end()) return std::nullopt;
  return it->second;
}

// The signature covers the 32-byte tag, not the data, and is checked with the key that signed the
// request. The log stays sealed as it came, and a second upload under the same tag replaces it.
service_client::HttpReply FakeZemkService::log_put(const ServiceRequest& request) {
  if (!request.signer) return refuse(reason::bad_request, "log_put must be signed");
  const auto tag = wrapped32(first_value(request.section, "tag"), 'r');
  const qxd::QxdType* signature = first_value(request.section, "signature");
  const qxd::QxdType* data = first_value(request.section, "data");
  const auto* sealed = data ? data->get_if<qxd::Wrapped>() : nullptr;
  // The kind test on the signature must come before the verification below, which dereferences its
  // bytes.
  if (!tag || !signature || signature->kind() != qxd::Kind::ge || !sealed || sealed->algorithm != 'e') {
    return refuse(reason::bad_request, "log_put needs tag, signature and data");
  }
  if (!primitives::ed25519_verify(*request.signer, *tag, *signature->bytes_payload())) {
    return refuse(reason::bad_request, "tag signature does not verify");
  }
  diagnostic_logs_[*tag] = sealed->bytes;
  return reply(qxd::QxdSection("log_put_ack"));
}

}  // namespace zemk::testing
