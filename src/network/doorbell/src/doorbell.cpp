/*
 * A ring runs straight through: the device key comes from the secret, build_ring_request signs
 * first the short ring message and then the whole document, ring_exchange posts it, and the reply
 * is reduced to one short text. Failures travel as strings in std::expected, so the first step
 * that fails supplies the logged text and the later ones do not run. A reply that is neither a
 * refusal nor a bad status counts as rung even when its text cannot be read; it is then logged as
 * "?". Rings share no state here, and the secret is wiped once the exchange has returned.
 */
#include "qorvat/network/doorbell/doorbell.hpp"

#include <utility>

#include "base/encoding.hpp"
#include "base/fatal.hpp"
#include "base/format.hpp"
#include "base/thread.hpp"
#include "base/utf8.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qxd/builder.hpp"
#include "qxd/hash_slots.hpp"
#include "qxd/orven_time.hpp"
#include "qxd/reader.hpp"
#include "qxd/schema.hpp"
#include "qxd/signatures.hpp"
#include "qxd/verified.hpp"
#include "service_client/request_frame.hpp"

namespace qorvat::network {
namespace {

using logging::LogValue;

// What a readable reply that says nothing we understand reads as.
constexpr std::string_view kUnreadableReply = "?";

// The reply's "rung" text: the first value's raw bytes as UTF-8.
std::string rung_text(base::ByteView body, const qxd::PinnedKey& service_key) {
  // The reader is given the service's key, so an acknowledgement signed with another key is not
  // read and ends as "?", just like a section of another name.
  const qxd::SectionSchema schema{"ring_ack", {qxd::FieldSpec{"rung"}}, std::nullopt};
  const auto section = qxd::read_typed_section(schema, body, service_key);
  if (!section) return std::string(kUnreadableReply);
  for (const qxd::QxdField& field : section->fields) {
    // The first field named "rung" decides: if it has no value, no raw bytes or bad UTF-8, the
    // search stops and a later duplicate is not tried.
    if (field.name != "rung") continue;
    if (field.values.empty()) break;
    const auto bytes = field.values.front().crypto_bytes();
    if (!bytes) break;
    std::string text(bytes->begin(), bytes->end());
    if (!qxd::is_valid_utf8(text)) break;
    // The text comes from outside and goes into a log line, so its length is limited. Checking
    // UTF-8 first means the cut works on whole characters.
    return base::clip_outside_text(std::move(text));
  }
  return std::string(kUnreadableReply);
}

// The exchange: the reply's text, or the failure text.
std::expected<std::string, std::string> ring_exchange(const service_client::ZemkEndpoint& endpoint,
                                                      const DoorbellRing& ring, base::Clock& clock) {
  const auto device = primitives::Ed25519KeyPair::from_seed(ring.device_secret.span());
  auto request = build_ring_request(device, ring.target, clock);
  if (!request) return std::unexpected(std::move(request.error()));
  auto client = service_client::blocking_client_for_call(endpoint);
  if (!client) return std::unexpected("client: " + client.error());
  const auto reply =
      service_client::zemk_post(service_client::zemk_request_builder(**client, kDoorbellTimeout), *request).send();
  if (!reply) return std::unexpected("send: " + reply.error().detail);
  // The refusal is looked for before the status, so a reply that carries a reason is logged with
  // it whatever its status. An empty detail leaves the line ending in ": ".
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    return std::unexpected(refusal->reason + ": " + refusal->detail);
  }
  // A status outside 2xx fails the ring even when the body holds a good acknowledgement.
  if (!service_client::zemk_status_ok(reply->status)) return std::unexpected(base::format("transport {}", reply->status));
  return rung_text(reply->body, endpoint.service_key);
}

}  // namespace

