#pragma once
// Reading and writing the inside of a sealed block: the seal slot, the schema
// identifier and the named fields, over the document format's value codec.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "belmistrad/error.hpp"
#include "belmistrad/sealed_block.hpp"
#include "qxd/error.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/record_fields.hpp"
#include "qxd/value.hpp"
#include "qxd/value_view.hpp"

namespace belmistrad {

base::Bytes encode_value(const qxd::QxdType& value);
void append_value(base::Bytes& out, const qxd::QxdType& value);
// The value at `cursor`, reading nothing at or past the block's end.
std::expected<qxd::QxdType, qxd::QxdError> parse_value(const Block& block, std::size_t& cursor);

struct SealSlot {
  Seal seal{};
  std::size_t after = 0;  // offset of the byte after '>'
};

// Magic, a 32-byte hp value at offset 4 and '>' behind it. The texts are the
// slot readers' ("qxd parse: {}", "expected hp after magic", ...).
std::expected<SealSlot, std::string> read_seal_slot(const Block& block);

// Steps over the frame of a header block (spine, root record) up to its fields:
// magic, seal slot, the seal itself and the expected schema. Returns the cursor
// of the first field, or the reason the block is not such a record.
std::expected<std::size_t, std::string> open_header_block(const Block& block,
                                                          std::string_view schema);

struct Field {
  std::string name;
  qxd::QxdType value;
};

struct FieldError {
  enum class Fault : std::uint8_t { Parse, BadName };
  Fault fault = Fault::Parse;
  std::string parse_text;  // Parse: the value reader's text
};

// The field at `cursor`, or none when the cursor is at the end or not at 'd'
// (normally the zero padding).
std::expected<std::optional<Field>, FieldError> next_field(const Block& block,
                                                           std::size_t& cursor);
// The same read in place: the name and a view of the value, inside the block.
std::expected<std::optional<qxd::FieldView>, FieldError> next_field_view(const Block& block,
                                                                         std::size_t& cursor);

// The fields of a header block (spine, root record) from `at` on, as record
// tables read them: next_field_view's fields, and its errors as "expected field
// name" or "qxd parse: {}".
class BlockFields {
 public:
  BlockFields(const Block& block, std::size_t at) : block_(block), at_(at) {}
  std::expected<std::optional<qxd::FieldView>, std::string> next();

 private:
  const Block& block_;
  std::size_t at_;
};

// Reads a header block's fields into `out` by `table`: the block's errors as they
// are, a record fault in the table's words.
template <class Record>
std::expected<void, std::string> read_block_record(const qxd::RecordTable<Record>& table, const Block& block,
                                                   std::size_t at, Record& out) {
  BlockFields fields(block, at);
  return qxd::decode_record_fields(table, fields, out);
}

// Writes the record's fields in the table's order.
template <class Record>
void write_block_record(const qxd::RecordTable<Record>& table, const Record& record, BlockWriter& w) {
  for (const auto& [name, value] : qxd::encode_record_fields(table, record)) w.field(name, value);
}

// The codecs of header block fields. A value a codec cannot read counts as absent,
// except for a hash of another length than 32 bytes (wrong_length) and a ring
// exponent beyond a byte (out_of_range).
struct BlockUnsignedCodec {  // u0, u, u3 to u6, and u7 when it fits 64 bits
  using type = std::uint64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type n) { return unsigned_value(n); }
};
struct BlockHashCodec {  // an hp hash
  using type = Seal;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(const type& h) { return hash_value(h); }
};
struct BlockTimeCodec {  // an e6 time
  using type = std::int64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type t) { return time_value(t); }
};
struct RingExponentCodec {  // an unsigned number below 256
  using type = std::uint8_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type e) { return unsigned_value(e); }
};
// "{prefix}missing {field}", "hash length {} != 32" and "{prefix}insane ring exponent {}".
std::string header_block_fault(std::string_view prefix, const qxd::RecordFault& f);

// A field whose value is a 32-byte hp hash, read without making a value: the name
// (a well-formed identifier) and the hash, exactly as next_field would read them.
// Nothing, and the cursor unmoved, for any other field (next_field then reads it,
// errors included).
struct HashField {
  std::string_view name;
  Seal hash{};
};
std::optional<HashField> next_hash_field(const Block& block, std::size_t& cursor);

// A field of the kinds tract records carry (a 32-byte hp hash, an unsigned number of
// the fixed 1- to 8-byte kinds, wrapped bytes) read without making a value, exactly
// as next_field would read it. Nothing, and the cursor unmoved, for any other field.
struct QuickField {
  enum class Kind : std::uint8_t { Hash, Unsigned, Wrapped };
  std::string_view name;
  Seal hash{};  // after the name: whole 16-byte pieces, so copies of it stay cheap
  std::uint64_t number = 0;
  base::ByteView bytes;  // Wrapped: the value's bytes, inside the block
  Kind kind = Kind::Hash;
};
std::optional<QuickField> next_quick_field(const Block& block, std::size_t& cursor);
// The same into `out` (its fields a field of another kind does not use are left as
// they were): false, and the cursor unmoved, for any other field. For loops over
// many fields, where building an optional each time costs more than the read.
bool read_quick_field(const Block& block, std::size_t& cursor, QuickField& out);

// The text of a well-formed identifier at `cursor` (moved past it), as the value
// reader reads it; nothing, the cursor unmoved, when it is not one.
std::optional<std::string_view> quick_identifier(const Block& block, std::size_t& cursor);

// A number from any unsigned kind: u0, u, u3 to u6, and u7 when it fits 64 bits.
std::optional<std::uint64_t> unsigned_of(const qxd::QxdType& value);
// The bytes of an hp hash value (any length), else none.
const base::Bytes* hash_of(const qxd::QxdType& value);
// The bytes of a wrapped value, whatever its encoding byte.
const base::Bytes* wrapped_of(const qxd::QxdType& value);
// The text of an identifier, else none.
const std::string* identifier_of(const qxd::QxdType& value);

Seal to_seal(const base::Bytes& bytes);

}  // namespace belmistrad
