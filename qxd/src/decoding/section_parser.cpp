// Fields and section bodies read back.

#include "base/format.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "decoding/field_walk.hpp"

namespace qxd {

namespace {

using detail::found_at;
using detail::check_read_name;

}  // namespace

std::expected<QxdField, std::string> QxdField::parse(base::ByteView d, std::size_t& pos) {
  QxdField field;
  auto push = [&](QxdType&& v) {
    if (field.values.empty()) field.values.reserve(4);
    field.values.push_back(std::move(v));
  };
  auto ok = detail::walk_field(d, pos, field.name, detail::parse_each_value(push));
  if (!ok) return std::unexpected(std::move(ok.error()));
  if (auto named = check_read_name("QxdField: Invalid field name", field.name); !named) {
    return std::unexpected(std::move(named.error()));
  }
  return field;
}

std::expected<QxdSection, std::string> QxdSection::parse(base::ByteView d, std::size_t& pos) {
  if (pos >= d.size() || d[pos] != '[') {
    return std::unexpected(base::format("Expected '[' at position {}, found {}", pos, found_at(d, pos)));
  }
  const std::size_t start = pos;
  ++pos;
  QxdSection s;
  // "[]" is the body of a section without fields.
  if (!(pos < d.size() && (d[pos] == '(' || d[pos] == ']'))) {
    auto name = QxdType::parse(d, pos);
    if (!name) return std::unexpected("QxdSection: Failed to parse name: " + name.error().display());
    if (name->kind() != Kind::d) {
      return std::unexpected("QxdSection: Expected section name (d type), got " + name->debug_string());
    }
    auto count = QxdType::parse(d, pos);
    if (!count) return std::unexpected("QxdSection: Failed to parse n{count}: " + count.error().display());
    if (count->kind() != Kind::n) {
      return std::unexpected("QxdSection: Expected n{count} after section name, got " + count->debug_string());
    }
    auto length = QxdType::parse(d, pos);
    if (!length) return std::unexpected("QxdSection: Failed to parse b{length}: " + length.error().display());
    if (length->kind() != Kind::b) {
      return std::unexpected("QxdSection: Expected b{length} after n{count}, got " + length->debug_string());
    }
    s.name = *name->text_payload();
    if (auto named = check_read_name("QxdSection: Invalid section name", s.name); !named) {
      return std::unexpected(std::move(named.error()));
    }
    s.count = *count->get_if<std::uint64_t>();
    s.length = length->get_if<Counted>()->value;
  }
  while (pos < d.size()) {
    std::uint8_t b = d[pos];
    if (b == '(') {
      auto f = QxdField::parse(d, pos);
      if (!f) return std::unexpected(f.error());
      s.fields.push_back(std::move(*f));
    } else if (b == ']') {
      ++pos;
      // A self-describing body must hold what it declares: a cut or damaged body
      // never reads back as a valid shorter one.
      if (s.count && *s.count != s.fields.size()) {
        return std::unexpected(base::format("QxdSection: section '{}' declares {} field(s) but holds {}", s.name,
                                            *s.count, s.fields.size()));
      }
      if (s.length && *s.length != pos - start) {
        return std::unexpected(base::format("QxdSection: section '{}' declares {} bytes but takes {}", s.name,
                                            *s.length, pos - start));
      }
      return s;
    } else {
      ++pos;  // stray bytes between fields are skipped
    }
  }
  return std::unexpected(base::format("Expected ']' at position {}, found {}", pos, found_at(d, pos)));
}

namespace {

// An empty section named by a table-of-contents entry; a bad name is refused, not fatal.
std::expected<QxdSection, std::string> empty_section(const std::string& name) {
  auto ok = validate_qxd_name(name);
  if (!ok) return std::unexpected(base::format("QxdHeader: TOC names an invalid section: {}", ok.error()));
  return QxdSection(name);
}

}  // namespace

std::expected<QxdSection, std::string> QxdSection::parse_at(const std::vector<TocEntry>& toc, base::ByteView d,
                                                            std::uint64_t header_length) {
  if (toc.empty()) return std::unexpected(std::string("QxdHeader: no TOC entries \xE2\x80\x94 the file names no sections"));
  const TocEntry& first = toc.front();
  // A section without fields has no body (the builder writes none), so an entry
  // of size 0 and count 0 is the empty section even when another body follows.
  if (first.size == 0 && first.count == 0) return empty_section(first.name);
  std::uint64_t at = first.offset != 0 ? first.offset : header_length;
  if (at < d.size() && d[static_cast<std::size_t>(at)] == '[') {
    std::size_t pos = static_cast<std::size_t>(at);
    auto s = QxdSection::parse(d, pos);
    if (!s) return s;
    if (s->name.empty()) {
      if (auto named = check_read_name("QxdSection: Invalid section name", first.name); !named) {
        return std::unexpected(std::move(named.error()));
      }
      s->name = first.name;
    }
    return s;
  }
  return std::unexpected(base::format(
      "QxdHeader: TOC names section '{}' with {} bytes / {} children but no body follows the header (truncated?)",
      first.name, first.size, first.count));
}

}  // namespace qxd
