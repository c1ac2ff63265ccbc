#pragma once
// Accessors that record codecs read their fields back through: the QxdType
// conversions (declared on QxdType), field lookups over a field list, the word
// parsers of image documents and lookups over named record cells.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/schema_error.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "qxd/visual_meta_error.hpp"

namespace qxd {

// Field lookups; names compare byte for byte and only the first field of a name
// counts in the single-field lookups.
std::vector<const QxdField*> fields_named(std::span<const QxdField> fields, std::string_view name);
const QxdField* field(std::span<const QxdField> fields, std::string_view name);
// as_u64 of the first value of the first field of that name.
std::optional<std::uint64_t> field_u64(std::span<const QxdField> fields, std::string_view name);
// The text of the first value of the first field of that name when it is x, a or d.
std::optional<std::string> field_str(std::span<const QxdField> fields, std::string_view name);
// The values of the first field of that name, or Custom "Field '{}' not set".
std::expected<std::vector<QxdType>, QxdSchemaError> field_values_owned(std::span<const QxdField> fields,
                                                                       std::string_view name);
std::expected<std::span<const QxdType>, QxdSchemaError> field_values(std::span<const QxdField> fields,
                                                                     std::string_view name);

// "absolute" 0, "relative" 1, "creative" 2, "technical" 3 (exact words).
std::expected<std::uint8_t, VisualMetaError> parse_idt_class(std::string_view word);
// "unit" 0, "model" 1, "assumed" 2 (exact words).
std::expected<std::uint8_t, VisualMetaError> parse_profile_tier(std::string_view word);
// "linear" 0, "srgb" 1, "gamma2" 2, "gamma22" 3 (exact words).
std::expected<std::uint8_t, VisualMetaError> parse_transfer_name(std::string_view word);

// One named cell of a record row: tag 1 holds a number, tag 2 bytes; other tags
// are opaque here.
struct RowCell {
  std::uint8_t tag = 0;
  std::uint64_t number = 0;
  base::Bytes bytes;
};
struct RowEntry {
  std::string name;
  RowCell cell;
};

// The last entry of the name decides: its number (tag 1) or bytes (tag 2), else nothing.
std::optional<std::uint64_t> row_cell_u64(std::span<const RowEntry> row, std::string_view name);
std::optional<base::Bytes> row_cell_bytes(std::span<const RowEntry> row, std::string_view name);

}  // namespace qxd
