/*
 * Turns one notice message into a PairEvent or nothing: the document is parsed first, then its
 * first section's name, `k` and `hp` are checked in turn, and the first failure ends the reading.
 */
#include "qorvat/network/zemk/relay/pair_event.hpp"

#include "qorvat/network/wire/field_readers.hpp"
#include "qxd/document.hpp"
#include "qxd/value.hpp"

namespace qorvat::network::zemk {

std::optional<PairEvent> parse_pair_event(base::ByteView message) {
  auto sections = qxd::parse_qxd_document(message);
  if (!sections || sections->empty() || sections->front().name != "pair_evt") return std::nullopt;
  const auto& fields = sections->front().fields;
  const qxd::QxdType* k = wire::first_value(fields, "k");
  // Kind x and kind a both pass; a value of another kind drops the whole notice.
  if (k == nullptr || (k->kind() != qxd::Kind::x && k->kind() != qxd::Kind::a)) return std::nullopt;
  auto kind = k->as_string();
  if (!kind) return std::nullopt;
  const qxd::QxdType* hp = wire::first_value(fields, "hp");
  if (hp == nullptr) return std::nullopt;
  auto hash = qxd::bytes32_of(*hp, qxd::Kind::hP);
  if (!hash) return std::nullopt;
  return PairEvent{std::move(*kind), *hash};
}

}  // namespace qorvat::network::zemk
