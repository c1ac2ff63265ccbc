#pragma once
// Sections and fields: a section is a named list of fields, a field a name with
// an ordered list of values.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/error.hpp"
#include "qxd/value.hpp"

namespace qxd {

class TocEntry;
class TocList;

// Section and field names: non-empty dot-separated segments of a-z, 0-9 and '_',
// each starting with a letter; no leading/trailing '.' or '_', no ".." or "__".
std::expected<void, std::string> validate_qxd_name(std::string_view name);

// Writes one field in place: "(" d-name, then ":" before the first value and ","
// before each later one, then ")" on close(). The values are encoded by the caller
// into the buffer next_value() returns.
class FieldWriter {
 public:
  FieldWriter(base::Bytes& out, std::string_view name);
  base::Bytes& next_value();
  void close();

 private:
  base::Bytes& out_;
  bool first_ = true;
};

struct QxdField {
  std::string name;
  std::vector<QxdType> values;

  // "(" d-name [":" value ("," value)*] ")".
  base::Bytes encode() const;
  void encode_into(base::Bytes& out) const;

  // Reads one field at `pos`; on success `pos` stands after its ")".
  static std::expected<QxdField, std::string> parse(base::ByteView data, std::size_t& pos);

  friend bool operator==(const QxdField&, const QxdField&) = default;
};

struct QxdSection {
  std::optional<std::uint64_t> count;   // declared by a self-describing body
  std::optional<std::uint64_t> length;  // present exactly when `count` is
  std::string name;
  std::vector<QxdField> fields;

  QxdSection() = default;
  // A section made in memory; an invalid name stops the process.
  explicit QxdSection(std::string name);

  // Appends a field holding one value / the given values (invalid names stop the process).
  QxdSection& add_value(std::string_view field_name, QxdType value);
  QxdSection& add_field(std::string_view field_name, std::vector<QxdType> values);

  // "[" fields "]" (the form the document builder writes; the name lives in the table of contents).
  void encode_body_into(base::Bytes& out) const;
  // The same body with one more field after `fields`, holding a bit-packed tensor
  // whose data is read where it lies (an invalid field name or data that does not
  // fit the shape stops the process).
  void encode_body_into(base::Bytes& out, std::string_view last_field, std::uint8_t bit_depth, const Shape64& shape,
                        base::ByteView data) const;

  // Reads a section body at `pos`: "[" d-name n-count b-length fields "]" or "[" fields "]".
  static std::expected<QxdSection, std::string> parse(base::ByteView data, std::size_t& pos);
  // The first section of a document: an entry of size 0 and count 0 is the empty
  // section of its name; otherwise the body at the entry's offset (header_length
  // when the offset is 0).
  static std::expected<QxdSection, std::string> parse_at(const TocList& toc, base::ByteView data,
                                                         std::uint64_t header_length);

  friend bool operator==(const QxdSection&, const QxdSection&) = default;
};

// The self-describing body: "[" d-name n-count b-length fields "]", where the
// b value counts the whole body, itself included.
base::Bytes encode_section_bytes(const QxdSection& section);

// About how many bytes a value, field or section body encodes to: exact enough
// for the large payloads that matter when reserving, never needed to be right.
std::size_t encoded_size_hint(const QxdType& v);
std::size_t encoded_size_hint(const QxdField& f);
std::size_t encoded_size_hint(const QxdSection& s);

// An empty 32-byte hash slot: 'h', the kind letter, '3', 0x1F, 32 zero bytes.
base::Bytes write_hash_placeholder(std::uint8_t kind_letter);
void append_hash_placeholder(base::Bytes& out, std::uint8_t kind_letter);

}  // namespace qxd
