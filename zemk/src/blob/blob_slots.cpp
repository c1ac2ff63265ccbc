/*
 * Stores, fetches and deletes blobs in slots named by a base64url storage key. Each call builds
 * one request document, posts it through the shared send helper and sorts the reply into a result
 * or a ZemkError. Put and delete decode the key first, because the device signs the raw 32 bytes
 * as well as the document; fetch sends the key as given and takes no signer. In all three a
 * refusal in the body is examined before the transport status, since it carries a reason and the
 * status is only a number.
 */
#include "zemk/blob_service.hpp"

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "base/format.hpp"
#include "logging/log.hpp"
#include "logging/log_value.hpp"
#include "qxd/builder.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/verified.hpp"
#include "service_client/request_frame.hpp"
#include "service_client/signed_request.hpp"

namespace zemk {
namespace {

using service_client::HttpReply;
using service_client::ZemkEndpoint;
using service_client::ZemkError;

qxd::QxdType key_value(std::string_view storage_key) { return qxd::QxdType::d(std::string(storage_key)); }

// The device's Ed25519 signature of the bare slot id.
qxd::QxdType slot_signature(const DeviceSigner& signer, const Key32& slot) {
  const auto signature = signer.ed25519().sign(slot);
  return qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(signature.begin(), signature.end()));
}

// Only a failed exchange is an error here. A reply with a bad status or a refusal inside still
// comes back as a reply, so each caller has to check both itself; the verb serves only the error
// text.
std::expected<HttpReply, ZemkError> send(service_client::ZemkTransport& client, base::ByteView document,
                                         std::string_view verb) {
  auto reply = service_client::zemk_post(service_client::zemk_request_builder(client, service_client::kBlobCallTimeout),
                                         document)
                   .send();
  if (!reply) {
    return std::unexpected(ZemkError::network(
        base::format("{} request failed: {}", verb, service_client::describe_zemk_error(reply.error()))));
  }
  return std::move(*reply);
}

std::string refusal_text(const service_client::ZemkRefusal& refusal) {
  return base::format("{}: {}", refusal.reason, refusal.detail);
}

std::unexpected<ZemkError> bad_status(std::uint16_t status) {
  return std::unexpected(ZemkError::server_error(base::format("transport {}", status)));
}

}  // namespace

// Accepts exactly 32 decoded bytes. Text that is not base64url and text of another length share
// one error kind but keep separate details, the decoder's message or for example "31 bytes, not
// 32".
std::expected<Key32, ZemkError> decode_storage_key(std::string_view storage_key) {
  auto slot = base::base64url_decode(storage_key);
  if (!slot || slot->size() != 32) {
    return std::unexpected(ZemkError::network(
        base::format("Invalid storage key: {}", slot ? base::format("{} bytes, not 32", slot->size()) : slot.error())));
  }
  // The length check above is what makes this copy fit the fixed array.
  Key32 out;
  std::copy(slot->begin(), slot->end(), out.begin());
  return out;
}

std::string encode_storage_key(const Key32& slot_id) { return base::base64url_encode(slot_id); }

std::expected<void, ZemkError> zemk_blob_put(const ZemkEndpoint& endpoint, std::string_view storage_key,
                                             base::ByteView bytes, const DeviceSigner& signer, const Key32& hp,
                                             base::Clock& clock) {
  auto slot = decode_storage_key(storage_key);
  if (!slot) return std::unexpected(slot.error());
  auto client = service_client::blocking_client_for_call(endpoint);
  if (!client) return std::unexpected(ZemkError::network("Failed to create HTTP client: " + client.error()));
  // Read once and used for both the timestamp field and the document's signing, so the two cannot
  // disagree within one request.
  const std::int64_t now = service_client::zemk_time_base_now(endpoint, clock);
  auto document = service_client::build_signed_qxd(
      "blob_put",
      {{"key", key_value(storage_key)},
       {"signature", slot_signature(signer, *slot)},
       {"timestamp", qxd::QxdType::e(qxd::OrvenTime::e6(now))},
       {"handle_proof", qxd::QxdType::bytes(qxd::Kind::hP, base::Bytes(hp.begin(), hp.end()))},
       {"data", qxd::QxdType::v('e', base::Bytes(bytes.begin(), bytes.end()))}},
      signer, now);
  if (!document) return std::unexpected(document.error());

  auto reply = send(**client, *document, "PUT");
  if (!reply) return std::unexpected(reply.error());
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    // Here "replay" counts as unauthorized along with "slot_owned"; the delete below maps only
    // "slot_owned" that way.
    if (refusal->reason == "replay" || refusal->reason == "slot_owned") {
      return std::unexpected(ZemkError::unauthorized(refusal_text(*refusal)));
    }
    return std::unexpected(ZemkError::server_error(refusal_text(*refusal)));
  }
  if (!service_client::zemk_status_ok(reply->status)) return bad_status(reply->status);
  logging::log_record(logging::Level::info, "ZEMK: Uploaded blob ({} bytes)",
                      {logging::LogValue::of_unsigned(bytes.size())});
  return {};
}