// Bytes 0 to 3 hold the tag, 4 to 35 the target and 36 to 43 the ticks. A verifier must rebuild
// exactly these bytes, so any change of layout breaks the signature check.
std::array<std::uint8_t, kRingMessageSize> ring_message(const Key32& target, std::int64_t ring_ticks) {
  std::array<std::uint8_t, kRingMessageSize> m{'r', 'i', 'n', 'g'};
  std::copy(target.begin(), target.end(), m.begin() + 4);
  // Shifting the unsigned form gives the two's complement bytes: -2 becomes fe followed by seven
  // ff. The shifts also keep the order independent of the host.
  const auto t = static_cast<std::uint64_t>(ring_ticks);
  for (std::size_t i = 0; i < 8; ++i) m[36 + i] = static_cast<std::uint8_t>(t >> (8 * i));
  return m;
}

std::expected<base::Bytes, std::string> build_ring_request(const primitives::Ed25519KeyPair& device,
                                                           const Key32& target, base::Clock& clock) {
  const Key32& public_key = device.public_key();
  // The ticks are read once and used in both the signed message and the "timestamp" field. Two
  // reads could differ, and the signature would then not match the field.
  const std::int64_t ring_ticks = qxd::OrvenTime::now(clock);
  const auto message = ring_message(target, ring_ticks);
  const primitives::Ed25519Signature message_signature = device.sign(message);

  // The builder reads the clock again for the header's creation time.
  qxd::QxdBuilder builder(clock);
  builder.with_signer(qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(public_key.begin(), public_key.end())));
  builder.add_section_fields(
      "ring", {{"target", qxd::QxdType::v(kRingTargetEncoding, base::Bytes(target.begin(), target.end()))},
               {"timestamp", qxd::QxdType::e(qxd::OrvenTime::e6(ring_ticks))},
               {"signature", qxd::QxdType::bytes(qxd::Kind::ge, base::Bytes(message_signature.begin(),
                                                                             message_signature.end()))}});
  auto doc = builder.build();
  if (!doc) return std::unexpected("build QXD: " + doc.error());
  const auto hash = qxd::compute_provenance_hash(*doc);
  if (!hash) return std::unexpected("hash: " + hash.error());
  if (auto filled = qxd::fill_provenance_hash(*doc, *hash); !filled) {
    return std::unexpected("fill hash: " + filled.error());
  }
  // The document signature covers the document with its provenance hash in
  // place and the signature slot still zero, as every verifier reads it.
  const primitives::Ed25519Signature document_signature = device.sign(primitives::blake3(*doc));
  if (auto filled = qxd::fill_signature(*doc, document_signature); !filled) {
    return std::unexpected("fill sig: " + filled.error());
  }
  return std::move(*doc);
}

void ring_doorbell(const service_client::ZemkEndpoint& endpoint, DoorbellRing ring, base::Clock& clock) {
  // Four bytes of the target become eight hex digits, enough to tell rings apart in the log
  // without writing the whole identity hash.
  const std::string target = base::to_hex(base::ByteView(ring.target.data(), 4));
  const auto outcome = ring_exchange(endpoint, ring, clock);
  // The wipe comes before the branch, so it happens for a failed exchange as well as a successful
  // one.
  base::wipe(ring.device_secret.span());
  if (outcome) {
    logging::log_record(logging::Level::info, "DOORBELL: rang {} \u2014 {}",
                        {LogValue::of_text(target), LogValue::of_text(*outcome)});
  } else {
    logging::log_record(logging::Level::info, "DOORBELL: ring {} failed: {}",
                        {LogValue::of_text(target), LogValue::of_text(outcome.error())});
  }
}

// The endpoint and the ring are moved into the closure, so the thread refers to nothing of the
// caller's and may outlive it. It runs on the default system clock. The returned thread must be
// joined or detached before it is destroyed, or the program terminates.
std::thread spawn_ring_doorbell(service_client::ZemkEndpoint endpoint, DoorbellRing ring) {
  return base::spawn_named("doorbell", [endpoint = std::move(endpoint), ring = std::move(ring)]() mutable {
    ring_doorbell(endpoint, std::move(ring));
  });
}

}  // namespace qorvat::network
