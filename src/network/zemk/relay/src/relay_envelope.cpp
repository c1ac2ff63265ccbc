#include "qorvat/network/zemk/relay/relay_envelope.hpp"

#include "qorvat/network/wire/envelope.hpp"

namespace qorvat::network::zemk {

std::optional<RelayEnvelope> open_relay_envelope(base::ByteView message) {
  auto env = wire::open_any_envelope("relay envelope", message);
  if (!env) return std::nullopt;
  for (const qxd::QxdField& f : env->section.fields) {
    if (f.name != "payload") continue;
    if (f.values.empty()) return std::nullopt;
    const auto* wrapped = f.values.front().get_if<qxd::Wrapped>();
    if (!wrapped || wrapped->bytes.empty() || f.values.front().kind() != qxd::Kind::v) return std::nullopt;
    return RelayEnvelope{env->sender, wrapped->bytes};
  }
  return std::nullopt;
}

}  // namespace qorvat::network::zemk
