/*
 * Walks sections and their fields as views into the caller's bytes, which must outlive the views.
 * A SectionCursor opens at "[", reads the optional name, count and length, then moves from field
 * to field until "]". Each field is read whole once, which checks its values and finds its end;
 * its ValueCursor then reads the values again on demand.
 */
#include "qxd/field_cursor.hpp"

#include "base/format.hpp"
#include "decoding/field_walk.hpp"
#include "qxd/value.hpp"

namespace qxd {

std::optional<ValueView> ValueCursor::next() {
  // The comma is optional, so the same step serves the first value and the later ones.
  if (at_ < end_ && data_[at_] == ',') ++at_;
  if (at_ >= end_) return std::nullopt;
  auto v = read_value_view(data_, at_);
  // The field was read whole before, so its values read again.
  if (!v) return std::nullopt;
  return *v;
}

std::expected<FieldView, std::string> read_field_view(base::ByteView d, std::size_t& pos) {
  FieldView f;
  if (auto ok = read_field_view_into(d, pos, f); !ok) return std::unexpected(std::move(ok.error()));
  return f;
}

// On failure both pos and f may be left partly changed. f.first is set only when the field has a
// value, so look at value_count before using it.
std::expected<void, std::string> read_field_view_into(base::ByteView d, std::size_t& pos, FieldView& f) {
  f.value_count = 0;
  // Both stay 0 for a field without values, which gives a ValueCursor that is at its end from the
  // start.
  std::size_t values_at = 0, values_end = 0;
  auto ok = detail::walk_field(d, pos, f.name, [&](base::ByteView data, std::size_t& at) -> QxdResult<void> {
    if (f.value_count == 0) values_at = at;
    auto v = read_value_view(data, at);
    if (!v) return std::unexpected(std::move(v.error()));
    if (f.value_count++ == 0) f.first = *v;
    // Moves up with each value and ends just before ")". With values at 10 to 12 and 14 to 16 and
    // a comma at 13, the range is 10 up to 17.
    values_end = at;
    return {};
  });
  if (!ok) return std::unexpected(std::move(ok.error()));
  if (auto named = detail::check_read_name("QxdField: Invalid field name", f.name); !named) {
    return std::unexpected(std::move(named.error()));
  }
  f.values = ValueCursor(d, values_at, values_end);
  return {};
}

std::expected<SectionCursor, std::string> SectionCursor::open(base::ByteView d, std::size_t pos) {
  if (pos >= d.size() || d[pos] != '[') {
    return std::unexpected(base::format("Expected '[' at position {}, found {}", pos, detail::found_at(d, pos)));
  }
  SectionCursor c(d, pos);
  // A reference, so each read below moves the cursor itself.
  std::size_t& at = c.pos_;
  // "[]" is the body of a section without fields.
  if (at < d.size() && (d[at] == '(' || d[at] == ']')) return c;
  auto name = read_value_view(d, at);
  if (!name) return std::unexpected("QxdSection: Failed to parse name: " + name.error().display());
  if (name->kind() != Kind::d) {
    return std::unexpected("QxdSection: Expected section name (d type), got " + name->to_value().debug_string());
  }
  auto count = read_value_view(d, at);
  if (!count) return std::unexpected("QxdSection: Failed to parse n{count}: " + count.error().display());
  if (count->kind() != Kind::n) {
    return std::unexpected("QxdSection: Expected n{count} after section name, got " +
                           count->to_value().debug_string());
  }
  auto length = read_value_view(d, at);
  if (!length) return std::unexpected("QxdSection: Failed to parse b{length}: " + length.error().display());
  if (length->kind() != Kind::b) {
    return std::unexpected("QxdSection: Expected b{length} after n{count}, got " + length->to_value().debug_string());
  }
  c.name_ = *name->text();
  if (auto named = detail::check_read_name("QxdSection: Invalid section name", c.name_); !named) {
    return std::unexpected(std::move(named.error()));
  }
  // The kind checks above ensure that count() has a number to give. advance() holds the section to
  // both numbers once it reaches "]".
  c.count_ = *count->count(Kind::n);
  c.length_ = *length->count(Kind::b);
  return c;
}

// Stops on "(" without passing it, and counts the field at once, so the field must be read before
// the next call. After false the cursor stands behind "]", and a further call would scan past the
// section.
std::expected<bool, std::string> SectionCursor::advance() {
  while (pos_ < data_.size()) {
    const std::uint8_t b = data_[pos_];
    if (b == '(') {
      ++fields_;
      return true;
    }
    if (b == ']') {
      ++pos_;
      // A self-describing body must hold what it declares: a cut or damaged body
      // never reads back as a valid shorter one.
      if (count_ && *count_ != fields_) {
        return std::unexpected(base::format("QxdSection: section '{}' declares {} field(s) but holds {}", name_,
                                            *count_, fields_));
      }
      // pos_ is already past "]", so the length includes it: with start_ at 100 and "]" at 149,
      // the section takes 50 bytes.
      if (length_ && *length_ != pos_ - start_) {
        return std::unexpected(
            base::format("QxdSection: section '{}' declares {} bytes but takes {}", name_, *length_, pos_ - start_));
      }
      return false;
    }
    ++pos_;  // stray bytes between fields are skipped
  }
  return std::unexpected(base::format("Expected ']' at position {}, found {}", pos_, detail::found_at(data_, pos_)));
}

std::expected<std::optional<FieldView>, std::string> SectionCursor::next() {
  FieldView f;
  auto more = next_into(f);
  if (!more) return std::unexpected(std::move(more.error()));
  if (!*more) return std::optional<FieldView>();
  return std::optional<FieldView>(f);
}

std::expected<bool, std::string> SectionCursor::next_into(FieldView& out) {
  auto more = advance();
  // Passes on both an error and the end of the section, and leaves out untouched.
  if (!more || !*more) return more;
  if (auto f = read_field_view_into(data_, pos_, out); !f) return std::unexpected(std::move(f.error()));
  return true;
}

}  // namespace qxd
