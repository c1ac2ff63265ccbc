#pragma once
// Setters for the fields of schema-bound records: each replaces every field of a
// name with one field holding the new values, appended last, once the schema
// allows the name and every value fits the field's constraint. On a refusal the
// section is left as it was. With them, the conversions record encoders share.

#include <cstdint>
#include <expected>
#include <span>
#include <string_view>
#include <vector>

#include "qxd/payloads.hpp"
#include "qxd/schema.hpp"
#include "qxd/value.hpp"
#include "yelb/error.hpp"

namespace yelb {

using SetResult = std::expected<void, qxd::QxdSchemaError>;

// One value of any kind.
SetResult section_set_value(qxd::TypedSection& section, std::string_view name, qxd::QxdType value);
// "era_weave_due" as one narrowest-width unsigned `u` value.
SetResult section_set_era_weave_due(qxd::TypedSection& section, std::uint64_t due);
// The boolean true.
SetResult section_set_flag(qxd::TypedSection& section, std::string_view name);
// "refused_device" holding the values in order (an empty list gives an empty field).
SetResult section_set_refused_devices(qxd::TypedSection& section, std::vector<qxd::QxdType> devices);

// Parse, holding the schema error's display text.
YelbError schema_error_to_yelb(const qxd::QxdSchemaError& error);

// 32 bytes as an Ed25519 public key value (`ke`).
qxd::QxdType ed25519_key_value(std::span<const std::uint8_t, 32> key);

// A tensor value; data that does not fill the shape exactly stops the process.
qxd::QxdType tensor_from_shape(qxd::Shape64 shape, qxd::ElementList data);

}  // namespace yelb
