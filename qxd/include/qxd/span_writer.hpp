#pragma once
// Writing values, fields and whole single-section documents straight into a
// caller's buffer, beside the appenders that grow a byte array: the same bytes,
// with no buffer of their own. A write that does not fit writes nothing, and the
// writer refuses every write after it; the caller asks fits() once at the end.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/kinds.hpp"
#include "qxd/single_section.hpp"

namespace qxd {

class QxdType;

class SpanWriter {
 public:
  // Writes from `at` on into `out`.
  explicit SpanWriter(std::span<std::uint8_t> out, std::size_t at = 0) : out_(out), at_(at) {}

  // Where the next byte goes, counted from the buffer's start.
  std::size_t position() const { return at_; }
  // False once a write did not fit.
  bool fits() const { return fits_; }
  // Room for `n` more bytes, or null (and the writer refuses what follows).
  std::uint8_t* reserve(std::size_t n);

  SpanWriter& byte(std::uint8_t b);
  SpanWriter& raw(base::ByteView bytes);
  SpanWriter& ewe(std::uint64_t v);

  // Values, each its marker and payload as QxdType::encode writes them.
  SpanWriter& identifier(std::string_view text);                  // d
  SpanWriter& ascii(std::string_view text);                       // a
  SpanWriter& number(Kind kind, std::uint64_t v);                 // o, b, l, n, z, y
  SpanWriter& unsigned_value(std::uint64_t v);                    // QxdType::u
  SpanWriter& fixed_unsigned(Kind kind, std::uint64_t v);         // u3, u4, u5, u6
  SpanWriter& signed_value(std::int64_t v);                       // QxdType::i
  SpanWriter& flag(bool v);                                       // u0
  SpanWriter& byte_array(Kind kind, base::ByteView bytes);        // hashes, keys, signatures, secrets, MACs
  SpanWriter& time_e6(std::int64_t ticks);                        // e with the e6 backing
  SpanWriter& wrapped(std::uint8_t algorithm, base::ByteView bytes);  // v
  // Any value, through its encoder (which builds the bytes aside first).
  SpanWriter& value(const QxdType& v);

  // A field: "(" d-name, then ":" before the first value and "," before each
  // later one (value_separator), then ")".
  SpanWriter& open_field(std::string_view name);
  SpanWriter& value_separator();
  SpanWriter& close_field();

 private:
  std::span<std::uint8_t> out_;
  std::size_t at_;
  bool fits_ = true;
  bool first_value_ = true;
};

// The single-section document of append_single_section_document, written into
// `out` from its start: where its hash slots lie and its length, or nothing when
// it does not fit (what was written is then of no use). An invalid section name
// or no fields stop the process.
struct WrittenDocument {
  std::size_t length = 0;
  HashSlotOffsets slots;
};
std::optional<WrittenDocument> write_single_section_document(std::span<std::uint8_t> out, std::int64_t ticks,
                                                             std::string_view name, std::uint64_t field_count,
                                                             base::ByteView fields);
// The length of that document.
std::size_t single_section_document_size(std::string_view name, std::uint64_t field_count, std::size_t fields_size);

}  // namespace qxd
