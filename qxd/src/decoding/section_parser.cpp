// Fields and section bodies read back.

#include "base/format.hpp"
#include "qxd/first_section.hpp"
#include "qxd/header.hpp"
#include "qxd/section.hpp"
#include "decoding/field_walk.hpp"
#include "qxd/field_cursor.hpp"

namespace qxd {

namespace {

using detail::found_at;
using detail::check_read_name;

// Kept in one place so that both entry points taking a TocList refuse an empty one with the same
// text.
std::string no_sections_text() {
  return "QxdHeader: no TOC entries \xE2\x80\x94 the file names no sections";
}

}  // namespace

// Lets walk_field do the reading and collects each value through a callback. The first failure
// ends the parse and no partly filled field is returned.
std::expected<QxdField, std::string> QxdField::parse(base::ByteView d, std::size_t& pos) {
  QxdField field;
  auto push = [&](QxdType&& v) {
    // Reserves on the first value, so a field without values causes no allocation here.
    if (field.values.empty()) field.values.reserve(4);
    field.values.push_back(std::move(v));
  };
  std::string_view name;
  auto ok = detail::walk_field(d, pos, name, detail::parse_each_value(push));
  if (!ok) return std::unexpected(std::move(ok.error()));
  field.name = name;
  // The name is judged after the values, so a fault in a value is reported ahead of a bad name.
  if (auto named = check_read_name("QxdField: Invalid field name", field.name); !named) {
    return std::unexpected(std::move(named.error()));
  }
  return field;
}

std::expected<QxdSection, std::string> QxdSection::parse(base::ByteView d, std::size_t& pos) {
  auto cursor = SectionCursor::open(d, pos);
  if (!cursor) return std::unexpected(std::move(cursor.error()));
  QxdSection s;
  s.name = cursor->name();
  // Count and length are the figures the section declares, not ones worked out from the fields
  // read below.
  s.count = cursor->declared_count();
  s.length = cursor->declared_length();
  for (;;) {
    auto more = cursor->advance();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) break;
    // The field is parsed directly at the cursor's own position, so the next advance() continues
    // behind it. Passing a copy would leave the cursor standing still.
    auto f = QxdField::parse(d, cursor->position());
    if (!f) return std::unexpected(f.error());
    s.fields.push_back(std::move(*f));
  }
  // An error in the loop returns before this assignment.
  pos = cursor->position();
  return s;
}

// Has three outcomes: an error, no value for a section without a body, or the index in `d` of the
// body's opening '['.
std::expected<std::optional<std::size_t>, std::string> first_section_body(const TocEntry& first,
                                                                          base::ByteView d,
                                                                          std::uint64_t header_length) {
  // A section without fields has no body (the builder writes none), so an entry
  // of size 0 and count 0 is the empty section even when another body follows.
  if (first.size == 0 && first.count == 0) {
    // With no body to parse, the entry's name is all there is of this section, so it is checked
    // here.
    auto ok = validate_qxd_name(first.name);
    if (!ok) return std::unexpected(base::format("QxdHeader: TOC names an invalid section: {}", ok.error()));
    return std::nullopt;
  }
  // An offset of 0 means the body directly follows the header. The 64-bit position is compared
  // with the buffer size before it is narrowed to an index.
  std::uint64_t at = first.offset != 0 ? first.offset : header_length;
  if (at < d.size() && d[static_cast<std::size_t>(at)] == '[') return static_cast<std::size_t>(at);
  return std::unexpected(base::format(
      "QxdHeader: TOC names section '{}' with {} bytes / {} children but no body follows the header (truncated?)",
      first.name, first.size, first.count));
}

std::expected<std::optional<std::size_t>, std::string> first_section_body(const TocList& toc,
                                                                          base::ByteView d,
                                                                          std::uint64_t header_length) {
  if (toc.empty()) return std::unexpected(no_sections_text());
  return first_section_body(toc.front(), d, header_length);
}

std::expected<QxdSection, std::string> QxdSection::parse_at(const TocList& toc, base::ByteView d,
                                                            std::uint64_t header_length) {
  if (toc.empty()) return std::unexpected(no_sections_text());
  const TocEntry first = toc.front();  // read once: each front() reads the entry again
  auto at = first_section_body(first, d, header_length);
  if (!at) return std::unexpected(std::move(at.error()));
  // The outer result was checked above, so this tests the inner optional: without a body, the
  // section consists of its name alone.
  if (!*at) return QxdSection(std::string(first.name));
  std::size_t pos = **at;
  auto s = QxdSection::parse(d, pos);
  if (!s) return s;
  // A body may leave its name out. It then takes the one from the TOC entry, once
  // check_toc_body_name accepts the pair; a body with a name keeps its own.
  if (s->name.empty()) {
    if (auto named = check_toc_body_name(first, s->name); !named) return std::unexpected(std::move(named.error()));
    s->name = first.name;
  }
  return s;
}

}  // namespace qxd
