#pragma once
// Readers of image-document sections: a section's fields found through the table
// of contents, and one family of field readers. A name is looked up byte for byte:
// the first field of the name counts, a field without values counts as absent, and
// only its first value is read. The errors name the field.

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "qxd/visual/document.hpp"
#include "qxd/visual_meta_error.hpp"

namespace qxd {

template <class T>
using ImageRead = std::expected<T, VisualMetaError>;

// The fields of the first entry of `toc` named `name`: nothing when there is no
// such entry, else exactly the entry's count of fields read at its offset (which
// may name the header's closing ">"), or the reader's message.
std::expected<std::optional<std::vector<QxdField>>, std::string> read_section_fields(base::ByteView bytes,
                                                                                     const TocList& toc,
                                                                                     std::string_view name);

// The first value of the first field of the name that holds one.
const QxdType* field_first_value(std::span<const QxdField> fields, std::string_view name);

// n, u, u3 .. u6 widened.
ImageRead<std::uint64_t> require_u64(std::span<const QxdField> fields, std::string_view name);
// A vector or tensor of f32, its elements in stored order.
ImageRead<std::vector<float>> require_f32_vec(std::span<const QxdField> fields, std::string_view name);
// A vector or tensor of u8, u16 or u32, widened.
ImageRead<std::vector<std::uint32_t>> require_u32_vec(std::span<const QxdField> fields, std::string_view name);
// An `x` or `a` text; any other kind counts as absent.
ImageRead<std::string> require_text(std::span<const QxdField> fields, std::string_view name);
std::optional<std::string> optional_text(std::span<const QxdField> fields, std::string_view name);
// An hp, hb or hs value of exactly 32 bytes.
std::optional<Hash32> optional_hash32(std::span<const QxdField> fields, std::string_view name);

// `text` split at every line feed, empty pieces kept; `rows` pieces or
// "{label} carries {n} entries for {rows} rows".
ImageRead<std::vector<std::string>> split_rows(std::string_view text, std::uint64_t rows, std::string_view label);

}  // namespace qxd
