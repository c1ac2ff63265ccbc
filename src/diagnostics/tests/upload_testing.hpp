#pragma once
// Helpers of the diagnostics upload tests: a device signer, an HTTP transport
// that records requests and plays scripted replies, and readers of the request
// documents.

#include <deque>
#include <mutex>

#include "primitives/ed25519.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/signer.hpp"
#include "service_client/transport.hpp"
#include "zemk/device_signer.hpp"

namespace qorvat::testing {

// The device's signer over its Ed25519 key alone.
inline std::shared_ptr<const zemk::DeviceSigner> make_signer(std::uint8_t fill) {
  std::array<std::uint8_t, 32> seed{};
  seed.fill(fill);
  return std::make_shared<const zemk::DeviceSigner>(
      zemk::DeviceSigner::ed25519_only(primitives::Ed25519KeyPair::from_seed(seed)));
}

// Replies in order; a failure stands for a request that did not come back.
class ScriptedTransport final : public service_client::ZemkTransport {
 public:
  using Reply = std::expected<service_client::HttpReply, service_client::TransportFailure>;

  std::deque<Reply> replies;
  std::vector<base::Bytes> requests;
  std::vector<std::chrono::milliseconds> timeouts;

  std::expected<service_client::HttpReply, service_client::TransportFailure> post(
      base::ByteView body, std::chrono::milliseconds timeout) override {
    requests.emplace_back(body.begin(), body.end());
    timeouts.push_back(timeout);
    if (replies.empty()) return std::unexpected(service_client::TransportFailure{});
    auto reply = std::move(replies.front());
    replies.pop_front();
    return reply;
  }
};

inline base::Bytes error_reply(std::string reason, std::optional<std::string> detail) {
  qxd::FieldPairs fields = {{"reason", qxd::QxdType::x(std::move(reason))}};
  if (detail) fields.emplace_back("detail", qxd::QxdType::x(std::move(*detail)));
  return qxd::QxdBuilder().add_section_fields("error", std::move(fields)).build().value();
}

inline qxd::QxdSection first_section(base::ByteView doc) {
  auto header = qxd::QxdHeader::parse(doc);
  if (!header) return qxd::QxdSection("<unreadable>");
  auto section = qxd::QxdSection::parse_at(header->toc, doc, header->header_length);
  return section ? std::move(*section) : qxd::QxdSection("<unreadable>");
}

inline const qxd::QxdType* field_value(const qxd::QxdSection& s, std::string_view name) {
  for (const auto& f : s.fields) {
    if (f.name == name && !f.values.empty()) return &f.values[0];
  }
  return nullptr;
}

}  // namespace qorvat::testing
