/*
 * Wraps plain values as QXD values and passes them to a typed section's set_field, whose result
 * goes back to the caller unchanged. The flag and due setters go through section_set_value.
 */
#include "yelb/field_setters.hpp"

#include <utility>

namespace yelb {

SetResult section_set_value(qxd::TypedSection& section, std::string_view name, qxd::QxdType value) {
  std::vector<qxd::QxdType> values;
  // set_field takes a list; push_back moves the value in, where a braced list would copy it.
  values.push_back(std::move(value));
  return section.set_field(name, std::move(values));
}

SetResult section_set_era_weave_due(qxd::TypedSection& section, std::uint64_t due) {
  return section_set_value(section, "era_weave_due", qxd::QxdType::u(due));
}

SetResult section_set_flag(qxd::TypedSection& section, std::string_view name) {
  return section_set_value(section, name, qxd::QxdType::u0(true));
}

SetResult section_set_refused_devices(qxd::TypedSection& section, std::vector<qxd::QxdType> devices) {
  return section.set_field("refused_device", std::move(devices));
}

// Only the displayed text survives, so callers can't inspect the schema error itself.
YelbError schema_error_to_yelb(const qxd::QxdSchemaError& error) { return YelbError::parse(error.display()); }

qxd::QxdType ed25519_key_value(std::span<const std::uint8_t, 32> key) {
  return qxd::QxdType::bytes(qxd::Kind::ke, base::Bytes(key.begin(), key.end()));
}

qxd::QxdType tensor_from_shape(qxd::Shape64 shape, qxd::ElementList data) {
  // The tensor itself refuses data of another length than the shape's product.
  return qxd::QxdType::tensor(qxd::Tensor(std::move(shape), std::move(data)));
}

}  // namespace yelb
