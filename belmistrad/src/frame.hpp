#pragma once
// Reading and writing the inside of a sealed block: the seal slot, the schema
// identifier and the named fields, over the document format's value codec.

#include <cstddef>
#include <cstdint>
#include <cstring>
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

struct FieldError {
  enum class Fault : std::uint8_t { Parse, BadName };
  Fault fault = Fault::Parse;
  std::string parse_text;  // Parse: the value reader's text
};

// The field at `cursor` (a name, then its value), read in place: its name and a
// view of the value, inside the block. None when the cursor is at the end or not
// at 'd' (normally the zero padding).
std::expected<std::optional<qxd::FieldView>, FieldError> next_field_view(const Block& block,
                                                                         std::size_t& cursor);

// The usual field at `cursor` (its name and value read in place) into `out`;
// false, the cursor unmoved, for any other (next_field_view reads it).
inline bool read_field_in_place(const Block& block, std::size_t& cursor, qxd::FieldView& out) {
  const base::ByteView data(block);
  std::size_t at = cursor;
  if (at >= data.size() || data[at] != 'd' || !qxd::read_named_value_in_place(data, at, out.name, out.first)) {
    return false;
  }
  out.value_count = 1;
  out.values = qxd::ValueCursor(data, static_cast<std::size_t>(out.first.encoded().data() - data.data()), at);
  cursor = at;
  return true;
}

// How BlockFields tells a field that does not read: its text for a name that is
// no identifier, and the prefix of the value reader's text.
struct BlockFieldTexts {
  std::string_view bad_name;
  std::string_view parse_prefix;
};
inline constexpr BlockFieldTexts kHeaderFieldTexts{"expected field name", "qxd parse: "};

// The fields of a block from `at` on, as record tables read them:
// next_field_view's fields, and its errors in `texts`' words.
class BlockFields {
 public:
  BlockFields(const Block& block, std::size_t at, const BlockFieldTexts& texts = kHeaderFieldTexts)
      : block_(block), at_(at), texts_(texts) {}
  // True with the next field read into `out`, false after the last. The usual
  // field, read in place, without a call more.
  std::expected<bool, std::string> next_into(qxd::FieldView& out) {
    if (read_field_in_place(block_, at_, out)) return true;
    return read_next(out);
  }

 private:
  // Any field, its errors in `texts`' words.
  std::expected<bool, std::string> read_next(qxd::FieldView& out);

  const Block& block_;
  std::size_t at_;
  const BlockFieldTexts& texts_;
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

// The codecs of block fields. A value a codec cannot read counts as absent,
// except for a hash of another length than 32 bytes (wrong_length) and a ring
// exponent beyond a byte (out_of_range).
struct BlockUnsignedCodec {  // u0, u, u3 to u6, and u7 when it fits 64 bits
  using type = std::uint64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v) {
    auto n = v.unsigned64();
    if (!n) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
    return *n;
  }
  static qxd::QxdType write(type n) { return unsigned_value(n); }
};
struct BlockHashCodec {  // an hp hash
  using type = Seal;
  static std::expected<void, qxd::ValueFault> read_into(const qxd::ValueView& v, type& out) {
    auto h = v.bytes(qxd::Kind::hp);
    if (!h) return std::unexpected(qxd::fault_of(qxd::ReadFault::wrong_kind));
    if (h->size() != 32) return std::unexpected(qxd::ValueFault{qxd::ReadFault::wrong_length, h->size(), 32});
    std::memcpy(out.data(), h->data(), 32);
    return {};
  }
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v) {
    type out;
    if (auto ok = read_into(v, out); !ok) return std::unexpected(ok.error());
    return out;
  }
  static qxd::QxdType write(const type& h) { return hash_value(h); }
};
struct BlockTimeCodec {  // an e6 time
  using type = std::int64_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type t) { return time_value(t); }
};
struct BlockWrappedCodec {  // the bytes of a v value, whatever its encoding byte
  using type = base::Bytes;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(const type& b) { return wrapped_value(b); }
};
struct RingExponentCodec {  // an unsigned number below 256
  using type = std::uint8_t;
  static std::expected<type, qxd::ValueFault> read(const qxd::ValueView& v);
  static qxd::QxdType write(type e) { return unsigned_value(e); }
};
// "{prefix}missing {field}", "hash length {} != 32" and "{prefix}insane ring exponent {}".
std::string header_block_fault(std::string_view prefix, const qxd::RecordFault& f);

// The bytes of an hp hash value (any length), else none.
const base::Bytes* hash_of(const qxd::QxdType& value);
// The text of an identifier, else none.
const std::string* identifier_of(const qxd::QxdType& value);

Seal to_seal(const base::Bytes& bytes);

}  // namespace belmistrad
