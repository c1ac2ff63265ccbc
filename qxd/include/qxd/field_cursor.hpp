#pragma once
// Fields read where they lie: a cursor over a section body ("[" ... "]") that
// hands out each field as its name and views of its values, reading exactly what
// QxdSection::parse reads, with its errors, and allocating nothing on the way.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.hpp"
#include "qxd/value_view.hpp"

namespace qxd {

// The values of one field, read again one by one.
class ValueCursor {
 public:
  ValueCursor() = default;
  ValueCursor(base::ByteView data, std::size_t begin, std::size_t end) : data_(data), at_(begin), end_(end) {}
  // The next value, or nothing after the last.
  std::optional<ValueView> next();

 private:
  base::ByteView data_;
  std::size_t at_ = 0;
  std::size_t end_ = 0;
};

struct FieldView {
  std::string_view name;
  std::size_t value_count = 0;
  ValueView first;  // the first value, when there is one
  ValueCursor values;

  // The first value, or nothing for a field without values.
  const ValueView* first_value() const { return value_count ? &first : nullptr; }
};

// A field at `pos` ("(" d-name [":" values] ")"), read as QxdField::parse reads it;
// `pos` stands after ")" on success.
std::expected<FieldView, std::string> read_field_view(base::ByteView data, std::size_t& pos);
// The same into `out`, every member of it set on success.
std::expected<void, std::string> read_field_view_into(base::ByteView data, std::size_t& pos, FieldView& out);

class SectionCursor {
 public:
  // The body that starts at `pos`, with its self-describing head when it has one.
  static std::expected<SectionCursor, std::string> open(base::ByteView data, std::size_t pos);

  std::string_view name() const { return name_; }  // empty for an unnamed body
  std::optional<std::uint64_t> declared_count() const { return count_; }
  std::optional<std::uint64_t> declared_length() const { return length_; }

  // Steps to the next field (stray bytes between fields are skipped): true with
  // position() at its "(", false once the "]" is read and the body holds what its
  // head declares. The caller reads each field it is given before stepping on.
  std::expected<bool, std::string> advance();
  // advance(), then the field read in place.
  std::expected<std::optional<FieldView>, std::string> next();
  // The same into `out`: true with the field, false after the last. For loops
  // over many fields, where handing out a new view each time costs more than the
  // read.
  std::expected<bool, std::string> next_into(FieldView& out);

  std::size_t& position() { return pos_; }
  std::size_t position() const { return pos_; }

 private:
  SectionCursor(base::ByteView data, std::size_t start) : data_(data), start_(start), pos_(start + 1) {}

  base::ByteView data_;
  std::size_t start_ = 0;
  std::size_t pos_ = 0;
  std::string_view name_;
  std::optional<std::uint64_t> count_;
  std::optional<std::uint64_t> length_;
  std::uint64_t fields_ = 0;
};

}  // namespace qxd
