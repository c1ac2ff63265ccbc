/*
 * Holds the steps of a ZEMK call: pick a client, build the request document, send it, verify the
 * reply against the pinned service key, and recognise a refusal in it. The steps are separate, so
 * a caller joins them itself: zemk_request returns a reply that nobody has verified yet. Most
 * failures come back as text for display.
 */
#include "service_client/zemk_calls.hpp"

#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/utf8.hpp"
#include "qxd/builder.hpp"
#include "qxd/header.hpp"
#include "qxd/orven_time.hpp"
#include "service_client/request_frame.hpp"

namespace service_client {

std::string ZemkError::display() const {
  switch (kind) {
    case Kind::Network: return "Network error: " + text;
    case Kind::NotFound: return "Blob not found";
    case Kind::Unauthorized: return "Unauthorized: " + text;
    case Kind::ServerError: return "Server error: " + text;
  }
  // Reached only when kind holds a value outside the enumerators.
  return text;
}

// Sets no signer, unlike build_signed_qxd.
std::expected<base::Bytes, std::string> build_stamped_request(qxd::QxdSection section, base::Clock& clock) {
  qxd::QxdBuilder b(clock);
  b.add_section(std::move(section));
  auto doc = b.build();
  if (!doc) return std::unexpected("zemk request build: " + doc.error());
  return std::move(*doc);
}

// A client made by the factory is owned by the result and goes with it. Without a factory the
// owner is null and the pointer borrows the endpoint's transport, which must then outlive the
// call. A failing factory is an error, with no fallback to the shared transport.
std::expected<CallClient<ZemkTransport>, std::string> blocking_client_for_call(const ZemkEndpoint& endpoint) {
  if (endpoint.blocking_for_call) {
    auto made = endpoint.blocking_for_call();
    if (!made) return std::unexpected(std::move(made.error()));
    // Taken before the move: braces evaluate left to right, so made->get() after std::move would
    // give null.
    ZemkTransport* raw = made->get();
    return CallClient<ZemkTransport>{std::move(*made), raw};
  }
  base::ensure(endpoint.transport != nullptr, "a service call needs a transport");
  return CallClient<ZemkTransport>{nullptr, endpoint.transport};
}

// Follows the same ownership rules as blocking_client_for_call.
std::expected<CallClient<AsyncZemkTransport>, std::string> async_client_for_call(const ZemkEndpoint& endpoint) {
  if (endpoint.async_for_call) {
    auto made = endpoint.async_for_call();
    if (!made) return std::unexpected(std::move(made.error()));
    AsyncZemkTransport* raw = made->get();
    return CallClient<AsyncZemkTransport>{std::move(*made), raw};
  }
  base::ensure(endpoint.async_transport != nullptr, "an async service call needs a transport");
  return CallClient<AsyncZemkTransport>{nullptr, endpoint.async_transport};
}

std::int64_t zemk_time_base_now(const ZemkEndpoint& endpoint, base::Clock& clock) {
  return endpoint.time_base ? endpoint.time_base() : qxd::OrvenTime::now(clock);
}

// Uses the endpoint's shared transport even when a per-call factory is set, and passes the reply's
// HTTP status on without judging it.
std::expected<HttpReply, std::string> zemk_request(const ZemkEndpoint& endpoint, base::ByteView document) {
  base::ensure(endpoint.transport != nullptr, "a service call needs a transport");
  auto reply = zemk_post(zemk_request_builder(*endpoint.transport, kZemkRequestTimeout), document).send();
  if (!reply) return std::unexpected(describe_zemk_error(reply.error()));
  return std::move(*reply);
}

std::expected<qxd::QxdSection, std::string> verify_zemk_response(base::ByteView reply,
                                                                 const qxd::PinnedKey& service_key) {
  // The header comes first because it says where the section lies; if it fails against the pinned
  // key, the section isn't read.
  auto header = qxd::parse_verified_header(reply, service_key);
  if (!header) return std::unexpected("zemk response verification: " + header.error());
  auto section = qxd::QxdSection::parse_at(header->toc, reply, header->header_length);
  if (!section) return std::unexpected("zemk section: " + section.error());
  return std::move(*section);
}

// An empty result means either that the reply didn't verify or that it holds no refusal, so it
// must not be taken for success.
std::optional<ZemkRefusal> read_zemk_reply(base::ByteView reply, const qxd::PinnedKey& service_key) {
  auto section = verify_zemk_response(reply, service_key);
  if (!section) return std::nullopt;
  return zemk_refusal_of(*section);
}

// A refusal needs a section named "error" with a textual "reason". A missing or non-text "detail"
// becomes an empty string, but without a reason the whole section yields nothing.
std::optional<ZemkRefusal> zemk_refusal_of(const qxd::QxdSection& section) {
  if (section.name != "error") return std::nullopt;
  auto text_of = [&](std::string_view name) -> std::optional<std::string> {
    for (const qxd::QxdField& f : section.fields) {
      if (f.name != name) continue;
      // The first field of the name decides: if it is empty or not text, a later duplicate isn't
      // tried.
      if (f.values.empty()) return std::nullopt;
      const qxd::QxdType& v = f.values.front();
      // This check must precede the dereference below, which relies on the value being text.
      if (v.kind() != qxd::Kind::x && v.kind() != qxd::Kind::a) return std::nullopt;
      return *v.text_payload();
    }
    return std::nullopt;
  };
  auto reason = text_of("reason");
  if (!reason) return std::nullopt;
  return ZemkRefusal{base::clip_outside_text(std::move(*reason)),
                     base::clip_outside_text(text_of("detail").value_or(std::string()))};
}

std::string zemk_transport_status_text(std::uint16_t status) { return base::format("ZEMK transport {}", status); }

}  // namespace service_client
