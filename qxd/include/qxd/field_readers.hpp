#pragma once
// Loose readers of a section's fields for decoders that read by hand: one typed
// value out of a named field, or one value from every field of a repeated name.
// None fails: a missing or mistyped field gives nothing (or leaves no entry).
//
// The single-value readers look at the first field of the name, and at its
// first value; a field without values counts as absent. The column readers
// take the first value of every field of the name, in field order, and skip a
// field whose first value does not qualify.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/conversions.hpp"  // field_u64
#include "qxd/section.hpp"

namespace qxd {

using FieldList = std::span<const QxdField>;

// A value as a signed 64-bit number: an e6 time's ticks, a signed integer
// sign-extended, an unsigned one below 2^63; nothing for anything else.
std::optional<std::int64_t> value_i64(const QxdType& value);

std::optional<std::int64_t> field_i64(FieldList fields, std::string_view name);
// The text of an `x` value of the field "title".
std::optional<std::string> field_title(FieldList fields);
// The text of an `x` value.
std::optional<std::string> field_text(FieldList fields, std::string_view name);
// The bytes of an `hb` or `hR` value, empty included.
std::optional<base::Bytes> field_bytes(FieldList fields, std::string_view name);
// An `hb` value of exactly 32 / 64 bytes.
std::optional<std::array<std::uint8_t, 32>> field_hash32(FieldList fields, std::string_view name);
std::optional<std::array<std::uint8_t, 64>> field_hash64(FieldList fields, std::string_view name);
// The field "sig" as an `hb` value of exactly 64 bytes.
std::optional<std::array<std::uint8_t, 64>> field_sig64(FieldList fields);

std::vector<std::array<std::uint8_t, 32>> column_hash32(FieldList fields, std::string_view name);
std::vector<std::array<std::uint8_t, 64>> column_sig64(FieldList fields, std::string_view name);
std::vector<std::string> column_text(FieldList fields, std::string_view name);
// `hR` values only (an `hb` value is left out).
std::vector<base::Bytes> column_bytes(FieldList fields, std::string_view name);
std::vector<std::int64_t> column_i64(FieldList fields, std::string_view name);
std::vector<std::uint64_t> column_u64(FieldList fields, std::string_view name);

}  // namespace qxd
