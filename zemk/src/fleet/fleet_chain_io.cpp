/*
 * Moves a fleet's op chain between memory and the service. Upload writes the ops as repeated "op"
 * fields of one section and sorts a refusal into stale, device_owned or other. Download goes
 * through zemk_hp_get, checks the header with the service key, finds the first section and decodes
 * its ops straight from the reply bytes. Nothing here folds a chain or judges whether its ops
 * agree; fetch_folded_fleet_chain does that on top of the download.
 */
#include "base/format.hpp"
#include "qxd/builder.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/first_section.hpp"
#include "qxd/header.hpp"
#include "qxd/verified.hpp"
#include "zemk/fleet_service.hpp"

namespace zemk {
namespace {

// The kind of the service's refusal of "fleet_get". Only the service's own words
// say the fleet is rooted elsewhere; nothing of ours carries them.
FleetFetchError::Kind fleet_get_refusal_kind(const service_client::ZemkRefusal& refusal) {
  // The match is on the wording of the detail, not on the reason code. If the service words it
  // differently the kind falls back to other, and the message still reaches the caller.
  if (refusal.detail.find("not rooted in this identity") != std::string::npos) {
    return FleetFetchError::Kind::other_root;
  }
  return FleetFetchError::Kind::other;
}

}  // namespace

// Fields keep the order of the span, and the decoders below rebuild the chain in field order, so
// the caller must pass the ops oldest first. An empty chain gives a section without fields.
qxd::QxdSection fleet_chain_section(std::span<const FleetOp> chain) {
  qxd::QxdSection section("fleet");
  for (const FleetOp& op : chain) section.add_field("op", fleet_op_values(op));
  return section;
}

// Works on a section already parsed into fields. Fields with other names are skipped, and the
// first op that does not decode fails the whole chain, so a caller never gets a partial one.
std::expected<std::vector<FleetOp>, std::string> decode_fleet_chain_section(const qxd::QxdSection& section) {
  std::vector<FleetOp> ops;
  for (const qxd::QxdField& f : section.fields) {
    if (f.name != "op") continue;
    auto op = decode_fleet_op(f.values);
    if (!op) return std::unexpected(op.error());
    ops.push_back(std::move(*op));
  }
  return ops;
}

// Does the same from raw bytes, one field at a time, without building a list of fields first.
// body_at is the offset of the section body within doc.
std::expected<std::vector<FleetOp>, std::string> decode_fleet_chain_body(base::ByteView doc, std::size_t body_at) {
  auto cursor = qxd::SectionCursor::open(doc, body_at);
  if (!cursor) return std::unexpected("fleet section: " + cursor.error());
  std::vector<FleetOp> ops;
  std::optional<std::string> refused;  // the first op that does not read
  for (;;) {
    auto f = cursor->next();
    if (!f) return std::unexpected("fleet section: " + f.error());
    if (!*f) break;
    // After a bad op the walk goes on without decoding, so that damage to the section itself is
    // still found and wins. If the second op is bad and a later field cannot be read, the error is
    // the "fleet section" one; if the rest reads well, it is the op's.
    if (refused || (*f)->name != "op") continue;
    auto op = decode_fleet_op((*f)->values);
    if (!op) {
      refused = std::move(op.error());
      continue;
    }
    ops.push_back(std::move(*op));
  }
  if (refused) return std::unexpected(std::move(*refused));
  return ops;
}

std::expected<void, FleetPutError> put_fleet_chain(const ZemkEndpoint& endpoint, std::span<const FleetOp> chain,
                                                   base::Clock& clock) {
  using Kind = FleetPutError::Kind;
  const auto fail = [](Kind kind, std::string message) { return std::unexpected(FleetPutError{kind, std::move(message)}); };
  qxd::QxdBuilder b(clock);
  b.add_section(fleet_chain_section(chain));
  auto doc = b.build();
  if (!doc) return fail(Kind::other, "fleet to_qxd: " + doc.error());
  auto reply = service_client::zemk_request(endpoint, *doc);
  if (!reply) return fail(Kind::other, reply.error());
  if (auto refusal = service_client::read_zemk_reply(reply->body, endpoint.service_key)) {
    // Stale has a kind of its own so that a caller can tell a chain the service holds to be out of
    // date from other failures.
    if (refusal->reason == "stale") return fail(Kind::stale, "fleet: stale");
    const Kind kind = refusal->reason == "device_owned" ? Kind::device_owned : Kind::other;
    return fail(kind, base::format("zemk fleet_put {}: {}", refusal->reason, refusal->detail));
  }
  if (!service_client::zemk_status_ok(reply->status)) {
    return fail(Kind::other, service_client::zemk_transport_status_text(reply->status));
  }
  return {};
}

std::expected<std::optional<std::vector<FleetOp>>, FleetFetchError> zemk_fleet_get_kinded(const ZemkEndpoint& endpoint,
                                                                                         const Key32& hp,
                                                                                         base::Clock& clock) {
  using Kind = FleetFetchError::Kind;
  const auto fail = [](std::string message) {
    return std::unexpected(FleetFetchError{Kind::other, std::move(message), std::nullopt});
  };
  auto got = zemk_hp_get(endpoint, "fleet_get", hp, clock);
  if (!got) {
    const Kind kind = got.error().refusal ? fleet_get_refusal_kind(*got.error().refusal) : Kind::other;
    return std::unexpected(FleetFetchError{kind, std::move(got.error().message), std::nullopt});
  }
  // An empty optional means the service answered "not_found". A verified reply without a section
  // gives an empty vector instead, which fetch_folded_fleet_chain refuses, so the two must stay
  // distinct.
  if (!*got) return std::optional<std::vector<FleetOp>>();
  const HttpReply& reply = **got;
  // The section offset comes out of this header, so the header has to pass the check with the
  // service key before any of the body is read.
  auto header = qxd::parse_verified_header(reply.body, endpoint.service_key);
  if (!header) return fail("fleet chain verification: " + header.error());
  auto at = qxd::first_section_body(header->toc, reply.body, header->header_length);
  if (!at) return fail("fleet section: " + at.error());
  if (!*at) return std::optional<std::vector<FleetOp>>(std::vector<FleetOp>{});
  auto ops = decode_fleet_chain_body(reply.body, **at);
  if (!ops) return fail(std::move(ops.error()));
  return std::optional<std::vector<FleetOp>>(std::move(*ops));
}

// For callers that need only the text: the error kind is dropped, and an absent chain stays an
// empty optional.
std::expected<std::optional<std::vector<FleetOp>>, std::string> zemk_fleet_get(const ZemkEndpoint& endpoint,
                                                                               const Key32& hp, base::Clock& clock) {
  auto got = zemk_fleet_get_kinded(endpoint, hp, clock);
  if (!got) return std::unexpected(std::move(got.error().message));
  return std::move(*got);
}

}  // namespace zemk
