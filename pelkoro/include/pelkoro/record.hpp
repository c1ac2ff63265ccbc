#pragma once
// The store's records: Qxd documents with exactly one section, built with the
// document builder's defaults (creation time now, no signer). Byte strings are
// one-dimensional tensors of u3 elements; numbers take their narrowest unsigned
// form unless a record says otherwise.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.hpp"
#include "pelkoro/row.hpp"
#include "qxd/builder.hpp"
#include "qxd/byte_string.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace pelkoro {

// --- values -------------------------------------------------------------------------------
using qxd::byte_string_of;
using qxd::byte_string_value;
// u3 below 256, u4 below 65,536, u5 below 2^32, else u6.
qxd::QxdType narrowest_unsigned(std::uint64_t v);
// u3, u4, u5 or u6 widened; nothing for any other kind.
std::optional<std::uint64_t> fixed_unsigned_of(const qxd::QxdType& v);

// Adds one section whose fields each hold the one given value, in order.
// Invalid names are a broken invariant.
void encode_table_section(qxd::QxdBuilder& builder, std::string_view section_name,
                          std::vector<std::pair<std::string, qxd::QxdType>> fields);

// The document's first section, named by its table-of-contents entry (a
// section without fields has no body). The name is not checked.
std::expected<qxd::QxdSection, std::string> parse_record(base::ByteView bytes);
// Values of the first field of that name; empty when there is none.
const std::vector<qxd::QxdType>* first_field(const qxd::QxdSection& s, std::string_view name);

// --- records ----------------------------------------------------------------------------------
base::Bytes encode_superroot(std::uint64_t committed_seq);
// The first "committed_seq" value, which must be a u6.
std::expected<std::uint64_t, TableError> decode_superroot(base::ByteView bytes);

base::Bytes encode_catalog(const std::vector<PkValue>& keys);
// The catalog's values as its "pk" field holds them, one appended at a time
// ("," between two), and the record around such values: encode_catalog(keys)
// is the record of the keys' values appended in order.
void append_catalog_value(base::Bytes& values, const PkValue& pk);
base::Bytes encode_catalog_values(base::ByteView values);
std::expected<std::vector<PkValue>, TableError> decode_catalog(base::ByteView bytes);

base::Bytes encode_row_record(const Row& row);
std::expected<Row, TableError> decode_row_record(base::ByteView bytes);

}  // namespace pelkoro