// Keeps three outcomes apart that are not errors: found, not_found when the service refuses with
// that reason, and no_data when a verified answer holds no usable data field. Failures of
// transport, status or verification come back as ZemkError.
std::expected<BlobFetch, ZemkError> zemk_blob_fetch(const ZemkEndpoint& endpoint, std::string_view storage_key) {
  auto client = service_client::blocking_client_for_call(endpoint);
  if (!client) return std::unexpected(ZemkError::network("Failed to create HTTP client: " + client.error()));
  qxd::QxdBuilder builder = qxd::QxdBuilder::without_creation_time();
  builder.with_creation_time(qxd::QxdType::e(qxd::OrvenTime::e6(service_client::zemk_time_base_now(endpoint))));
  builder.add_section_fields("blob_get", {{"key", key_value(storage_key)}});
  auto document = builder.build();
  if (!document) return std::unexpected(ZemkError::network("Build QXD: " + document.error()));

  auto reply = send(**client, *document, "GET");
  if (!reply) return std::unexpected(reply.error());
  // The blob is only taken from a reply that verifies (with the service's key
  // when one is pinned); it is verified once, for its refusal and its answer.
  auto header = qxd::parse_verified_header(reply->body, endpoint.service_key);
  std::expected<qxd::QxdSection, std::string> section = std::unexpected(std::string());
  // Parsed only from a verified header. If verification failed, section stays an error, no refusal
  // is read from the body, and control falls through to the checks below.
  if (header) section = qxd::QxdSection::parse_at(header->toc, reply->body, header->header_length);
  if (auto refusal = section ? service_client::zemk_refusal_of(*section) : std::nullopt) {
    if (refusal->reason == "not_found") return BlobFetch{BlobFetch::State::not_found, {}};
    return std::unexpected(ZemkError::server_error(refusal_text(*refusal)));
  }
  // Comes before the header and section errors so that an unverifiable body sent with, say, status
  // 502 is reported as "transport 502" and not as a parse failure.
  if (!service_client::zemk_status_ok(reply->status)) return bad_status(reply->status);
  if (!header) return std::unexpected(ZemkError::network("Parse response header: " + header.error()));
  if (!section) return std::unexpected(ZemkError::network("Parse blob_data section: " + section.error()));
  for (const qxd::QxdField& field : section->fields) {
    if (field.name != "data") continue;
    const auto* wrapped = field.values.empty() ? nullptr : field.values.front().get_if<qxd::Wrapped>();
    // Only the first field named "data" counts: if it has no value or its first value is not
    // wrapped bytes, the search stops and the result is no_data. A wrapped value of zero bytes is
    // still found.
    if (!wrapped) break;
    logging::log_record(logging::Level::info, "ZEMK: Downloaded blob ({} bytes)",
                        {logging::LogValue::of_unsigned(wrapped->bytes.size())});
    return BlobFetch{BlobFetch::State::found, wrapped->bytes};
  }
  return BlobFetch{BlobFetch::State::no_data, {}};
}

// Folds not_found and no_data into one empty optional; a caller that must tell them apart uses
// zemk_blob_fetch. An empty blob still comes back as a present value.
std::expected<std::optional<base::Bytes>, ZemkError> zemk_blob_get(const ZemkEndpoint& endpoint,
                                                                   std::string_view storage_key) {
  auto fetched = zemk_blob_fetch(endpoint, storage_key);
  if (!fetched) return std::unexpected(std::move(fetched.error()));
  if (fetched->state != BlobFetch::State::found) return std::optional<base::Bytes>();
  return std::optional<base::Bytes>(std::move(fetched->bytes));
}

std::expected<void, ZemkError> zemk_blob_delete(const ZemkEndpoint& endpoint, std::string_view storage_key,
                                                const DeviceSigner& signer) {
  auto slot = decode_storage_key(storage_key);
  if (!slot) return std::unexpected(slot.error());
  auto document = service_client::build_signed_qxd(
      "blob_delete", {{"key", key_value(storage_key)}, {"signature", slot_signature(signer, *slot)}}, signer,
      service_client::zemk_time_base_now(endpoint));
  if (!document) return std::unexpected(document.error());
  // Unlike put and fetch, which obtain a client for the call, delete posts through the endpoint's
  // own transport, so the pointer is checked before it is dereferenced below.
  base::ensure(endpoint.transport != nullptr, "a service call needs a transport");

  auto reply = send(*endpoint.transport, *document, "DELETE");
  if (!reply) return std::unexpected(reply.error());
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    // A slot that is already gone counts as deleted, so repeating a delete after a lost reply
    // succeeds.
    if (refusal->reason == "not_found") return {};
    if (refusal->reason == "slot_owned") return std::unexpected(ZemkError::unauthorized(refusal_text(*refusal)));
    return std::unexpected(ZemkError::server_error(refusal_text(*refusal)));
  }
  if (!service_client::zemk_status_ok(reply->status)) return bad_status(reply->status);
  return {};
}

}  // namespace zemk
