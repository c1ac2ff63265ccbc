#pragma once
// The field readers every visual-section reader shares. A name is looked up byte
// for byte: the first field of the name counts and only its first value is read;
// a field without values, or a value of a kind the reader does not take, is absent.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "qxd/container/errors.hpp"
#include "qxd/section.hpp"
#include "qxd/visual/document.hpp"

namespace qxd {

template <class T>
using VisualRead = std::expected<T, VisualDocumentError>;

// Any kind.
const QxdType* field_value(std::span<const QxdField> fields, std::string_view name);
// d, x, a; an empty text when absent.
std::string visual_text_field(std::span<const QxdField> fields, std::string_view name);
// (field_u64 of conversions.hpp reads u0, u, u3 .. u6, o and n.)
// u0, u, u3 .. u6 only.
std::optional<std::uint64_t> field_unsigned_strict(std::span<const QxdField> fields, std::string_view name);
// f5, and f6 narrowed.
std::optional<float> field_f32(std::span<const QxdField> fields, std::string_view name);
// A vector or tensor of f5.
std::optional<std::vector<float>> field_f32_list(std::span<const QxdField> fields, std::string_view name);
// A vector or tensor of u3, u4 or u5, widened.
std::optional<std::vector<std::uint32_t>> field_u32_list(std::span<const QxdField> fields, std::string_view name);
// hp, hb, hs of exactly 32 bytes.
std::optional<Hash32> visual_hash32_field(std::span<const QxdField> fields, std::string_view name);
// A time of an integer backing as ticks (e7 cut to its low 64 bits); floats are absent.
std::optional<std::int64_t> field_time(std::span<const QxdField> fields, std::string_view name);

// `text` split at every line feed, nothing trimmed or dropped; an empty text with
// `count` 0 is no line. Any other number of lines than `count`:
// "{field} carries {n} entries for {count} rows".
VisualRead<std::vector<std::string>> split_counted_lines(std::string_view text, std::uint64_t count,
                                                         std::string_view field);

}  // namespace qxd
