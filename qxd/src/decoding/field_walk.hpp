#pragma once
// The field reader, shared by QxdField::parse and the table-of-contents reader:
// "(" d-name [":" value ("," value)*] ")", each value handed on as it is read so
// callers need not gather them first.

#include <expected>
#include <string>

#include "base/bytes.hpp"
#include "base/format.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"
#include "decoding/scalar_readers.hpp"

namespace qxd::detail {

inline std::string found_at(base::ByteView d, std::size_t pos) {
  return pos < d.size() ? base::format("Some({})", d[pos]) : std::string("None");
}

// Names a writer would refuse are refused when read, so whatever is read can be
// written again: "{what}: {the naming rule's text}".
inline std::expected<void, std::string> check_read_name(std::string_view what, std::string_view name) {
  auto ok = validate_qxd_name(name);
  if (!ok) return std::unexpected(base::format("{}: {}", what, ok.error()));
  return {};
}

// Reads one field at `pos`: its name into `name` (a view of `d`), each value
// through `read_value(data, pos) -> QxdResult<void>`, which reads exactly as
// QxdType::parse would (see parse_each_value). On success `pos` stands after ")".
template <class ReadValue>
std::expected<void, std::string> walk_field(base::ByteView d, std::size_t& pos, std::string_view& name,
                                            ReadValue&& read_value) {
  if (pos >= d.size() || d[pos] != '(') {
    return std::unexpected(base::format("Expected '(' at position {}, found {}", pos, found_at(d, pos)));
  }
  ++pos;
  if (pos < d.size() && d[pos] == 'd') {
    // The usual name: read the text in place rather than as a value.
    ++pos;
    auto n = read_ascii_text(d, pos, true);
    if (!n) return std::unexpected("QxdField: Failed to parse name: " + n.error().display());
    name = *n;
  } else {
    // Any other value is not a name.
    auto n = QxdType::parse(d, pos);
    if (!n) return std::unexpected("QxdField: Failed to parse name: " + n.error().display());
    return std::unexpected("QxdField: Expected field name (d type), got " + n->debug_string());
  }
  if (pos < d.size() && d[pos] == ':') {
    ++pos;
    bool closed = false;
    while (pos < d.size()) {
      std::uint8_t b = d[pos];
      if (b == ')') {
        closed = true;
        break;
      }
      if (b == ',') {
        ++pos;
        if (pos >= d.size()) return std::unexpected(std::string("Unexpected end of data after comma"));
      }
      auto v = read_value(d, pos);
      if (!v) return std::unexpected("QxdField: Failed to parse value: " + v.error().display());
    }
    if (!closed) return std::unexpected(std::string("Unexpected end of data in field"));
  }
  if (pos >= d.size() || d[pos] != ')') {
    return std::unexpected(base::format("Expected ')' at position {}, found {}", pos, found_at(d, pos)));
  }
  ++pos;
  return {};
}

// A read_value that parses each value in full and hands it to `on_value(QxdType&&)`.
template <class OnValue>
auto parse_each_value(OnValue&& on_value) {
  return [&on_value](base::ByteView d, std::size_t& pos) -> QxdResult<void> {
    auto v = QxdType::parse(d, pos);
    if (!v) return std::unexpected(std::move(v.error()));
    on_value(std::move(*v));
    return {};
  };
}

}  // namespace qxd::detail
