/*
 * Both functions first have the header parsed and verified against the pinned key, and only then
 * follow its table of contents into the sections. One returns the parsed sections, the other the
 * name and place of each body after walking its fields. Errors come back as text with the failing
 * stage in front.
 */
#include "qxd/document.hpp"

#include "base/format.hpp"
#include "qxd/field_cursor.hpp"
#include "qxd/header.hpp"

namespace qxd {

std::expected<std::vector<qxd::QxdSection>, std::string> parse_qxd_document(base::ByteView bytes,
                                                                            const qxd::PinnedKey& pinned) {
  auto header = qxd::parse_verified_header(bytes, pinned);
  if (!header) return std::unexpected(base::format("verified read: {}", header.error()));
  auto sections = qxd::parse_toc_sections(header->toc, bytes, header->header_length);
  if (!sections) return std::unexpected(base::format("sections: {}", sections.error()));
  return std::move(*sections);
}

std::expected<std::vector<SectionBody>, std::string> read_section_bodies(base::ByteView bytes,
                                                                        const qxd::PinnedKey& pinned) {
  auto header = qxd::parse_verified_header(bytes, pinned);
  if (!header) return std::unexpected(base::format("verified read: {}", header.error()));
  auto sections_error = [](std::string text) { return std::unexpected(base::format("sections: {}", text)); };
  std::vector<SectionBody> out;
  out.reserve(header->toc.size());
  for (const TocEntry& e : header->toc) {
    auto at = toc_body_at(e, bytes, header->header_length);
    if (!at) return sections_error(std::move(at.error()));
    // An entry without a body still gets its place in the result, so out keeps one item per entry.
    if (!*at) {
      out.push_back({std::string(e.name), std::nullopt});
      continue;
    }
    auto cursor = SectionCursor::open(bytes, **at);
    if (!cursor) return sections_error(std::move(cursor.error()));
    // The fields are read only to reach the end, so a fault in any of them fails the whole call.
    for (;;) {
      auto f = cursor->next();
      if (!f) return sections_error(std::move(f.error()));
      if (!*f) break;
    }
    if (auto ok = check_toc_body_name(e, cursor->name()); !ok) return sections_error(std::move(ok.error()));
    out.push_back({std::string(cursor->name().empty() ? e.name : cursor->name()), *at});
  }
  return out;
}

}  // namespace qxd
